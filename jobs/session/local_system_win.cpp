#include "jobs/session/local_system.h"

#include <cstdlib>
#include <ctime>

#include "base/utf8.h"

namespace vt {

CivilDate local_today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_s(&local, &now);
    return {local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday)};
}

std::string process_search_path() {
    // The wide environment: the narrow one is in the ANSI code page.
    const wchar_t* path = _wgetenv(L"PATH");
    return path ? wide_to_utf8(path) : std::string();
}

}  // namespace vt
