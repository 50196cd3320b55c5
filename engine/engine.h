// The boundary to the media engine: one yt-dlp process per operation.
// probe: link + options -> information record, nothing (null), or a failure
// with a message; download: link + options -> files on disk, with every
// progress report handed to the caller's callback while it runs.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/options.h"
#include "engine/process.h"
#include "engine/ytdlp_output.h"

namespace vt {

// Why an engine operation failed, and so what its message is.
enum class EngineFailure {
    none,          // it did not fail
    not_started,   // the process could not start: the system's reason
    too_large,     // its output outgrew what the program takes: TOO_LARGE_MESSAGE
    exited,        // it failed without an ERROR line of its own: our German text
    engine_error,  // it failed with an ERROR line: the engine's own (English) text
    bad_answer,    // a probe's answer was not what was asked: our German text
};

struct EngineResult {
    bool ok = false;
    std::string message;  // failure text when !ok
    EngineFailure failure = EngineFailure::none;
    std::optional<nlohmann::json> info;  // probe only; nullopt for a null answer
};

using EngineEventCallback = std::function<void(const EngineEvent&)>;

// German text for an engine whose output outgrew what the program takes.
inline constexpr const char* TOO_LARGE_MESSAGE =
    "Die Antwort von yt-dlp ist zu groß. Bitte mit Alt+M das Modul yt-dlp aktualisieren.";

struct Engine {
    std::filesystem::path exe;               // yt-dlp executable
    std::map<std::string, std::string> env;  // extra environment for the child only
    std::shared_ptr<ChildGroup> group;       // owner of the children, to end them together
    // More than 90 days old, as far as the program knows: failure texts
    // that a newer engine often cures say so.
    bool outdated = false;

    // `keep` may drop members of the answer while it is parsed.
    EngineResult probe(const std::string& url, const EngineOptions& opts, const KeepMember& keep = {}) const;
    // Downloads the videos behind `urls`, one after another, in one engine
    // process; every line it prints (standard error included, in order)
    // reaches `on_event`. The engine works in `work_dir` (empty: the
    // program's own working folder); relative names in the options are
    // relative to it. The result is the process's: not ok when any video
    // failed, or when the process could not start or was ended.
    EngineResult download(const std::vector<std::string>& urls, const EngineOptions& opts,
                          const EngineEventCallback& on_event, const std::filesystem::path& work_dir = {}) const;
    // Runs the engine with `args` alone (no engine options: "--version",
    // "--update"); standard error comes in the output, in order.
    ProcessResult run_plain(const std::vector<std::string>& args) const;

private:
    // Runs the engine; a result that is not ok carries the failure's text.
    EngineResult run(std::vector<std::string> args, ProcessOptions po, ProcessResult& pr) const;
};

}  // namespace vt
