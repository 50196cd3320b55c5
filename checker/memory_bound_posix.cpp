#include "memory_bound.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace vt::check {

namespace {

// The address space mapped now: the first field of /proc/self/statm (Linux),
// in pages; 0 where there is no such file.
std::size_t mapped_now() {
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    if (!(statm >> pages)) return 0;
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

void bound_memory(std::size_t budget) {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0) return;
    const rlim_t wanted = static_cast<rlim_t>(mapped_now() + budget);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) return;  // already tighter
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) return;
    limit.rlim_cur = wanted;
    setrlimit(RLIMIT_AS, &limit);
}

}  // namespace vt::check
