// Windows' rule for the names of files and folders, the one place for it:
// the names that open a device instead of a file or folder. Used on every
// platform, because a file made here may be copied to a Windows disk and the
// tests check the Windows rules on Linux too.
#pragma once

#include <cstddef>
#include <string_view>

namespace vt {

// When `name` (one part of a path) is one Windows takes as a device, the
// length in bytes of its device word; else 0. The device words are CON, PRN,
// AUX, NUL, COM1-COM9, LPT1-LPT9 and COM/LPT with a superscript digit (¹, ²,
// ³), in any case, alone or followed by blanks and by anything after a dot:
// "con", "Aux.txt", "NUL .Titel", "COM¹.mp4", "lpt1 " are devices.
std::size_t windows_device_word(std::string_view name);

inline bool is_reserved_windows_name(std::string_view name) { return windows_device_word(name) != 0; }

}  // namespace vt
