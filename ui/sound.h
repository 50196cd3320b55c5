// Plays a WAV file asynchronously; every failure (no file, not a sound, no
// sound device) is silent.
#pragma once

#include <filesystem>

namespace vt {

void play_sound_async(const std::filesystem::path& wav);

}  // namespace vt
