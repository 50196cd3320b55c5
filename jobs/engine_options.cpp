#include "jobs/engine_options.h"

#include <system_error>

#include "app/tables.h"
#include "app/utf8.h"

static_assert(vt::FILE_TITLE_BYTES == 150, "FILE_NAME_TEMPLATE spells the byte limit out");

namespace vt {

namespace fs = std::filesystem;

BrowserCookies cookies_from_browser_label(const std::string& label) {
    if (auto key = browser_key_for(label)) return std::vector<std::string>{*key};
    return std::nullopt;
}

void apply_cookie_rule(EngineOptions& o, const BrowserCookies& browser_cookies, const std::string& cookie_file) {
    if (browser_cookies) {
        o.set("cookiesfrombrowser", *browser_cookies);
        return;
    }
    if (cookie_file.empty()) return;
    std::error_code ec;
    if (fs::is_regular_file(u8path_of(cookie_file), ec)) o.set("cookiefile", cookie_file);
}

void apply_ffmpeg_rule(EngineOptions& o, const FfmpegPlace& ffmpeg) {
    std::error_code ec;
    // Any kind of entry counts, a dangling link too.
    if (fs::exists(fs::symlink_status(ffmpeg.flag, ec))) o.set("ffmpeg_location", u8string_of(ffmpeg.dir));
}

EngineOptions build_engine_opts_base(const BrowserCookies& browser_cookies, const std::string& cookie_file,
                                     const FfmpegPlace& ffmpeg) {
    EngineOptions o;
    o.set("quiet", true);
    o.set("no_warnings", true);
    o.set("noplaylist", false);
    apply_cookie_rule(o, browser_cookies, cookie_file);
    apply_ffmpeg_rule(o, ffmpeg);
    return o;
}

std::string format_selector(const std::string& quality_label) {
    if (auto h = height_for(quality_label)) {
        std::string hs = std::to_string(*h);
        return "bestvideo[height<=" + hs + "]+bestaudio/best[height<=" + hs + "]";
    }
    return "bestvideo+bestaudio/best";
}

std::string output_template(const fs::path& output_dir) {
    return u8string_of(output_dir / FILE_NAME_TEMPLATE);
}

bool is_audio_format(const std::string& format_label) { return format_label.rfind("mp3", 0) == 0; }

EngineOptions build_item_opts(const ItemChoice& c, ProgressHook hook, const FfmpegPlace& ffmpeg) {
    EngineOptions o;
    o.set("quiet", true);
    o.set("no_warnings", true);
    o.set("outtmpl", output_template(c.output_dir));
    o.set("progress_hooks", std::vector<ProgressHook>{std::move(hook)});
    apply_cookie_rule(o, c.browser_cookies, c.cookie_file);
    apply_ffmpeg_rule(o, ffmpeg);
    if (is_audio_format(c.format_label)) {
        o.set("format", std::string("bestaudio/best"));
        o.set("postprocessors", std::vector<PostProcessor>{{"FFmpegExtractAudio", "mp3", "192"}});
    } else {
        o.set("format", format_selector(c.quality_label));
        o.set("merge_output_format", std::string("mp4"));
    }
    o.set("trim_file_name", FILE_TITLE_CHARS);
    if (c.playlist_item) o.set("playlist_items", std::to_string(*c.playlist_item));
    return o;
}

}  // namespace vt
