// The kinds of failure of an engine operation, shared by the runner and the
// parser of the engine's answer.
#pragma once

namespace vt {

// Why an engine operation failed. The words for the user are the jobs
// layer's; this layer says only what happened.
enum class EngineFailure {
    none,            // it did not fail
    not_started,     // the process could not start: start_error
    too_large,       // its output outgrew what the program takes
    exited,          // it failed without a line of its own: how it ended (EngineResult::end)
    engine_error,    // it failed and said why: engine_text
    empty_answer,    // a probe's answer was empty
    invalid_answer,  // ... was no JSON
    unexpected_answer,  // ... was JSON, but neither an object nor null
};

}  // namespace vt
