/*
 * Turns a program name into the path of a runnable file, checking the disk on each call. Both
 * engine lookups go through locate_program: base folder first, then the listed folders in order.
 * The first match wins, and no match gives an empty path.
 */
#include "engine/ytdlp/locate.h"

#include <system_error>

#include "base/utf8.h"

namespace vt {

namespace fs = std::filesystem;

#ifdef _WIN32
static constexpr const char* kExeSuffix = ".exe";
static constexpr char kListSep = ';';
#else
static constexpr const char* kExeSuffix = "";
static constexpr char kListSep = ':';
#endif

static bool is_runnable_file(const fs::path& p) {
    // With the error_code overload a missing path counts as not runnable instead of throwing.
    std::error_code ec;
    auto st = fs::status(p, ec);
    if (ec || !fs::is_regular_file(st)) return false;
#ifndef _WIN32
    using fs::perms;
    if ((st.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) == perms::none)
        return false;
#endif
    return true;
}

fs::path locate_engine(const fs::path& base_dir, const std::string& path_var) {
    return locate_program(ENGINE_NAME, base_dir, path_var);
}

fs::path locate_program(const std::string& name, const fs::path& base_dir, const std::string& path_var) {
    const std::string file_name = name + kExeSuffix;
    if (!base_dir.empty() && is_runnable_file(base_dir / file_name)) return base_dir / file_name;
    size_t start = 0;
    // For "/a:/b" with ':' as separator, start goes 0, 3, 6, and 6 is past the size 5, which ends
    // the loop.
    while (start <= path_var.size()) {
        size_t end = path_var.find(kListSep, start);
        if (end == std::string::npos) end = path_var.size();
        std::string dir = path_var.substr(start, end - start);
        // An empty PATH element means the current folder; a program that is
        // started from anywhere must not pick up an engine from there.
        if (!dir.empty()) {
            fs::path dirp = u8path_of(dir);
            if (dirp.is_absolute() && is_runnable_file(dirp / file_name)) return dirp / file_name;
        }
        start = end + 1;
    }
    return {};
}

fs::path engine_for_job(const fs::path& current, const fs::path& base_dir, const std::string& path_var) {
    // The empty list keeps this lookup to base_dir, so PATH cannot win over current.
    if (fs::path beside = locate_program(ENGINE_NAME, base_dir, ""); !beside.empty()) return beside;
    if (!current.empty() && is_runnable_file(current)) return current;
    return locate_program(ENGINE_NAME, {}, path_var);
}
}  // namespace vt
