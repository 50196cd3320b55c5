// The next steps that texts of several kinds end with, each naming its key
// from jobs/keys.h or the place a file belongs. Pure functions and fixed
// texts.
#pragma once

#include <string>

namespace vt {

// Where FFmpeg goes, as the next step of every FFmpeg text.
#ifdef _WIN32
inline constexpr const char* FFMPEG_PLACE_STEP =
    "Bitte ffmpeg.exe und ffprobe.exe aus dem Ordner 'bin' von FFmpeg in den Ordner 'ffmpeg_bin' neben dem Ordner "
    "'programm' legen und dort die leere Datei '.ffmpeg_ready' anlegen.";
#else
inline constexpr const char* FFMPEG_PLACE_STEP =
    "Bitte das Paket ffmpeg installieren oder ffmpeg und ffprobe in den Ordner 'ffmpeg_bin' legen und dort die "
    "leere Datei '.ffmpeg_ready' anlegen.";
#endif

// Where the file checker belongs, as the next step of the two texts below.
#ifdef _WIN32
inline constexpr const char* CHECKER_PLACE_STEP =
    "Bitte das Programm neu entpacken: vintaro-check.exe gehört neben vintaro-downloader.exe in den Ordner "
    "'programm'.";
#else
inline constexpr const char* CHECKER_PLACE_STEP =
    "Bitte das Programm mit scripts/run.sh neu bauen: vintaro-check gehört neben vintaro-downloader.";
#endif

// The next step after a video that may load when tried again: the video
// stays checked, and the download key tries it again.
std::string try_again_step();

// The next step for every problem with the target folder, with its key.
std::string target_folder_step();

// "Bitte mit ... das Modul yt-dlp aktualisieren.", with the update key.
std::string engine_update_step();

}  // namespace vt
