// The engine's own update ("--update"), run on the engine the program uses,
// and what the user reads about it. The engine's words decide (letter case
// ignored, first rule that fits wins), in the wording of 2023.03.04 and of
// today's releases alike.
#pragma once

#include <string>
#include <system_error>

#include "engine/engine.h"

namespace vt {

// What the engine did when asked to update itself.
struct UpdateAnswer {
    UpdateAnswer() = default;
    UpdateAnswer(bool started_, std::string output_, int exit_code_, std::error_code start_error_ = {},
                 bool too_large_ = false)
        : started(started_), output(std::move(output_)), exit_code(exit_code_), start_error(start_error_),
          too_large(too_large_) {}
    bool started = true;  // false: there is no engine to run, or it could not start
    std::string output;   // standard output and error, in order
    int exit_code = 0;
    std::error_code start_error;  // why it could not start; none: there is no engine
    bool too_large = false;       // it printed more than an answer can be
};

struct UpdateOutcome {
    std::string status;   // the status text
    std::string version;  // the engine's version afterwards, when it said so
    bool updated = false; // the engine has replaced itself
};

// Pure. `known_version` is what `--version` said before ("2023.03.04"),
// for when the engine does not name its old version; `engine_path` is the
// file the engine would have to replace.
UpdateOutcome update_outcome(const UpdateAnswer& answer, const std::string& known_version,
                             const std::string& engine_path);

// Runs `engine --update` and waits for it.
UpdateAnswer run_engine_update(const Engine& engine);

// What `engine --version` printed; empty when it failed.
std::string ask_engine_version(const Engine& engine);

}  // namespace vt
