// Remembered paths and the archive file on Windows: names are compared as the
// file system does, ordinally and without regard to case, with the system's
// own table of upper case letters (so "Ä" and "ä" are one letter, as in
// NTFS).
#include "jobs/archive.h"

#include "base/utf8.h"
#include "base/windows_api.h"

namespace vt {

std::string archive_path_key(std::string_view path) {
    std::wstring w = utf8_to_wide(path);
    if (w.empty()) return std::string(path);
    // The file system's casing (not a language's): what CompareStringOrdinal
    // ignores.
    std::wstring upper(w.size(), L'\0');
    const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, w.c_str(), static_cast<int>(w.size()),
                                upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
    if (n <= 0) return std::string(path);
    upper.resize(static_cast<std::size_t>(n));
    return std::string(reinterpret_cast<const char*>(upper.data()), upper.size() * sizeof(wchar_t));
}

}  // namespace vt
