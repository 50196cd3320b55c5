/*
 * Keeps engine options as an ordered list of keys and values and translates them into yt-dlp
 * arguments. option_args walks the list in stored order, checks each value's type and appends the
 * matching flags; probe_args and download_args put that between a fixed prefix and the link. A key
 * without a translation or a value of the wrong type throws std::invalid_argument naming the key,
 * so a partial command line is not returned. set accepts any key, which means a new option also
 * needs its branch in option_args.
 */
#include "engine/ytdlp_args.h"

#include <stdexcept>

namespace vt {

// Replaces the value in place, so a key that is set twice keeps its first position and one entry;
// a new key goes to the end. Position matters because option_args emits arguments in this order.
void EngineOptions::set(const std::string& key, EngineValue value) {
    for (auto& kv : items)
        if (kv.first == key) { kv.second = std::move(value); return; }
    items.emplace_back(key, std::move(value));
}

// Returns null when the key is not in the list. The pointer leads into items, not to a copy, so it
// must not outlive this object.
const EngineValue* EngineOptions::find(const std::string& key) const {
    for (const auto& kv : items)
        if (kv.first == key) return &kv.second;
    return nullptr;
}

std::vector<std::string> EngineOptions::keys() const {
    std::vector<std::string> k;
    for (const auto& kv : items) k.push_back(kv.first);
    return k;
}

namespace {

// Always throws; [[noreturn]] is what lets want() end without a return statement after calling it.
[[noreturn]] void bad(const std::string& key, const char* why) {
    throw std::invalid_argument("engine option '" + key + "': " + why);
}

// The reference leads into the value passed in, so it is good only as long as the options are.
// Nothing is converted: an int stored where a string is wanted throws.
template <class T>
const T& want(const std::string& key, const EngineValue& v) {
    if (const T* p = std::get_if<T>(&v)) return *p;
    bad(key, "unexpected value type");
}

#ifdef _WIN32
constexpr const char* kPathSeparators = "/\\";
#else
// A backslash is an ordinary file name character here, so it must not split a template.
constexpr const char* kPathSeparators = "/";
#endif

std::vector<std::string> common_prefix() {
    return {"--ignore-config", "--no-colors", "--encoding", "utf-8"};
}

}  // namespace

std::vector<std::string> option_args(const EngineOptions& opts) {
    std::vector<std::string> a;
    for (const auto& [key, v] : opts.items) {
        if (key == "quiet") {
            // For quiet and no_warnings, false adds no argument at all, whereas noplaylist is
            // written out either way.
            if (want<bool>(key, v)) a.push_back("--quiet");
        } else if (key == "no_warnings") {
            if (want<bool>(key, v)) a.push_back("--no-warnings");
        } else if (key == "noplaylist") {
            a.push_back(want<bool>(key, v) ? "--no-playlist" : "--yes-playlist");
        } else if (key == "extract_flat") {
            if (want<std::string>(key, v) != "in_playlist") bad(key, "only \"in_playlist\" is supported");
            a.push_back("--flat-playlist");
        } else if (key == "outtmpl") {
            // The folder goes to --paths, where it is a plain path: a "%" in
            // a folder name is never a template field, and --trim-filenames
            // then counts the file name alone, never the folder.
            const std::string& tmpl = want<std::string>(key, v);
            size_t sep = tmpl.find_last_of(kPathSeparators);
            if (sep == std::string::npos) {
                a.insert(a.end(), {"--output", tmpl});
            } else {
                // A root keeps its separator: "/" and "D:\" (without it,
                // "D:" would mean the current folder of drive D).
                const bool root = sep == 0 || tmpl[sep - 1] == ':';
                // For "/v/50%/%(id)s.mp4" sep is 6, giving "home:/v/50%" and "%(id)s.mp4". For
                // "/x.mp4" sep is 0, so the separator stays and the folder is "home:/".
                a.insert(a.end(), {"--paths", "home:" + tmpl.substr(0, root ? sep + 1 : sep), "--output",
                                   tmpl.substr(sep + 1)});
            }
        } else if (key == "progress_hooks") {
            // The hooks themselves stay in this process; yt-dlp prints each
            // progress dict as one JSON line that the runner hands to them.
            if (!want<std::vector<ProgressHook>>(key, v).empty())
                a.insert(a.end(), {"--progress", "--newline", "--progress-template",
                                   std::string("download:") + PROGRESS_MARKER + "%(progress)j"});
        } else if (key == "cookiesfrombrowser") {
            const auto& spec = want<std::vector<std::string>>(key, v);
            // The size is tested first, so spec[0] is read only when it exists.
            if (spec.size() != 1 || spec[0].empty()) bad(key, "expects exactly one browser key");
            a.insert(a.end(), {"--cookies-from-browser", spec[0]});
        } else if (key == "cookiefile") {
            a.insert(a.end(), {"--cookies", want<std::string>(key, v)});
        } else if (key == "ffmpeg_location") {
            a.insert(a.end(), {"--ffmpeg-location", want<std::string>(key, v)});
        } else if (key == "format") {
            a.insert(a.end(), {"--format", want<std::string>(key, v)});
        } else if (key == "postprocessors") {
            // An empty list adds nothing; each entry adds its own full set of audio flags.
            for (const auto& pp : want<std::vector<PostProcessor>>(key, v)) {
                if (pp.key != "FFmpegExtractAudio") bad(key, "unknown post-processor");
                a.insert(a.end(), {"--extract-audio", "--audio-format", pp.preferredcodec,
                                   "--audio-quality", pp.preferredquality});
            }
        } else if (key == "merge_output_format") {
            a.insert(a.end(), {"--merge-output-format", want<std::string>(key, v)});
        } else if (key == "playlist_items") {
            a.insert(a.end(), {"--playlist-items", want<std::string>(key, v)});
        } else if (key == "trim_file_name") {
            a.insert(a.end(), {"--trim-filenames", std::to_string(want<int>(key, v))});
        } else {
            // Throwing here makes a misspelt key show up at once instead of being dropped without
            // a word.
            bad(key, "unknown key");
        }
    }
    return a;
}

std::vector<std::string> probe_args(const EngineOptions& opts, const std::string& url) {
    auto a = common_prefix();
    auto o = option_args(opts);
    a.insert(a.end(), o.begin(), o.end());
    // --dump-single-json has to stand before "--"; behind it, it would be taken for a link.
    a.insert(a.end(), {"--dump-single-json", "--", url});
    return a;
}

std::vector<std::string> download_args(const EngineOptions& opts, const std::string& url) {
    auto a = common_prefix();
    auto o = option_args(opts);
    a.insert(a.end(), o.begin(), o.end());
    // The link goes last, behind every option, and is passed on even when it is empty.
    a.insert(a.end(), {"--", url});
    return a;
}

}  // namespace vt
