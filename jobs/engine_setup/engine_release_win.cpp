#include <windows.h>

#include <cstdio>

#include "jobs/engine_setup/engine_fetch.h"

namespace vt {

namespace {

// The machine's own processor, also for a program emulated on ARM64
// (IsWow64Process2, Windows 10 1511 and newer), else the native system's.
std::string native_machine() {
    using IsWow64Process2Fn = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
    USHORT process = 0, native = 0;
    const auto is_wow64_process2 = reinterpret_cast<IsWow64Process2Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process2")));
    if (is_wow64_process2 && is_wow64_process2(GetCurrentProcess(), &process, &native)) {
        if (native == 0xAA64) return "ARM64";   // IMAGE_FILE_MACHINE_ARM64
        if (native == 0x8664) return "AMD64";   // IMAGE_FILE_MACHINE_AMD64
        if (native == 0x014c) return "x86";     // IMAGE_FILE_MACHINE_I386
    }
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    switch (info.wProcessorArchitecture) {
        case PROCESSOR_ARCHITECTURE_AMD64: return "AMD64";
        case 12: return "ARM64";  // PROCESSOR_ARCHITECTURE_ARM64
        case PROCESSOR_ARCHITECTURE_INTEL: return "x86";
        default: return "unknown";
    }
}

// platform.platform() as Python reads it: "Windows-10-10.0.19045-SP0". The
// version comes from RtlGetVersion, which a manifest cannot bend.
std::string windows_platform() {
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    OSVERSIONINFOEXW v{};
    v.dwOSVersionInfoSize = sizeof v;
    const auto rtl_get_version = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    if (!rtl_get_version || rtl_get_version(&v) != 0) return "Windows";
    const bool server = v.wProductType != VER_NT_WORKSTATION;
    std::string release;
    const unsigned major = v.dwMajorVersion, minor = v.dwMinorVersion, build = v.dwBuildNumber;
    // Python's platform module: its _WIN32_CLIENT_RELEASES and _WIN32_SERVER_RELEASES.
    if (major == 6 && minor == 0) release = server ? "2008Server" : "Vista";
    else if (major == 6 && minor == 1) release = server ? "2008ServerR2" : "7";
    else if (major == 6 && minor == 2) release = server ? "2012Server" : "8";
    else if (major == 6 && minor == 3) release = server ? "2012ServerR2" : "8.1";
    else if (major == 10 && server) release = build >= 20348 ? "2022Server" : build >= 17763 ? "2019Server" : "2016Server";
    else if (major == 10) release = build >= 22000 ? "11" : "10";
    else release = std::to_string(major);
    char text[96];
    std::snprintf(text, sizeof text, "Windows-%s-%u.%u.%u-SP%u", release.c_str(), major, minor, build,
                  unsigned(v.wServicePackMajor));
    return text;
}

}  // namespace

EngineRelease official_release() {
    // 64-bit Windows: yt-dlp.exe, which carries the engine's browser
    // impersonation; ARM64 its own build; 32-bit Windows yt-dlp_x86.exe.
    EngineRelease r;
    r.machine = native_machine();
    r.file = release_file_for("windows", r.machine);
    r.placed_name = "yt-dlp.exe";
    // As utils/_utils.py 2026.08.19 system_identifier() builds it for the
    // build: 'Python {} ({} {} {}) - {} ({}{})'; the Python inside the build
    // is not known before it is fetched.
    const bool is64 = r.file.variant != "win_x86_exe";
    r.system_identifier = r.file.variant + " Python 3.x (CPython " + r.machine + (is64 ? " 64bit" : " 32bit") +
                          ") - " + windows_platform();
    return r;
}

}  // namespace vt
