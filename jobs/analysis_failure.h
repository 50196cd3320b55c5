// Why an analysis found no videos, and what the engine could not read on
// its way to an answer, in types: jobs/texts/analysis_texts.h words them.
#pragma once

#include <string>

#include "base/fault.h"
#include "engine/ytdlp/engine.h"
#include "jobs/cookie_file.h"
#include "jobs/engine_lines.h"

namespace vt {

// What the engine said of a video's password (vimeo.py, all versions): it
// needs one ("This video is protected by a password, use the
// --video-password option", also "This album is ..."), or the one given is
// wrong ("Wrong password", 2023.03.04 "Wrong password: HTTP Error ...").
enum class PasswordAsk { none, needed, wrong };

enum class AnalysisProblem {
    engine,          // the engine failed: `engine_failure`, `end`, its line
    no_information,  // the engine answered with nothing that describes a video
    private_folder,  // the private folder for a password or the link's user info could not be made
    cookie_file,     // the cookie file was refused before the engine started
    thrown,          // a step of the program threw: `fault`
};

struct AnalysisFailure {
    AnalysisProblem problem = AnalysisProblem::engine;
    std::string link;  // the analysed link as given (a text takes its user info out)
    // engine: how it failed, and for engine_error its line as printed and
    // that line read (classify_engine_line()).
    EngineFailure engine_failure = EngineFailure::none;
    ChildEnd end;
    std::string engine_line;
    EngineLine line;
    std::string program;  // the engine's file, for a start that failed
    Fault fault;          // thrown
    // cookie_file: the refusal as copy_cookie_file() gives it.
    CookieRefusal cookie_refusal;
    PasswordAsk password = PasswordAsk::none;  // whether a password would help
};

// A line the engine logged and went on from, its answer complete
// nonetheless (a keyring it could not read), and the link it was reading.
struct LoggedLine {
    std::string line;
    std::string link;
    bool operator==(const LoggedLine&) const = default;
};

}  // namespace vt
