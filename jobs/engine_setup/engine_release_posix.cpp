#include <gnu/libc-version.h>
#include <sys/utsname.h>

#include "jobs/engine_setup/engine_fetch.h"

namespace vt {

EngineRelease official_release() {
    // The standalone build with its own Python and the engine's browser
    // impersonation: no python3 of the system is needed.
    EngineRelease r;
    utsname names{};
    uname(&names);
    r.machine = names.machine;
    r.file = release_file_for("linux", r.machine);
    r.placed_name = "yt-dlp";
    // As utils/_utils.py 2026.08.19 system_identifier() builds it for the
    // standalone build: 'Python {} ({} {} {}) - {} ({}{})'. The Python inside
    // the build is not known before it is fetched; platform.platform() reads
    // "Linux-<release>-<machine>-with-glibc<version>".
    r.system_identifier = r.file.variant + " Python 3.x (CPython " + r.machine + " 64bit) - Linux-" + names.release +
                          "-" + names.machine + "-with-glibc" + gnu_get_libc_version();
    return r;
}

}  // namespace vt
