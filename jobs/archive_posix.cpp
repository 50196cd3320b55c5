// Remembered paths on POSIX: a file name is its bytes.
#include "jobs/archive.h"

namespace vt {

bool same_archive_path(std::string_view a, std::string_view b) { return a == b; }

std::string archive_path_key(std::string_view path) { return std::string(path); }

}  // namespace vt
