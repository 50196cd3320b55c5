#include "app/executable_path.h"

#include <system_error>

#include <wx/stdpaths.h>

#include "base/utf8.h"

namespace vt {

namespace fs = std::filesystem;

fs::path own_executable_path() {
    // wxStandardPaths asks the platform (/proc/self/exe, GetModuleFileNameW).
    wxString exe = wxStandardPaths::Get().GetExecutablePath();
    if (exe.empty()) return {};
    // Through UTF-8: a wide-string conversion would depend on the C locale.
    // Taken as the platform gives it (no resolving of links, subst drives or
    // junctions): the folders are meant to lie beside the program as the
    // user sees it.
    const fs::path raw = u8path_of(exe.utf8_string());
    std::error_code ec;
    fs::path p = fs::absolute(raw, ec);
    return ec ? raw : p.lexically_normal();
}

}  // namespace vt
