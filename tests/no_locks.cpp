// Preloaded into a test (LD_PRELOAD) to stand in for a file system that
// keeps no locks, as NFS without its lock service answers flock().
#include <cerrno>

extern "C" int flock(int, int) {
    errno = ENOLCK;
    return -1;
}
