#include "jobs/engine_options.h"

#include <system_error>

#include "jobs/run/file_name.h"
#include "jobs/tables.h"
#include "base/utf8.h"

static_assert(vt::FILE_TITLE_BYTES == 150, "FILE_NAME_TEMPLATE spells the byte limit out");

namespace vt {

namespace fs = std::filesystem;

// A label without a browser key gives nullopt, which lets apply_cookie_rule fall through to the
// cookie file.
BrowserCookies cookies_from_browser_label(const std::string& label) {
    if (auto key = browser_key_for(label)) return std::vector<std::string>{*key};
    return std::nullopt;
}

// The browser wins: once one is set, the cookie file is not even looked at.
void apply_cookie_rule(EngineOptions& o, const BrowserCookies& browser_cookies, const std::string& cookie_file) {
    if (browser_cookies) {
        o.set(opt::CookiesFromBrowser{browser_cookies->empty() ? std::string() : browser_cookies->front()});
        return;
    }
    if (cookie_file.empty()) return;
    std::error_code ec;
    // The error_code overload returns false instead of throwing, so a missing or unreadable path
    // just leaves the option out.
    if (fs::is_regular_file(u8path_of(cookie_file), ec)) o.set(opt::CookieFile{cookie_file});
}

void apply_ffmpeg_rule(EngineOptions& o, const FfmpegPlace& ffmpeg) {
    std::error_code ec;
    // Any kind of entry counts, a dangling link too.
    if (fs::exists(fs::symlink_status(ffmpeg.flag, ec))) o.set(opt::FfmpegLocation{u8string_of(ffmpeg.dir)});
}

EngineOptions build_engine_opts_base(const BrowserCookies& browser_cookies, const std::string& cookie_file,
                                     const FfmpegPlace& ffmpeg) {
    EngineOptions o;
    o.set(opt::Quiet{});
    o.set(opt::NoWarnings{});
    o.set(opt::NoPlaylist{false});
    apply_cookie_rule(o, browser_cookies, cookie_file);
    apply_ffmpeg_rule(o, ffmpeg);
    return o;
}

std::string format_selector(const std::string& quality_label) {
    if (auto h = height_for(quality_label)) {
        std::string hs = std::to_string(*h);
        // "<=?": a format of unknown height stays eligible; only a known
        // height above the cap is excluded.
        return "bestvideo[height<=?" + hs + "]+bestaudio/best[height<=?" + hs + "]";
    }
    // A label without a height means no cap.
    return "bestvideo+bestaudio/best";
}

std::string output_template(const fs::path& output_dir) {
    return u8string_of(output_dir / FILE_NAME_TEMPLATE);
}

// A prefix test, case-sensitive: "mp3 (audio)" matches, "MP3" does not.
bool is_audio_format(const std::string& format_label) { return format_label.rfind("mp3", 0) == 0; }

EngineOptions build_item_opts(const RunChoices& c, std::optional<int> playlist_item, const FfmpegPlace& ffmpeg) {
    EngineOptions o;
    o.set(opt::Quiet{});
    o.set(opt::NoWarnings{});
    o.set(opt::OutputTemplate{output_template(c.output_dir)});
    o.set(opt::ProgressReports{});
    apply_cookie_rule(o, c.browser_cookies, c.cookie_file);
    apply_ffmpeg_rule(o, ffmpeg);
    if (is_audio_format(c.format_label)) {
        o.set(opt::Format{"bestaudio/best"});
        o.set(opt::ExtractAudio{"mp3", "192"});
    } else {
        o.set(opt::Format{format_selector(c.quality_label)});
        o.set(opt::MergeOutputFormat{"mp4"});
    }
    o.set(opt::ConcurrentFragments{CONCURRENT_FRAGMENTS});
    o.set(opt::TrimFileName{FILE_TITLE_CHARS});
    // Every engine alike: a file is dated when it arrived, so that the
    // newest downloads sort last in the target folder.
    o.set(opt::NoMtime{});
    // The file carries what the list showed of it, its page and its picture.
    o.set(opt::TitleAsListed{});
    o.set(opt::EmbedMetadata{});
    o.set(opt::MetadataStopsAtDamage{});
    o.set(opt::EmbedChapters{});
    o.set(opt::EmbedThumbnail{});
    // A cover that fails never fails its video.
    o.set(opt::PostProcessingErrorsGoOn{});
    if (playlist_item) o.set(opt::PlaylistItems{*playlist_item});
    return o;
}

}  // namespace vt
