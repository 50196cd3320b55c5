// The engine's own update ("--update"), run on the engine the program uses,
// and what came of it. The engine's words decide (letter case ignored,
// first rule that fits wins), in the wording of 2023.03.04 and of today's
// releases alike; the user's text is jobs/texts/engine_update_texts.h's.
#pragma once

#include <string>
#include <system_error>

#include "engine/engine.h"

namespace vt {

// What the engine did when asked to update itself.
struct UpdateAnswer {
    UpdateAnswer() = default;
    UpdateAnswer(ChildEnd end_, std::string output_, bool too_large_ = false)
        : end(std::move(end_)), output(std::move(output_)), too_large(too_large_) {}
    // One that exited with `exit_code_`, or could not start.
    UpdateAnswer(bool started_, std::string output_, int exit_code_, std::error_code start_error_ = {},
                 bool too_large_ = false)
        : UpdateAnswer(started_ ? ChildEnd::exit(exit_code_) : ChildEnd::not_started_for(start_error_),
                       std::move(output_), too_large_) {}
    // not_started without a start_error: there is no engine to run.
    ChildEnd end = ChildEnd::exit(0);
    std::string output;      // standard output and error, in order
    bool too_large = false;  // it printed more than an answer can be
};

// What came of it, as the engine's words tell.
enum class UpdateKind {
    not_started,          // the engine could not be started (start_error)
    no_engine,            // there is no engine to run
    too_large,            // it printed more than an answer can be
    updated,              // it replaced itself
    up_to_date,
    no_write_rights,      // it may not write its own file
    installed_otherwise,  // a package, a build of its own: it does not replace itself
    no_connection,        // the update server cannot be reached
    system_too_old,       // no newer release runs on this Python or system
    file_in_use,          // Windows: its file is held (another engine, a virus scanner)
    unknown_end,          // it ended well, but said nothing the program knows
    failed,               // it failed with words the program does not know, or none
};

struct UpdateVerdict {
    UpdateKind kind = UpdateKind::failed;
    std::string before;           // updated: the version it had, when known
    std::string now;              // updated, up_to_date: its version now, when known
    std::error_code start_error;  // not_started
    std::string output;           // unknown_end, failed: what it printed
    ChildEnd end;                 // failed: how the engine ended
};

// Pure. `known_version` is what `--version` said before ("2023.03.04"),
// for when the engine does not name its old version.
UpdateVerdict read_update_answer(const UpdateAnswer& answer, const std::string& known_version);

struct UpdateOutcome {
    std::string status;   // the status text
    std::string version;  // the engine's version afterwards, when it said so
    bool updated = false; // the engine has replaced itself
};

// Pure: read_update_answer() and its text (update_text). `engine_path` is
// the file the engine would have to replace.
UpdateOutcome update_outcome(const UpdateAnswer& answer, const std::string& known_version,
                             const std::string& engine_path);

// Runs `engine --update` and waits for it.
UpdateAnswer run_engine_update(const Engine& engine);

// What `engine --version` printed; empty when it failed.
std::string ask_engine_version(const Engine& engine);

}  // namespace vt
