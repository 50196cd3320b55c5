#include "engine/ytdlp/ytdlp_args.h"

#include "base/utf8.h"

namespace vt {

namespace {

#ifdef _WIN32
constexpr const char* kPathSeparators = "/\\";
#else
constexpr const char* kPathSeparators = "/";
#endif

std::vector<std::string> common_prefix() {
    return {"--ignore-config", "--no-colors", "--encoding", "utf-8"};
}

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

void output_args(std::vector<std::string>& a, const std::string& tmpl) {
    // The folder goes to --paths, where it is a plain path: a "%" in a
    // folder name is never a template field, and --trim-filenames then
    // counts the file name alone, never the folder.
    size_t sep = tmpl.find_last_of(kPathSeparators);
    // A relative template (the program's own, inside the engine's working
    // folder) stays whole: its folder part may be a template field itself.
    if (sep == std::string::npos || !u8path_of(tmpl.substr(0, sep + 1)).has_root_directory()) {
        a.insert(a.end(), {"--output", tmpl});
        return;
    }
    // A root keeps its separator: "/" and "D:\" (without it, "D:" would mean
    // the current folder of drive D).
    const bool root = sep == 0 || tmpl[sep - 1] == ':';
    a.insert(a.end(), {"--paths", "home:" + tmpl.substr(0, root ? sep + 1 : sep), "--output", tmpl.substr(sep + 1)});
}

}  // namespace

std::vector<std::string> option_args(const EngineOptions& opts) {
    std::vector<std::string> a;
    for (const EngineOption& option : opts.items) {
        std::visit(
            Overloaded{
                [&](const opt::Quiet& o) { if (o.on) a.push_back("--quiet"); },
                [&](const opt::NoWarnings& o) { if (o.on) a.push_back("--no-warnings"); },
                [&](const opt::NoPlaylist& o) { a.push_back(o.on ? "--no-playlist" : "--yes-playlist"); },
                [&](const opt::ExtractFlatInPlaylist&) { a.push_back("--flat-playlist"); },
                [&](const opt::OutputTemplate& o) { output_args(a, o.value); },
                [&](const opt::ProgressReports&) {
                    // yt-dlp prints each progress dict as one JSON line that
                    // the engine runner hands to the caller's callback.
                    a.insert(a.end(), {"--progress", "--newline", "--progress-template",
                                       std::string("download:") + PROGRESS_MARKER + "%(progress)j"});
                },
                [&](const opt::VideoMarkers&) {
                    // Printing at these stages does not make the engine only
                    // simulate, as --print alone would.
                    const std::string fields = "%(.{original_url,webpage_url,playlist_index,id})j";
                    a.insert(a.end(), {"--print", std::string("pre_process:") + VIDEO_START_MARKER + fields,
                                       "--print",
                                       std::string("after_move:") + FINAL_FILE_MARKER +
                                           "%(.{original_url,playlist_index,id,filepath})j",
                                       "--print", std::string("after_video:") + VIDEO_END_MARKER + fields,
                                       "--print", std::string("playlist:") + LIST_END_MARKER + fields});
                },
                [&](const opt::CookiesFromBrowser& o) { a.insert(a.end(), {"--cookies-from-browser", o.browser}); },
                [&](const opt::CookieFile& o) { a.insert(a.end(), {"--cookies", o.path}); },
                [&](const opt::FfmpegLocation& o) { a.insert(a.end(), {"--ffmpeg-location", o.dir}); },
                [&](const opt::Format& o) { a.insert(a.end(), {"--format", o.selector}); },
                [&](const opt::ExtractAudio& o) {
                    a.insert(a.end(), {"--extract-audio", "--audio-format", o.codec, "--audio-quality", o.quality});
                },
                [&](const opt::MergeOutputFormat& o) { a.insert(a.end(), {"--merge-output-format", o.container}); },
                [&](const opt::PlaylistItems& o) { a.insert(a.end(), {"--playlist-items", std::to_string(o.item)}); },
                // options.py 2023.03.04 and 2026.08.19: '--no-mtime',
                // action='store_false', dest='updatetime'.
                [&](const opt::NoMtime&) { a.push_back("--no-mtime"); },
                [&](const opt::TrimFileName& o) { a.insert(a.end(), {"--trim-filenames", std::to_string(o.chars)}); },
                [&](const opt::ConcurrentFragments& o) {
                    a.insert(a.end(), {"--concurrent-fragments", std::to_string(o.count)});
                },
                [&](const opt::ConfigLocation& o) { a.insert(a.end(), {"--config-locations", o.path}); },
                [&](const opt::EmbedMetadata&) { a.push_back("--embed-metadata"); },
                [&](const opt::EmbedChapters&) { a.push_back("--embed-chapters"); },
                [&](const opt::EmbedThumbnail&) { a.push_back("--embed-thumbnail"); },
                [&](const opt::PostProcessingErrorsGoOn&) { a.push_back("--ignore-errors"); },
                [&](const opt::MetadataStopsAtDamage&) {
                    a.insert(a.end(), {"--postprocessor-args", "Metadata+ffmpeg_i:-xerror"});
                },
                [&](const opt::TitleAsListed&) {
                    // "--replace-in-metadata FIELDS REGEX REPLACE" runs
                    // re.sub(REGEX, REPLACE, title) before the video is
                    // processed (MetadataParserPP, "pre_process" by default
                    // in 2023.03.04, 2025.04.30, 2026.08.19), in this order.
                    for (const auto& [regex, replace] : title_as_listed_rules())
                        a.insert(a.end(), {"--replace-in-metadata", "title", regex, replace});
                },
            },
            option);
    }
    return a;
}

std::vector<std::string> probe_args(const EngineOptions& opts, const std::string& url) {
    auto a = common_prefix();
    auto o = option_args(opts);
    a.insert(a.end(), o.begin(), o.end());
    a.push_back("--dump-single-json");
    if (!url.empty()) a.insert(a.end(), {"--", url});
    return a;
}

std::vector<std::string> download_args(const EngineOptions& opts, const std::vector<std::string>& urls) {
    auto a = common_prefix();
    auto o = option_args(opts);
    a.insert(a.end(), o.begin(), o.end());
    if (urls.empty()) return a;
    a.push_back("--");
    a.insert(a.end(), urls.begin(), urls.end());
    return a;
}

const std::vector<std::pair<std::string, std::string>>& title_as_listed_rules() {
    // What clean_title() does to a title, as Python regular expressions, in
    // its order: colour sequences out, then control and direction
    // characters other than blanks, then each run of blanks (tabs and line
    // ends too) one blank, then the blanks at both ends.
    static const std::vector<std::pair<std::string, std::string>> rules = {
        {"\\x1b\\[[^@-~]*[@-~]?", ""},
        {"[\\x00-\\x08\\x0e-\\x1f\\x7f-\\x9f\\u061c\\u200e\\u200f\\u202a-\\u202e\\u2066-\\u2069]", ""},
        {"[\\t\\n\\x0b\\x0c\\r ]+", " "},
        {"^ | $", ""},
    };
    return rules;
}

std::string options_file_text(const std::vector<std::string>& args) {
    // A byte order mark: the engine reads the file in the system's code page
    // otherwise (Config.read_file: "enc, skip = determine_file_encoding(...)",
    // then "optionf.read().decode(enc or preferredencoding())"), and splits
    // it as a shell would ("shlex.split(contents, comments=True)"): each
    // argument in single quotes, a quote inside as '\''.
    std::string text = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < args.size(); ++i) {
        text += '\'';
        for (char c : args[i]) {
            if (c == '\'') text += "'\\''";
            else text += c;
        }
        text += '\'';
        // An option and its value on one line.
        text += i + 1 < args.size() && !args[i + 1].starts_with("--") ? ' ' : '\n';
    }
    return text;
}

}  // namespace vt
