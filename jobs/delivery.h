// Where a downloaded video ends up, and only when it is really finished: the
// engine works in a private folder inside the target folder; its final file
// is checked and then moved into the target folder under a name that never
// replaces a file already there. Whatever the engine leaves in the private
// folder goes with it.
#pragma once

#include <filesystem>
#include <string>

#include "jobs/engine_options.h"
#include "jobs/failures.h"

namespace vt {

// The target folder as the user wrote it, taken literally: "~", "$NAME" and
// "%NAME%" are plain characters; a relative folder lies in `root_dir`.
std::filesystem::path resolve_target_folder(const std::string& text, const std::filesystem::path& root_dir);

// Whether FFmpeg is where the engine will look for it: in the FFmpeg folder
// when its flag file exists, else on `path_var`.
bool ffmpeg_available(const FfmpegPlace& ffmpeg, const std::string& path_var);
inline const std::string FFMPEG_MISSING_STATUS =
    std::string("Fehler: FFmpeg wurde nicht gefunden. Es wird zum Zusammenfügen von Bild und Ton und für MP3 "
                "gebraucht. ") +
    FFMPEG_PLACE_STEP;

// Makes a new private work folder inside `target`. Empty on failure.
std::filesystem::path make_work_folder(const std::filesystem::path& target);
// Removes the work folder with all it holds; tries for a short while when an
// engine that was just ended still holds or writes a file in it. True when it
// is gone.
bool remove_work_folder(const std::filesystem::path& folder);

// Why the engine's final file does not count as a finished video (German),
// or empty when it does: it must exist, not be empty, end in ".mp3" for audio
// and ".mp4" for video, and not be one of the separate streams of a video
// ("Titel.f137.mp4").
std::string check_final_file(const std::filesystem::path& file, bool audio);

// `name` when no entry of that name is in `dir`, else "Stamm (2).ext",
// "Stamm (3).ext", ...
std::filesystem::path free_name(const std::filesystem::path& dir, const std::filesystem::path& name);

// Moves `file` into `dir` under free_name(); never replaces a file, also when
// one appears meanwhile. Empty on success, else a German reason.
std::string move_into_place(const std::filesystem::path& file, const std::filesystem::path& dir,
                            std::filesystem::path& placed);

}  // namespace vt
