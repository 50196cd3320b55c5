// Shared by the Windows tests: the stand-in engine built beside them, and
// waiting for a process to end (and for the pair spawn-hang starts).
#pragma once

#include "base/windows_api.h"
#include "tests/fixtures/fake_engine.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace vt::test {

// True once the process is gone (or never existed) within the timeout.
inline bool process_ends(DWORD pid, std::chrono::milliseconds timeout) {
    HANDLE h = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!h) return true;
    DWORD r = ::WaitForSingleObject(h, static_cast<DWORD>(timeout.count()));
    ::CloseHandle(h);
    return r == WAIT_OBJECT_0;
}

// The two process ids spawn-hang writes: the engine and its own child.
struct SpawnedPair {
    DWORD engine = 0;
    DWORD child = 0;
};

inline bool read_pidfile(const std::filesystem::path& file, SpawnedPair& pids) {
    std::ifstream in(file);
    return static_cast<bool>(in >> pids.engine >> pids.child);
}

inline bool wait_for_pidfile(const std::filesystem::path& file, SpawnedPair& pids,
                             std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (read_pidfile(file, pids)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace vt::test
