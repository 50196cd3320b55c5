/*
 * Reads the local date and the PATH through the C library.
 */
#include "jobs/session/local_system.h"

#include <cstdlib>
#include <ctime>

namespace vt {

CivilDate local_today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_mon runs from 0, so March, 2, becomes 3.
    return {local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday)};
}

std::string process_search_path() {
    const char* path = std::getenv("PATH");
    // getenv gives null for an unset PATH, which no std::string may be built from.
    return path ? path : "";
}

}  // namespace vt
