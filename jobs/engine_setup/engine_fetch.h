// Fetching the engine's official release file into the program's own folder
// when there is no engine, or when the one in use lives elsewhere (a system
// package, the PATH) and so may not replace itself: the file is checked
// against the release's SHA2-256SUMS, written under a temporary name beside
// its place, flushed, made runnable and renamed over "yt-dlp(.exe)" in one
// step. Nothing is left behind on any failure or stop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/http.h"
#include "jobs/job_control.h"

namespace vt {

// Where the release lives and what its file is called.
struct EngineRelease {
    std::string file_url;
    std::string sums_url;   // lines "<sha256>  <file name>"
    std::string file_name;  // its line in the sums and its name in the program's folder
    std::uint64_t max_bytes = 200ull * 1024 * 1024;
    std::filesystem::path test_ca_file;  // tests only (see HttpOptions)
};

// The official release for this platform (jobs/engine_setup/engine_release_*.cpp):
// Windows the 64-bit yt-dlp.exe, Linux the platform-independent yt-dlp.
EngineRelease official_release();

// What the release file needs to run. Linux: python3 >= 3.9 on the PATH;
// Windows: nothing.
struct RuntimeCheck {
    enum Kind { ok, missing, too_old } kind = ok;
    std::string found;  // "3.7.3" when too old
};
// `runner` carries the job's child group, so that Escape ends the question.
RuntimeCheck check_release_runtime(const Engine& runner, const std::string& search_path);
// Pure: "Python 3.11.2" -> ok; "Python 3.8.10" -> too_old.
RuntimeCheck python_version_check(const std::string& version_output);

// What "&Modul aktualisieren" does with `engine`: one in the program's own
// folder renews itself; one found elsewhere, or none, is fetched anew into
// the program's folder.
enum class UpdateWay { engine_update, fetch };
UpdateWay update_way(const std::filesystem::path& engine, const std::filesystem::path& base_dir);

// Pure: the checksum the sums name for `file_name` (lower case), if any.
std::optional<std::string> checksum_for(const std::string& sums, const std::string& file_name);

enum class FetchFailure {
    none,
    runtime_missing,
    runtime_too_old,
    folder_not_writable,  // the temporary file could not be made in the folder
    download,             // the transfer failed: EngineFetchResult::http says how
    not_in_sums,
    checksum_mismatch,
    place_failed,  // written and checked, but the rename or chmod failed
    no_version,    // placed, but the new engine does not answer "--version"
    stopped,
};

struct EngineFetchResult {
    FetchFailure failure = FetchFailure::none;
    HttpResult http;                     // download: the transfer's result
    bool sums_failed = false;            // download: the sums, not the file
    std::filesystem::path folder;        // the program's folder
    std::filesystem::path engine;        // the engine's place there
    bool placed = false;                 // the checked file is in its place
    std::string version;                 // "2026.01.02": the new engine's answer
    std::string runtime_found;           // runtime_too_old: the version found
    std::string system_reason;           // folder_not_writable, place_failed: the system's words
    std::uint64_t max_bytes = 0;         // the limit that applied
    bool ok() const { return failure == FetchFailure::none; }
};

// Any thread: gets, checks and places the release file in `base_dir`.
// `progress` gets the percentage of the file (0..100) as it arrives.
EngineFetchResult fetch_engine(const EngineRelease& release, const std::filesystem::path& base_dir, HttpStop& stop,
                               const std::function<void(int percent)>& progress);

// The whole job: the runtime, the fetch, then the new engine's version (in
// the job's child group). `progress` as above.
EngineFetchResult run_engine_fetch(const Job& job, const EngineRelease& release, const std::filesystem::path& base_dir,
                                   const std::string& search_path, const std::function<void(int percent)>& progress);

}  // namespace vt
