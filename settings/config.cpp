// Settings file: defaults, loading and atomic saving (see config.h).
#include "settings/config.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

#include "base/utf8.h"
#include "jobs/tables.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

// A fresh file name beside `target` for the temp file: "<name>.tmp-<hex>".
// Unique enough for several program instances saving at once.
fs::path temp_path_beside(const fs::path& target, unsigned attempt) {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t seed = static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    seed ^= counter.fetch_add(1) * 0x9E3779B97F4A7C15ull;
    seed ^= static_cast<std::uint64_t>(attempt) << 48;
    try {
        std::random_device rd;
        seed ^= (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    } catch (...) {
        // no random device: the clock and counter must do
    }
    std::mt19937_64 gen(seed);
    static const char hex[] = "0123456789abcdef";
    std::string suffix = ".tmp-";
    std::uint64_t r = gen();
    for (int i = 0; i < 12; ++i, r >>= 4) suffix += hex[r & 0xF];
    fs::path tmp = target;
    tmp += suffix;  // ASCII only, so the narrow-to-native conversion is safe
    return tmp;
}

// The file is UTF-8 as this program writes it, but one edited by hand on
// Windows is often in the editor's code page, Windows-1252. Decided value by
// value: a value that is valid UTF-8 stays as it is (Windows-1252 text with
// umlauts is practically never valid UTF-8: that would take pairs such as
// "Ã¼"), any other is read as Windows-1252, so
// "Gr\xF6\xDFe" becomes "Größe" and is written back as UTF-8. Keys and
// section names stay bytes: the program's own are ASCII, and converting
// others could make two keys of one section equal.
void values_to_utf8(IniSection& section) {
    for (auto& entry : section.entries)
        if (!is_valid_utf8(entry.second)) entry.second = windows1252_to_utf8(entry.second);
}

void values_to_utf8(IniDocument& doc) {
    values_to_utf8(doc.defaults);
    for (IniSection& section : doc.sections) values_to_utf8(section);
}

// Writes text to path as bytes; true only if everything reached the OS.
bool write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) return false;
    out.close();
    return !out.fail();
}

}  // namespace

IniDocument default_config(const fs::path& default_download_dir) {
    IniDocument doc;
    doc.set("settings", "output_dir", u8string_of(default_download_dir));
    // The first entry of each choice table (header only: no link to the jobs).
    doc.set("settings", "quality", QUALITIES[0]);
    doc.set("settings", "format", FORMATS[0]);
    doc.set("settings", "cookie_file", "");
    doc.set("settings", "cookie_browser", BROWSERS[0]);
    return doc;
}

std::optional<std::string> settings_text(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    else if (bytes.starts_with("\xFF\xFE")) return utf16_to_utf8(bytes.substr(2), false);
    else if (bytes.starts_with("\xFE\xFF")) return utf16_to_utf8(bytes.substr(2), true);
    return std::string(bytes);
}

namespace {

// Whether any line of `text` is more than a blank line or a comment.
bool has_content(const std::string& text) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        const size_t first = text.find_first_not_of(" \t\f\v", pos);
        if (first < end && text[first] != '#' && text[first] != ';') return true;
        pos = end + 1;
    }
    return false;
}

}  // namespace

LoadedConfig load_config_file(const fs::path& config_file, const fs::path& default_download_dir) {
    LoadedConfig result;
    try {
        result.doc = default_config(default_download_dir);
        std::error_code ec;
        if (!fs::is_regular_file(config_file, ec) || ec) return result;

        std::ifstream in(config_file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A read error: keep the defaults only, and the file.
        result.keep_as_backup = !in.is_open() || in.bad();
        if (result.keep_as_backup) return result;

        const std::optional<std::string> text = settings_text(bytes);
        IniDocument found;
        if (text) read_ini(*text, found);
        // NUL bytes are no text; a value of ours may hold one, though, and
        // then the file has our section.
        const bool binary = text && text->find('\0') != std::string::npos && !found.section("settings");
        if (!text || binary || (found.sections.empty() && found.defaults.entries.empty() && has_content(*text))) {
            result.keep_as_backup = true;
            return result;
        }
        IniDocument merged = result.doc;  // read into a copy so a failure leaves the defaults whole
        read_ini(*text, merged);
        values_to_utf8(merged);
        result.doc = std::move(merged);
        return result;
    } catch (...) {
        try {
            result.doc = default_config(default_download_dir);
        } catch (...) {
            result.doc = IniDocument{};
        }
        return result;
    }
}

IniDocument load_config(const fs::path& config_file, const fs::path& default_download_dir) {
    return load_config_file(config_file, default_download_dir).doc;
}

fs::path backup_path(const fs::path& config_file) {
    fs::path bak = config_file;
    bak += ".bak";
    return bak;
}

bool save_config(const IniDocument& doc, const fs::path& config_file, bool keep_old_as_backup) {
    fs::path tmp;
    try {
        if (!config_file.has_filename()) return false;
        const std::string text = write_ini(doc, platform_eol());

        // Pick a temp name that is not taken (the folder must exist; it is
        // not created).
        std::error_code ec;
        for (unsigned attempt = 0; attempt < 16; ++attempt) {
            fs::path candidate = temp_path_beside(config_file, attempt);
            const bool taken = fs::exists(candidate, ec);  // "not found" is no error
            if (ec) return false;  // e.g. the folder cannot be searched
            if (!taken) {
                tmp = std::move(candidate);
                break;
            }
        }
        if (tmp.empty()) return false;

        if (!write_file(tmp, text)) {
            fs::remove(tmp, ec);
            return false;
        }
        if (keep_old_as_backup && fs::exists(fs::symlink_status(config_file, ec))) {
            // The user's unreadable file is kept, never replaced; nor is an
            // older backup.
            const fs::path bak = backup_path(config_file);
            // A backup that cannot even be looked at counts as there.
            if (fs::symlink_status(bak, ec).type() != fs::file_type::not_found)
                ec = std::make_error_code(std::errc::file_exists);
            else
                fs::rename(config_file, bak, ec);
            if (ec) {
                std::error_code ignored;
                fs::remove(tmp, ignored);
                return false;
            }
        }
        // rename() replaces an existing file in one step (POSIX rename;
        // MoveFileExW with MOVEFILE_REPLACE_EXISTING on Windows).
        fs::rename(tmp, config_file, ec);
        if (ec) {
            std::error_code ignored;
            fs::remove(tmp, ignored);
            return false;
        }
        return true;
    } catch (...) {
        if (!tmp.empty()) {
            std::error_code ignored;
            fs::remove(tmp, ignored);
        }
        return false;
    }
}

}  // namespace vt
