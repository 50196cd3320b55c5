#include "jobs/engine_setup/engine_fetch.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <regex>
#include <string_view>
#include <vector>
#include <sstream>

#include "base/files.h"
#include "engine/net/openpgp.h"
#include "engine/net/sha256.h"
#include "engine/ytdlp/ytdlp_version.h"
#include "jobs/engine_setup/engine_place.h"
#include "jobs/engine_setup/release_key.h"
#include "jobs/engine_setup/engine_update.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

// Temporary files of a fetch are ".yt-dlp-<hex>.part" in the program's
// folder; one left by a program that was killed is removed by the next fetch.
const char* const PART_PREFIX = ".yt-dlp-";
const char* const PART_SUFFIX = ".part";
const char* const HELD_MARK = ".yt-dlp-held";
const std::uint64_t SUMS_LIMIT = 1024 * 1024;
// The release page the latest release redirects to is read and dropped.
const std::uint64_t PAGE_LIMIT = 16 * 1024 * 1024;

HttpOptions options_for(const EngineRelease& release, std::uint64_t limit) {
    HttpOptions o;
    o.max_bytes = limit;
    o.trust = release.host->trust();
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

// A small text from the release: its body, or the transfer's failure.
HttpResult get_text(const EngineRelease& release, const std::string& url, std::uint64_t limit, HttpStop& stop,
                    std::string& body) {
    return http_get(url, options_for(release, limit), stop, [&](const char* data, size_t n) {
        body.append(data, n);
        return true;
    });
}

std::string lower_ascii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string OfficialReleaseHost::releases_url() const { return "https://github.com/yt-dlp/yt-dlp/releases/"; }

std::string OfficialReleaseHost::signing_key() const { return std::string(engine_signing_key()); }

ReleaseFile release_file_for(const std::string& os, const std::string& machine) {
    const std::string m = lower_ascii(machine);
    if (os == "windows") {
        // yt_dlp/update.py 2026.08.19: on Windows platform.machine() is "AMD64",
        // "ARM64" or "x86"; a 32-bit system gets '_x86' (machine = '_x86' if not
        // is_64bits else '').
        if (m == "amd64" || m == "x86_64") return {"yt-dlp.exe", "win_exe", true};
        if (m == "arm64" || m == "aarch64") return {"yt-dlp_arm64.exe", "win_arm64_exe", true};
        if (m == "x86" || m == "i386" || m == "i686") return {"yt-dlp_x86.exe", "win_x86_exe", false};
        return {{}, "win_" + m + "_exe", true};
    }
    if (m == "x86_64" || m == "amd64") return {"yt-dlp_linux", "linux_exe", true};
    if (m == "aarch64" || m == "arm64") return {"yt-dlp_linux_aarch64", "linux_aarch64_exe", true};
    return {{}, "linux_" + m + "_exe", true};
}

bool fetched_engine_passes_walls() {
    const ReleaseFile file = official_release().file;
    return !file.name.empty() && file.passes_walls;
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

std::string tag_of_release_address(const std::string& address) {
    static const std::string marker = "/releases/tag/";
    const size_t at = address.rfind(marker);
    if (at == std::string::npos) return {};
    std::string tag = address.substr(at + marker.size());
    tag = tag.substr(0, tag.find_first_of("?#"));
    if (tag.empty() || tag.size() > 64 || tag[0] == '.') return {};
    for (char c : tag)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return {};
    return tag;
}

namespace {

// yt_dlp/update.py 2026.08.19: _VERSION_RE = re.compile(r'(\d+\.)*\d+')
bool is_version(const std::string& tag) {
    static const std::regex version(R"((\d+\.)*\d+)");
    return std::regex_match(tag, version);
}

// Python's re.match: the pattern from the identifier's start, not to its end.
// A pattern std::regex cannot read (a Python-only construct) matches nothing.
bool python_match(const std::string& pattern, const std::string& text) {
    try {
        const std::regex re(pattern);
        return std::regex_search(text, re, std::regex_constants::match_continuous);
    } catch (const std::regex_error&) {
        return false;
    }
}

}  // namespace

std::string locked_tag(const std::string& spec, const std::string& repository, const std::string& identifier,
                       const std::string& latest) {
    // yt_dlp/update.py 2026.08.19, _process_update_spec:
    //     lines = lockfile.splitlines()
    //     is_version2 = any(line.startswith('lockV2 ') for line in lines)
    //     for line in lines:
    //         if is_version2:
    //             if not line.startswith(f'lockV2 {self.requested_repo} '):
    //                 continue
    //             _, _, tag, pattern = line.split(' ', 3)
    //         else:
    //             if not line.startswith('lock '):
    //                 continue
    //             _, tag, pattern = line.split(' ', 2)
    //         if re.match(pattern, self._identifier):
    //             if _VERSION_RE.fullmatch(tag):
    //                 if not self._exact:
    //                     return tag
    //                 ...
    //             elif tag != resolved_tag:
    //                 continue
    //             self._report_error(f'yt-dlp cannot be updated to {resolved_tag} since you are on an older
    //                 Python version or your operating system is not compatible with the requested build', True)
    //             return None
    //     return resolved_tag
    std::vector<std::string> lines;
    {
        // splitlines(): \n, \r\n and \r end a line.
        std::string line;
        for (size_t i = 0; i <= spec.size(); ++i) {
            if (i == spec.size() || spec[i] == '\n' || spec[i] == '\r') {
                if (i < spec.size() || !line.empty()) lines.push_back(line);
                line.clear();
                if (i + 1 < spec.size() && spec[i] == '\r' && spec[i + 1] == '\n') ++i;
            } else {
                line += spec[i];
            }
        }
    }
    const bool version2 = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.starts_with("lockV2 ");
    });
    for (const std::string& line : lines) {
        std::string rest;
        if (version2) {
            const std::string lead = "lockV2 " + repository + " ";
            if (!line.starts_with(lead)) continue;
            rest = line.substr(lead.size());
        } else {
            if (!line.starts_with("lock ")) continue;
            rest = line.substr(5);
        }
        // split(' ', n): the tag up to the next single space, the pattern all the rest.
        const size_t space = rest.find(' ');
        if (space == std::string::npos) continue;  // Python would raise here; such a line locks nothing
        const std::string tag = rest.substr(0, space), pattern = rest.substr(space + 1);
        if (!python_match(pattern, identifier)) continue;
        if (is_version(tag)) return tag;
        if (tag != latest) continue;
        return {};
    }
    return latest;
}

EngineFetchResult fetch_engine(const EngineRelease& release, const fs::path& base_dir, HttpStop& stop,
                               const std::function<void(int percent)>& progress, const std::string& current_version) {
    EngineFetchResult result;
    result.folder = base_dir;
    result.engine = base_dir / release.placed_name;
    result.file_name = release.file.name;
    result.machine = release.machine;
    result.passes_walls = release.file.passes_walls;
    result.max_bytes = release.max_bytes;
    result.before = current_version;
    auto stopped = [&] {
        result.failure = FetchFailure::stopped;
        return result;
    };
    auto failed = [&](FetchFailure failure) {
        result.failure = failure;
        return result;
    };
    auto transfer_failed = [&](ReleaseItem item, std::uint64_t limit) {
        if (result.http.failure == HttpFailure::stopped) return stopped();
        result.item = item;
        result.max_bytes = limit;
        return failed(FetchFailure::download);
    };
    if (release.file.name.empty()) return failed(FetchFailure::no_release_file);

    // Which release is the latest: the host redirects ".../latest" to
    // ".../tag/TAG". Every file after comes from that one tag, so a release
    // published meanwhile cannot mix into this one.
    std::string address;
    HttpOptions page = options_for(release, PAGE_LIMIT);
    page.final_url = &address;
    result.http =
        http_get(release.host->releases_url() + "latest", page, stop, [](const char*, size_t) { return true; });
    if (!result.http.ok()) return transfer_failed(ReleaseItem::latest, PAGE_LIMIT);
    result.latest = tag_of_release_address(address);
    if (result.latest.empty()) return failed(FetchFailure::no_tag);
    const std::string download = release.host->releases_url() + "download/";

    // The release's lock lines for this system; a release without them locks nothing.
    std::string spec;
    result.http = get_text(release, download + result.latest + "/_update_spec", SUMS_LIMIT, stop, spec);
    if (result.http.failure == HttpFailure::http_status && result.http.status == 404) {
        spec.clear();
        result.http = {};
    } else if (!result.http.ok()) {
        return transfer_failed(ReleaseItem::spec, SUMS_LIMIT);
    }
    result.tag = locked_tag(spec, release.repository, release.system_identifier, result.latest);
    if (result.tag.empty()) return failed(FetchFailure::system_refused);
    result.held = result.tag != result.latest;
    if (!current_version.empty() && current_version == result.tag) {
        result.current = true;
        result.version = current_version;
        return result;
    }
    const std::string at = download + result.tag + "/";

    // The folder: whether the program may write there at all.
    remove_old_parts(base_dir);
    PartFile part;
    for (int attempt = 0; attempt < 8 && !part.file; ++attempt) {
        std::error_code ec;
        const fs::path candidate = base_dir / temp_name(PART_PREFIX, PART_SUFFIX);
        part.file = create_new_file(candidate, ec);
        if (part.file) {
            part.path = candidate;
        } else if (ec != std::errc::file_exists) {
            result.system_error = ec;
            return failed(FetchFailure::folder_not_writable);
        }
    }
    if (!part.file) return failed(FetchFailure::folder_not_writable);

    // The list and its signature before the file: without both the file
    // would not count.
    std::string sums, signature;
    result.http = get_text(release, at + "SHA2-256SUMS", SUMS_LIMIT, stop, sums);
    if (!result.http.ok()) return transfer_failed(ReleaseItem::sums, SUMS_LIMIT);
    result.http = get_text(release, at + "SHA2-256SUMS.sig", SUMS_LIMIT, stop, signature);
    if (result.http.failure == HttpFailure::http_status && result.http.status == 404) {
        result.http = {};
        return failed(FetchFailure::signature_missing);
    }
    if (!result.http.ok()) return transfer_failed(ReleaseItem::signature, SUMS_LIMIT);
    const std::optional<OpenPgpKey> key = read_public_key(release.host->signing_key());
    if (!key || !key->may_sign) return failed(FetchFailure::key_unusable);
    switch (check_detached_signature(*key, sums, signature)) {
        case SignatureCheck::good: break;
        case SignatureCheck::malformed:
        case SignatureCheck::unsupported: return failed(FetchFailure::signature_damaged);
        case SignatureCheck::other_key: return failed(FetchFailure::signature_other_key);
        case SignatureCheck::bad: return failed(FetchFailure::signature_bad);
    }
    const std::optional<std::string> expected = checksum_for(sums, release.file.name);
    if (!expected) return failed(FetchFailure::not_in_sums);

    Sha256 digest;
    int last_percent = -1;
    if (progress) progress(0);
    result.http = http_get(
        at + release.file.name, options_for(release, release.max_bytes), stop,
        [&](const char* data, size_t n) {
            digest.update(data, n);
            if (std::fwrite(data, 1, n, part.file) == n) return true;
            result.system_error = std::error_code(errno, std::generic_category());
            return false;
        },
        [&](std::uint64_t received, std::uint64_t total) {
            if (!progress || total == 0) return;
            const int percent = static_cast<int>(received * 100 / total);
            if (percent != last_percent) progress(last_percent = percent);
        });
    if (!result.http.ok()) return transfer_failed(ReleaseItem::file, release.max_bytes);
    std::error_code ec;
    std::FILE* file = part.file;
    part.file = nullptr;
    if (!flush_and_close(file, ec)) {
        result.item = ReleaseItem::file;
        result.http = {HttpFailure::write_failed, result.http.status, {}};
        result.system_error = ec;
        return failed(FetchFailure::download);
    }
    if (digest.hex_digest() != *expected) return failed(FetchFailure::checksum_mismatch);
    if (stop.stopped()) return stopped();
    if (!make_runnable(part.path, ec) || !replace_file(part.path, result.engine, ec)) {
        result.system_error = ec;
        return failed(FetchFailure::place_failed);
    }
    part.placed = result.placed = true;
    return result;
}

std::string held_release(const fs::path& base_dir) {
    std::ifstream in(base_dir / HELD_MARK);
    std::string tag;
    std::getline(in, tag);
    return tag == tag_of_release_address("/releases/tag/" + tag) ? tag : std::string();
}

namespace {

void note_held_release(const fs::path& base_dir, const EngineFetchResult& r) {
    std::error_code ec;
    if (!r.held) {
        fs::remove(base_dir / HELD_MARK, ec);
        return;
    }
    replace_file(base_dir / HELD_MARK, r.tag + "\n");
}

}  // namespace

EngineFetchResult run_engine_fetch(const Job& job, const EngineRelease& release, const fs::path& base_dir,
                                   const std::function<void(int percent)>& progress) {
    // The engine already beside the program, if it answers: one that does
    // not (a build this system cannot run) is simply replaced.
    std::string current;
    std::error_code ec;
    if (!release.placed_name.empty() && fs::is_regular_file(base_dir / release.placed_name, ec)) {
        Engine beside = job.engine;
        beside.exe = base_dir / release.placed_name;
        if (const std::optional<EngineVersion> v = read_engine_version(ask_engine_version(beside))) current = v->text;
    }
    if (job.was_ended()) {
        EngineFetchResult result;
        result.folder = base_dir;
        result.failure = FetchFailure::stopped;
        return result;
    }
    EngineFetchResult result = fetch_engine(release, base_dir, *job.http_stop, progress, current);
    if (result.ok() || result.placed) note_held_release(base_dir, result);
    if (!result.ok() || result.current) return result;
    Engine fetched = job.engine;
    fetched.exe = result.engine;
    const std::optional<EngineVersion> version = read_engine_version(ask_engine_version(fetched));
    result.version = version ? version->text : std::string();
    if (result.version.empty()) result.failure = job.was_ended() ? FetchFailure::stopped : FetchFailure::no_version;
    return result;
}

}  // namespace vt
