// The engine's one road into the program's own folder, for a first engine
// and for every renewal alike (the engine's own "--update" is never run):
// ask the release host which release is the latest, honour the release's
// _update_spec for this system, and take every file of that one tag. The
// platform's standalone build counts only when SHA2-256SUMS.sig is a good
// signature by the pinned signing key over SHA2-256SUMS and the file's
// SHA-256 equals its line there. It is written under a temporary name beside
// its place, flushed, made runnable and renamed over "yt-dlp(.exe)" in one
// step. Nothing is left behind on any failure or stop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "engine/net/http.h"
#include "jobs/job_control.h"

namespace vt {

// The release file for one machine, as the engine's updater names its builds
// (yt_dlp/update.py 2026.08.19, _FILE_SUFFIXES):
//     'win_exe': '.exe',
//     'win_x86_exe': '_x86.exe',
//     'win_arm64_exe': '_arm64.exe',
//     'linux_exe': '_linux',
//     'linux_aarch64_exe': '_linux_aarch64',
struct ReleaseFile {
    std::string name;     // "yt-dlp_linux"; empty: no standalone build for this machine
    std::string variant;  // "linux_exe": the first word of the identifier the lock lines match
    bool passes_walls = true;  // false: the 32-bit Windows build carries no browser impersonation
};

// Pure: `os` "linux" or "windows", `machine` as the system names it (uname's
// "x86_64", "aarch64"; Windows "AMD64", "ARM64", "x86").
ReleaseFile release_file_for(const std::string& os, const std::string& machine);

// Where the releases live and what vouches for them.
class ReleaseHost {
public:
    virtual ~ReleaseHost() = default;
    // ".../releases/": "latest" redirects to "tag/TAG", files are "download/TAG/NAME".
    virtual std::string releases_url() const = 0;
    // The key (binary OpenPGP) SHA2-256SUMS.sig must be made with.
    virtual std::string signing_key() const = 0;
    // The root the host's certificate must lead to; null: the system's store.
    virtual const TrustAnchor* trust() const { return nullptr; }
};

// The engine's own releases, checked with its pinned key (release_key.h)
// and reached through the system's certificate store.
class OfficialReleaseHost final : public ReleaseHost {
public:
    std::string releases_url() const override;
    std::string signing_key() const override;
};

// Where the release lives and how it is checked.
struct EngineRelease {
    std::shared_ptr<const ReleaseHost> host = std::make_shared<OfficialReleaseHost>();
    std::string repository = "yt-dlp/yt-dlp";  // the lockV2 lines' second word
    ReleaseFile file;
    std::string machine;      // what release_file_for() was asked about
    std::string placed_name;  // "yt-dlp" / "yt-dlp.exe" in the program's folder
    // What the lock lines are matched against, as the engine's updater builds
    // it: "<variant> Python <version> (CPython <machine> 64bit) - <platform>".
    std::string system_identifier;
    std::uint64_t max_bytes = 200ull * 1024 * 1024;
};

// The official release for this machine (jobs/engine_setup/engine_release_*.cpp).
EngineRelease official_release();

// Whether the build the release has for this machine passes the sites'
// walls (a standalone build with the browser impersonation).
bool fetched_engine_passes_walls();

// Pure: the checksum the sums name for `file_name` (lower case), if any.
std::optional<std::string> checksum_for(const std::string& sums, const std::string& file_name);

// Pure: the tag in the address "…/releases/tag/TAG" the latest release
// redirects to; empty when it is none (only letters, digits, ".", "-", "_").
std::string tag_of_release_address(const std::string& address);

// Pure: the tag the release's _update_spec gives `identifier` when the latest
// is `latest`, read as the engine's updater reads it (yt_dlp/update.py
// 2026.08.19, _process_update_spec, for "--update" without a tag). Empty: the
// spec refuses this system every release.
std::string locked_tag(const std::string& spec, const std::string& repository, const std::string& identifier,
                       const std::string& latest);

enum class FetchFailure {
    none,
    no_release_file,      // no standalone build for this machine
    download,             // a transfer failed: `item` and `http` say which and how
    no_tag,               // the release host named no tag for the latest release
    system_refused,       // the release's lock lines refuse this system every release
    folder_not_writable,  // the temporary file could not be made in the folder
    signature_missing,    // the release has no SHA2-256SUMS.sig
    signature_damaged,    // it is no signature this program can read
    signature_other_key,  // it was made with another key
    signature_bad,        // it does not fit the list: the list or the signature was changed
    key_unusable,         // the pinned key could not be read (never in a sound build)
    not_in_sums,
    checksum_mismatch,
    place_failed,  // written and checked, but the rename or chmod failed
    no_version,    // placed, but the new engine does not answer "--version"
    stopped,
};

// What a failed transfer was for.
enum class ReleaseItem { latest, spec, sums, signature, file };

struct EngineFetchResult {
    FetchFailure failure = FetchFailure::none;
    HttpResult http;                     // download: the transfer's result
    ReleaseItem item = ReleaseItem::file;  // download: what it was for
    std::filesystem::path folder;        // the program's folder
    std::filesystem::path engine;        // the engine's place there
    std::string file_name;               // the release's file ("yt-dlp_linux")
    std::string machine;                 // no_release_file: the machine's name
    bool passes_walls = true;            // false: the build cannot pass the sites' walls
    std::string latest;                  // the latest release's tag
    std::string tag;                     // the tag taken (older than latest when held)
    bool held = false;                   // the lock lines hold this system to `tag`
    bool current = false;                // the engine beside the program has `tag`: nothing fetched
    std::string before;                  // the version of the engine it replaced, when there was one
    bool placed = false;                 // the checked file is in its place
    std::string version;                 // "2026.08.19": the engine's answer afterwards
    // folder_not_writable, place_failed, and a download whose file could not
    // be written (HttpFailure::write_failed): what the system reported, when
    // it said.
    std::error_code system_error;
    std::uint64_t max_bytes = 0;         // the limit that applied (download: to that transfer)
    bool ok() const { return failure == FetchFailure::none; }
};

// Any thread: finds the tag, gets, checks and places the release file in
// `base_dir`. `current_version` is the version of the engine already there
// (empty: none or one that does not answer); `progress` gets the percentage
// of the file (0..100) as it arrives.
EngineFetchResult fetch_engine(const EngineRelease& release, const std::filesystem::path& base_dir, HttpStop& stop,
                               const std::function<void(int percent)>& progress,
                               const std::string& current_version = {});

// The release the lock lines hold this system to, as the last fetch into
// `base_dir` found it (a file ".yt-dlp-held" there); empty when none holds
// it. The age note does not send a held system to Alt+M after a restart
// either.
std::string held_release(const std::filesystem::path& base_dir);

// The whole job: the version of the engine beside the program (in the job's
// child group), the fetch, then the new engine's version; a held release is
// noted for held_release(). `progress` as above.
EngineFetchResult run_engine_fetch(const Job& job, const EngineRelease& release, const std::filesystem::path& base_dir,
                                   const std::function<void(int percent)>& progress);

}  // namespace vt
