// The sites the program is for, and the platform the texts are chosen for.
#pragma once

namespace vt {

enum class Site { unknown, x, facebook, vimeo };

#ifdef _WIN32
inline constexpr bool kOnWindows = true;
#else
inline constexpr bool kOnWindows = false;
#endif

}  // namespace vt
