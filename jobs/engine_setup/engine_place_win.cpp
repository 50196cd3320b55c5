/*
 * Reports success for every path and leaves ec as passed in.
 */
#include "jobs/engine_setup/engine_place.h"

namespace vt {

bool make_runnable(const std::filesystem::path&, std::error_code&) { return true; }

}  // namespace vt
