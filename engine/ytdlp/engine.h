// The boundary to the media engine: one yt-dlp process per operation.
// probe: link + options -> information record, nothing (null), or a typed
// failure (the engine's own text, a system code, how its process ended); download: link + options -> files on disk, with every
// progress report handed to the caller's callback while it runs.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ytdlp/failure.h"
#include "engine/ytdlp/options.h"
#include "engine/process/process.h"
#include "engine/ytdlp/ytdlp_output.h"

namespace vt {

struct EngineResult {
    bool ok = false;
    EngineFailure failure = EngineFailure::none;
    // engine_error: the engine's line as printed ("ERROR: [twitter] 1: ..."),
    // without colour codes.
    std::string engine_text;
    // How the process ended: not_started and exited say why (see ChildEnd).
    ChildEnd end;
    std::optional<nlohmann::json> info;  // probe only; nullopt for a null answer
    // probe: the engine ended with status 1 after an error it logged and went
    // on from (a keyring it could not read), but its answer is complete: the
    // result is ok, with that line here.
    std::string logged_error;
};

using EngineEventCallback = std::function<void(const EngineEvent&)>;

struct Engine {
    std::filesystem::path exe;               // yt-dlp executable
    std::map<std::string, std::string> env;  // extra environment for the child only
    std::shared_ptr<ChildGroup> group;       // owner of the children, to end them together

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
    // "--update"); standard error comes in the output, in order. Output
    // beyond 1 MiB ends the child, and the result then has `too_large`.
    struct PlainResult : ProcessResult {
        bool too_large = false;
    };
    PlainResult run_plain(const std::vector<std::string>& args) const;

private:
    // Runs the engine; a result that is not ok says why.
    EngineResult run(std::vector<std::string> args, ProcessOptions po, ProcessResult& pr) const;
};

}  // namespace vt
