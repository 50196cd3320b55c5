// Remembered paths on Windows: names are compared as the file system does,
// ordinally and without regard to case, with the system's own table of upper
// case letters (so "Ä" and "ä" are one letter, as in NTFS).
#include "jobs/archive.h"

#include "base/utf8.h"
#include "base/windows_api.h"

namespace vt {

bool same_archive_path(std::string_view a, std::string_view b) {
    if (a == b) return true;
    const std::wstring wa = utf8_to_wide(a), wb = utf8_to_wide(b);
    return CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(), static_cast<int>(wb.size()),
                                TRUE) == CSTR_EQUAL;
}

}  // namespace vt
