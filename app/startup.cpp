#include "app/startup.h"

#include <system_error>

#include "base/utf8.h"
#include "engine/ytdlp/locate.h"
#include "jobs/texts/run_texts.h"

namespace vt {

namespace fs = std::filesystem;

Startup prepare_startup(const fs::path& exe, const std::string& path_var) {
    Startup s;
    const AppPaths& p = s.context.paths = compute_paths(exe);
    s.context.engine.exe = locate_engine(p.BASE_DIR, path_var);

    std::error_code ec;
    // Empty when the system names none: a job then asks again when it needs one.
    s.context.private_parent = fs::temp_directory_path(ec);
    ec.clear();
    fs::create_directories(p.DEFAULT_DOWNLOAD_DIR, ec);
    if (!ec && !fs::is_directory(p.DEFAULT_DOWNLOAD_DIR, ec))
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) s.error = download_folder_not_made_text(u8string_of(p.DEFAULT_DOWNLOAD_DIR), ec);
    return s;
}

}  // namespace vt
