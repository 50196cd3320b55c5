// How the user's choices become engine options: quiet operation, the cookie
// source, the FFmpeg folder, the format selection, output names and progress.
// The file-system tests of the cookie and FFmpeg rules run each time options
// are built.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/ytdlp/options.h"
#include "jobs/program_paths.h"

namespace vt {

// The browser cookie setting: one browser key, e.g. {"firefox"}.
using BrowserCookies = std::optional<std::vector<std::string>>;

struct FfmpegPlace {
    std::filesystem::path dir;   // handed to the engine
    std::filesystem::path flag;  // its existence means "ready"
};

inline FfmpegPlace ffmpeg_place(const AppPaths& p) { return {p.FFMPEG_DIR, p.FFMPEG_FLAG}; }

// The title field of the engine's file name is cut to FILE_TITLE_BYTES
// (jobs/run/file_name.h) bytes of UTF-8 (whatever the letters,
// and also when the title holds dots, which defeat the engine's own trimming),
// and --trim-filenames cuts the name to FILE_TITLE_CHARS characters after the
// engine has replaced "/", quotes and the like by 3-byte look-alikes. The
// engine's temporary suffixes (up to about 40 bytes) still fit.
inline constexpr int FILE_TITLE_CHARS = 70;
inline constexpr const char* FILE_NAME_TEMPLATE = "%(title).150B.%(ext)s";

// Pieces of a streamed video (HLS, DASH: hundreds of small requests, each
// paying its round trip) fetched at once. Measured on a loopback server that
// answers after 80 ms (bench/run_bench.py): see README.md for the figures and
// why this number.
inline constexpr int CONCURRENT_FRAGMENTS = 8;

BrowserCookies cookies_from_browser_label(const std::string& label);

void apply_cookie_rule(EngineOptions& o, const BrowserCookies& browser_cookies, const std::string& cookie_file);
void apply_ffmpeg_rule(EngineOptions& o, const FfmpegPlace& ffmpeg);

EngineOptions build_engine_opts_base(const BrowserCookies& browser_cookies, const std::string& cookie_file,
                                     const FfmpegPlace& ffmpeg);

// "bestvideo[height<=?H]+bestaudio/best[height<=?H]" or "bestvideo+bestaudio/best".
std::string format_selector(const std::string& quality_label);

// The output template: the folder joined with FILE_NAME_TEMPLATE.
std::string output_template(const std::filesystem::path& output_dir);

// The user's choices for a download run, fixed when it starts; every video
// of the run is built from them.
struct RunChoices {
    std::filesystem::path output_dir;
    std::string quality_label;
    std::string format_label;
    BrowserCookies browser_cookies;
    std::string cookie_file;
};

bool is_audio_format(const std::string& format_label);

// One video's download options. `playlist_item` restricts the download to one
// item of a page's list (1-based), for entries whose link is the analysed
// page itself. The options ask for progress reports.
EngineOptions build_item_opts(const RunChoices& c, std::optional<int> playlist_item, const FfmpegPlace& ffmpeg);

}  // namespace vt
