// The German for what the engine layer reports in types: a failed engine
// operation (it did not start, it printed too much, it ended without a word,
// its own line, a bad answer) and the step that renews it. Pure functions.
#pragma once

#include <string>
#include <system_error>

#include "engine/ytdlp/engine.h"
#include "jobs/texts/failures.h"

namespace vt {

// The engine at `program` could not be started: its place, the system's
// reason in German, and how to replace it (the update key loads a fresh yt-dlp into
// the program's folder, which the program then uses).
std::string engine_start_failure_text(const std::string& program, const std::error_code& ec);

// "yt-dlp ist abgestürzt (Signal 11)." or, on Windows, "(Ausnahme
// 0xC0000005)": a child that died of a signal or exception nobody here sent.
std::string engine_crash_text(const ChildEnd& end);

// Everything the user is told about a failed engine operation for `link`:
// the engine's own line through engine_line_failure, our sentences for the
// rest. `program` is the engine's file, for a start that failed.
FailureText engine_failure(const EngineResult& result, const std::string& program, const std::string& link,
                           bool engine_outdated, bool windows = kOnWindows, bool cookies_given = false);
// ... with the engine's line read already: `line` is `raw` read
// (engine_error only).
FailureText engine_failure(EngineFailure failure, const ChildEnd& end, const EngineLine& line, const std::string& raw,
                           const std::string& program, const std::string& link, bool windows = kOnWindows);

}  // namespace vt
