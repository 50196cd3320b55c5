// The two things a session reads from the running system: today's date by
// the computer's local clock and the process's PATH, both as the system
// says them (local_system_posix.cpp, local_system_win.cpp).
#pragma once

#include <string>

#include "jobs/engine_setup/engine_age.h"

namespace vt {

// Today in local time.
CivilDate local_today();

// The process's PATH in UTF-8; empty when it has none.
std::string process_search_path();

}  // namespace vt
