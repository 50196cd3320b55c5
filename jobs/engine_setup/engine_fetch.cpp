#include "jobs/engine_setup/engine_fetch.h"

#include <cctype>
#include <regex>
#include <sstream>

#include "base/files.h"
#include "engine/sha256.h"
#include "engine/ytdlp_version.h"
#include "jobs/engine_setup/engine_place.h"
#include "jobs/engine_setup/engine_update.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

// Temporary files of a fetch are ".yt-dlp-<hex>.part" in the program's
// folder; one left by a program that was killed is removed by the next fetch.
const char* const PART_PREFIX = ".yt-dlp-";
const char* const PART_SUFFIX = ".part";
const std::uint64_t SUMS_LIMIT = 1024 * 1024;

HttpOptions options_for(const EngineRelease& release, std::uint64_t limit) {
    HttpOptions o;
    o.max_bytes = limit;
    o.test_ca_file = release.test_ca_file;
    return o;
}

void remove_old_parts(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(PART_PREFIX) && name.ends_with(PART_SUFFIX) && it->is_regular_file(ec)) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

// The temporary file: removed when it goes, unless it was placed.
struct PartFile {
    fs::path path;
    std::FILE* file = nullptr;
    bool placed = false;
    ~PartFile() {
        if (file) std::fclose(file);
        if (!path.empty() && !placed) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    }
};

}  // namespace

RuntimeCheck python_version_check(const std::string& version_output) {
    // "Python 3.11.2" (Debian 12); "Python 3.8.10".
    static const std::regex version(R"(Python\s+(\d+)\.(\d+)(?:\.(\d+))?)");
    std::smatch m;
    if (!std::regex_search(version_output, m, version)) return {RuntimeCheck::missing, {}};
    const int major = std::stoi(m[1].str()), minor = std::stoi(m[2].str());
    std::string found = m[1].str() + "." + m[2].str() + (m[3].matched ? "." + m[3].str() : "");
    if (major > 3 || (major == 3 && minor >= 9)) return {RuntimeCheck::ok, found};
    return {RuntimeCheck::too_old, found};
}

UpdateWay update_way(const fs::path& engine, const fs::path& base_dir) {
    if (engine.empty() || base_dir.empty()) return UpdateWay::fetch;
    std::error_code ec;
    const bool inside = fs::equivalent(engine.parent_path(), base_dir, ec);
    return !ec && inside ? UpdateWay::engine_update : UpdateWay::fetch;
}

std::optional<std::string> checksum_for(const std::string& sums, const std::string& file_name) {
    // "<64 hex digits>  yt-dlp.exe"; sha256sum's binary mark "*" before the
    // name is allowed.
    std::istringstream lines(sums);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string digest, name;
        if (!(words >> digest >> name)) continue;
        if (!name.empty() && name[0] == '*') name.erase(0, 1);
        if (name != file_name || digest.size() != 64) continue;
        bool hex = true;
        for (char& c : digest) {
            hex = hex && std::isxdigit(static_cast<unsigned char>(c));
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (hex) return digest;
    }
    return std::nullopt;
}

EngineFetchResult fetch_engine(const EngineRelease& release, const fs::path& base_dir, HttpStop& stop,
                               const std::function<void(int percent)>& progress) {
    EngineFetchResult result;
    result.folder = base_dir;
    result.engine = base_dir / release.file_name;
    result.max_bytes = release.max_bytes;
    auto stopped = [&] {
        result.failure = FetchFailure::stopped;
        return result;
    };

    // The folder first: whether the program may write there at all.
    remove_old_parts(base_dir);
    PartFile part;
    for (int attempt = 0; attempt < 8 && !part.file; ++attempt) {
        std::error_code ec;
        const fs::path candidate = base_dir / temp_name(PART_PREFIX, PART_SUFFIX);
        part.file = create_new_file(candidate, ec);
        if (part.file) {
            part.path = candidate;
        } else if (ec != std::errc::file_exists) {
            result.failure = FetchFailure::folder_not_writable;
            result.system_reason = ec.message();
            return result;
        }
    }
    if (!part.file) {
        result.failure = FetchFailure::folder_not_writable;
        return result;
    }

    // The sums before the file: without its line the file would not count.
    std::string sums;
    result.http = http_get(release.sums_url, options_for(release, SUMS_LIMIT), stop, [&](const char* data, size_t n) {
        sums.append(data, n);
        return true;
    });
    if (result.http.failure == HttpFailure::stopped) return stopped();
    if (!result.http.ok()) {
        result.failure = FetchFailure::download;
        result.sums_failed = true;
        return result;
    }
    const std::optional<std::string> expected = checksum_for(sums, release.file_name);
    if (!expected) {
        result.failure = FetchFailure::not_in_sums;
        return result;
    }

    Sha256 digest;
    int last_percent = -1;
    if (progress) progress(0);
    result.http = http_get(
        release.file_url, options_for(release, release.max_bytes), stop,
        [&](const char* data, size_t n) {
            digest.update(data, n);
            return std::fwrite(data, 1, n, part.file) == n;
        },
        [&](std::uint64_t received, std::uint64_t total) {
            if (!progress || total == 0) return;
            const int percent = static_cast<int>(received * 100 / total);
            if (percent != last_percent) progress(last_percent = percent);
        });
    if (result.http.failure == HttpFailure::stopped) return stopped();
    if (!result.http.ok()) {
        result.failure = FetchFailure::download;
        return result;
    }
    std::error_code ec;
    std::FILE* file = part.file;
    part.file = nullptr;
    if (!flush_and_close(file, ec)) {
        result.failure = FetchFailure::download;
        result.http = {HttpFailure::write_failed, result.http.status, ec.message()};
        return result;
    }
    if (digest.hex_digest() != *expected) {
        result.failure = FetchFailure::checksum_mismatch;
        return result;
    }
    if (stop.stopped()) return stopped();
    if (!make_runnable(part.path, ec) || !replace_file(part.path, result.engine, ec)) {
        result.failure = FetchFailure::place_failed;
        result.system_reason = ec.message();
        return result;
    }
    part.placed = result.placed = true;
    return result;
}

EngineFetchResult run_engine_fetch(const Job& job, const EngineRelease& release, const fs::path& base_dir,
                                   const std::string& search_path, const std::function<void(int percent)>& progress) {
    EngineFetchResult result;
    result.folder = base_dir;
    result.max_bytes = release.max_bytes;
    const RuntimeCheck runtime = check_release_runtime(job.engine, search_path);
    if (job.was_ended()) {
        result.failure = FetchFailure::stopped;
        return result;
    }
    if (runtime.kind != RuntimeCheck::ok) {
        result.failure = runtime.kind == RuntimeCheck::missing ? FetchFailure::runtime_missing
                                                                : FetchFailure::runtime_too_old;
        result.runtime_found = runtime.found;
        return result;
    }
    HttpStop unstoppable;  // a job without a transfer stop (tests of the parts)
    result = fetch_engine(release, base_dir, job.http_stop ? *job.http_stop : unstoppable, progress);
    if (!result.ok()) return result;
    Engine fetched = job.engine;
    fetched.exe = result.engine;
    const std::optional<EngineVersion> version = read_engine_version(ask_engine_version(fetched));
    result.version = version ? version->text : std::string();
    if (result.version.empty()) result.failure = job.was_ended() ? FetchFailure::stopped : FetchFailure::no_version;
    return result;
}

}  // namespace vt
