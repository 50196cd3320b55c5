// What the jobs look up outside the program: the PATH on which a job finds
// the engine and FFmpeg, and the release "&Modul aktualisieren" fetches.
// The program's own answers are the machine's; tests give their own.
#pragma once

#include <optional>
#include <string>

#include "jobs/engine_setup/engine_fetch.h"

namespace vt {

class Surroundings {
public:
    virtual ~Surroundings() = default;
    // The PATH on which each job looks for the engine and FFmpeg again;
    // none: the process's own at that moment.
    virtual std::optional<std::string> search_path() const { return std::nullopt; }
    // Where "&Modul aktualisieren" fetches the engine from.
    virtual EngineRelease engine_release() const { return official_release(); }
};

}  // namespace vt
