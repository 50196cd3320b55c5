// Remembered paths on POSIX: a file name is its bytes.
#include "jobs/archive.h"

namespace vt {

std::string archive_path_key(std::string_view path) { return std::string(path); }

}  // namespace vt
