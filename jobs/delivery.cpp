#include "jobs/delivery.h"

#include <chrono>
#include <random>
#include <regex>
#include <system_error>
#include <thread>

#include "base/utf8.h"
#include "engine/locate.h"
#include "jobs/failures.h"

namespace vt {

namespace fs = std::filesystem;

fs::path resolve_target_folder(const std::string& text, const fs::path& root_dir) {
    fs::path p = u8path_of(text);
    return p.is_absolute() ? p : root_dir / p;
}

bool ffmpeg_available(const FfmpegPlace& ffmpeg, const std::string& path_var) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(ffmpeg.flag, ec))) return !locate_program("ffmpeg", ffmpeg.dir, "").empty();
    return !locate_program("ffmpeg", {}, path_var).empty();
}

fs::path make_work_folder(const fs::path& target) {
    std::random_device rd;
    for (int attempt = 0; attempt < 8; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, ".vintaro-arbeit-%08x", static_cast<unsigned>(rd()));
        fs::path folder = target / name;
        std::error_code ec;
        if (fs::create_directory(folder, ec)) return folder;
        if (ec) return {};
    }
    return {};
}

bool remove_work_folder(const fs::path& folder) {
    if (folder.empty()) return true;
    // An engine that was just ended may still close a file; a short wait,
    // never long enough to hold up closing the window.
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        if (!fs::exists(fs::symlink_status(folder, ec))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string check_final_file(const fs::path& file, bool audio) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return "Die fertige Datei wurde nicht gefunden.";
    if (fs::file_size(file, ec) == 0 || ec) return "Die fertige Datei ist leer.";
    const std::string want = audio ? ".mp3" : ".mp4";
    if (file.extension() != want) return "Die fertige Datei ist keine " + want.substr(1) + "-Datei.";
    // A video whose picture and sound were not merged leaves its streams as
    // "Titel.f137.mp4" and "Titel.f140.m4a".
    static const std::regex stream(R"(.*\.f[0-9]+)");
    if (!audio && std::regex_match(u8string_of(file.stem()), stream))
        return "Bild und Ton wurden nicht zusammengefügt.";
    return {};
}

fs::path free_name(const fs::path& dir, const fs::path& name) {
    std::error_code ec;
    fs::path candidate = dir / name;
    const std::string stem = u8string_of(name.stem());
    const std::string ext = u8string_of(name.extension());
    for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n)
        candidate = dir / u8path_of(stem + " (" + std::to_string(n) + ")" + ext);
    return candidate;
}

std::string move_into_place(const fs::path& file, const fs::path& dir, fs::path& placed) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        placed = free_name(dir, file.filename());
        std::error_code ec;
        // A hard link fails when the name is taken, so nothing is ever
        // replaced, even by a file that appeared since free_name() looked.
        fs::create_hard_link(file, placed, ec);
        if (!ec) {
            fs::remove(file, ec);
            return {};
        }
        if (fs::exists(fs::symlink_status(placed, ec))) continue;  // taken meanwhile: the next name
        // File systems without hard links (FAT, some network shares): a
        // rename, right after making sure the name is still free.
        fs::rename(file, placed, ec);
        if (!ec) return {};
        return with_system_reason("Die Datei konnte nicht in den Zielordner gelegt werden.", ec) + " " +
               TARGET_FOLDER_STEP;
    }
    return std::string("Im Zielordner ist kein freier Dateiname zu finden. ") + TARGET_FOLDER_STEP;
}

}  // namespace vt
