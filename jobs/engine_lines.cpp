#include "jobs/engine_lines.h"

#include "jobs/engine_setup/engine_fetch.h"

#include <cctype>

#include "base/text.h"
#include "jobs/links.h"

namespace vt {

namespace {

std::string without(std::string text, const std::string& part) {
    if (part.empty()) return text;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
    return text;
}

// X's bare reason for an unavailable post, as the engine passes it on:
// twitter.py 2026.08.19, `raise ExtractorError(reason or 'Requested tweet is
// unavailable', expected=True)`, so "ERROR: [twitter] 1234: Suspended". One
// word of letters after the id, nothing else.
std::string bare_x_reason(const std::string& line) {
    const size_t close = line.find("] ");
    if (close == std::string::npos) return {};
    const size_t colon = line.find(": ", close + 2);
    if (colon == std::string::npos) return {};
    std::string reason = line.substr(colon + 2);
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '\r')) reason.pop_back();
    if (reason.size() < 3 || reason.size() > 40 || !std::isupper(static_cast<unsigned char>(reason[0]))) return {};
    for (char c : reason)
        if (!std::isalpha(static_cast<unsigned char>(c))) return {};
    return reason;
}

using When = LineRow::When;

}  // namespace

KindTraits kind_traits(LineKind kind) {
    using K = LineKind;
    using N = NewerEngine;
    const auto step = [](Step s, Key k = Key::Link) { return NextStep{s, k}; };
    switch (kind) {
        case K::chromium_cookies_kept: return {false, N::no, step(Step::choose_firefox_or_file, Key::Browser), false};
        case K::cookie_db_locked: return {true, N::no, step(Step::close_browser), false};
        case K::cookie_db_missing: return {false, N::no, step(Step::choose_other_browser, Key::Browser), false};
        case K::cookie_file_invalid: return {false, N::no, step(Step::choose_other_cookie_file, Key::CookieFile), false};
        case K::keyring_unreadable: return {false, N::no, step(Step::install_keyring, Key::Browser), true};
        case K::drm: return {false, N::no, step(Step::none), false};
        case K::cookies_rejected: return {false, N::no, step(Step::log_in_again, Key::Browser), false};
        case K::vimeo_location_login: return {false, N::no, step(Step::log_in, Key::Browser), false};
        case K::x_sensitive: return {false, N::no, step(Step::log_in, Key::Browser), false};
        case K::x_protected: return {false, N::no, step(Step::log_in, Key::Browser), false};
        case K::vimeo_password: return {false, N::no, step(Step::enter_password), false};
        case K::vimeo_wrong_password: return {false, N::no, step(Step::enter_password), false};
        case K::vimeo_login_always: return {false, N::no, step(Step::log_in, Key::Browser), false};
        case K::vimeo_tls_block: return {false, N::no, step(Step::renew_engine, Key::Update), false};
        case K::vimeo_address_blocked: return {true, N::no, step(Step::other_network), false};
        case K::vimeo_embed_only: return {false, N::no, step(Step::paste_embedding_page, Key::Link), false};
        case K::rate_limited: return {true, N::no, step(Step::wait_and_try_again, Key::Download), false};
        case K::x_no_video: return {false, N::no, step(Step::paste_post_link, Key::Link), false};
        case K::x_unavailable: return {false, N::no, step(Step::none), false};
        case K::facebook_unavailable: return {false, N::no, step(Step::log_in, Key::Browser), false};
        case K::geo_restricted: return {false, N::no, step(Step::none), false};
        case K::not_found: return {false, N::no, step(Step::check_link), false};
        case K::server_error: return {true, N::no, step(Step::try_again_later), false};
        case K::login_wall: return {false, N::no, step(Step::log_in, Key::Browser), false};
        case K::profile_page: return {false, N::no, step(Step::paste_post_link, Key::Link), false};
        case K::facebook_unparsed: return {false, N::yes, step(Step::log_in, Key::Browser), false};
        case K::not_a_link: return {false, N::no, step(Step::check_link, Key::Link), false};
        case K::unsupported_link: return {false, N::yes, step(Step::paste_post_link, Key::Link), false};
        case K::format_unavailable: return {false, N::no, step(Step::choose_other_quality, Key::Quality), false};
        case K::no_connection: return {true, N::no, step(Step::check_connection), false};
        case K::transfer_broken: return {true, N::no, step(Step::try_again_later, Key::Download), false};
        case K::disk_full: return {false, N::no, step(Step::make_space_or_other_folder, Key::TargetFolder), false};
        case K::folder_missing: return {false, N::no, step(Step::choose_other_folder, Key::TargetFolder), false};
        case K::write_denied: return {false, N::no, step(Step::choose_other_folder, Key::TargetFolder), false};
        case K::ffmpeg_failed: return {false, N::no, step(Step::place_ffmpeg), false};
        case K::link_gone: return {false, N::no, step(Step::check_link), false};
        case K::site_not_understood: return {false, N::yes, step(Step::none), false};
        case K::unknown: return {true, N::if_bug_report_asked, step(Step::none), false};
    }
    return {true, N::no, {}, false};
}

// In this order; the first row whose words occur in the line wins. Each row
// holds the engine lines it is for, with the release that prints each
// (2023.03.04 is Debian 12's, 2025.04.30 its backport, 2026.08.19 the
// engine's own release of today); a line that all of them print names the
// newest.
const std::vector<LineRow>& engine_line_rows() {
    using K = LineKind;
    static const std::vector<LineRow> rows = {
        // cookies.py, Windows (Chrome 127+ app-bound encryption; closing the
        // browser no longer helps, users report on the browser's lock).
        {K::chromium_cookies_kept,
         {"failed to decrypt with DPAPI", "app-bound", "could not copy chrome cookie database"},
         nullptr,
         When::always,
         {{"ERROR: Failed to decrypt with DPAPI. See  https://github.com/yt-dlp/yt-dlp/issues/10927  for more info",
           "2026.08.19"},
          {"ERROR: Could not copy Chrome cookie database. See  https://github.com/yt-dlp/yt-dlp/issues/7271  for more "
           "info",
           "2026.08.19"}}},
        // The same lock under 2023.03.04, which has no message of its own:
        // Python's, after its traceback.
        {K::chromium_cookies_kept,
         {"Permission denied"},
         "\\Cookies'",
         When::always,
         {{"PermissionError: [Errno 13] Permission denied: "
           "'C:\\\\Users\\\\nutzer\\\\AppData\\\\Local\\\\Google\\\\Chrome\\\\User Data\\\\Default\\\\Network\\\\Cookies'",
           "2023.03.04"}}},
        // Firefox open on Linux: Python's sqlite3 after its traceback.
        {K::cookie_db_locked, {"database is locked"}, nullptr, When::always,
         {{"sqlite3.OperationalError: database is locked", "2025.04.30"}}},
        // cookies.py: `raise FileNotFoundError(f'could not find {browser_name}
        // cookies database in {search_root}')`.
        {K::cookie_db_missing, {"cookies database"}, nullptr, When::always,
         {{"ERROR: could not find firefox cookies database in /root/.mozilla/firefox", "2026.08.19"},
          {"ERROR: could not find chrome cookies database in \"/root/.config/google-chrome\"", "2026.08.19"}}},
        // Python's http.cookiejar (MozillaCookieJar._really_load): "%r does not
        // look like a Netscape format cookies file"; cookies.py 2026.08.19 for
        // a JSON file: 'Cookies file must be Netscape formatted, not JSON. See  '
        // 'https://github.com/yt-dlp/yt-dlp/wiki/FAQ#how-do-i-pass-cookies-to-yt-dlp'.
        {K::cookie_file_invalid, {"Netscape format cookies", "Netscape formatted"}, nullptr, When::always,
         {{"ERROR: 'x.txt' does not look like a Netscape format cookies file", "2025.04.30"},
          {"ERROR: Cookies file must be Netscape formatted, not JSON. See  "
           "https://github.com/yt-dlp/yt-dlp/wiki/FAQ#how-do-i-pass-cookies-to-yt-dlp",
           "2026.08.19"}}},
        // cookies.py, a Chromium browser on a GNOME or KDE desktop: the engine
        // logs these (`logger.error(...)`), goes on without the browser's
        // encrypted cookies and ends with status 1 after its answer.
        //   dependencies/__init__.py: 'as the `secretstorage` module is not
        //   installed. Please install by running `python3 -m pip install
        //   secretstorage`'
        //   cookies.py: logger.error('kwallet-query command not found. KWallet
        //   and kwallet-query must be installed to read from KWallet.
        //   kwallet-query should be' 'included in the kwallet package for your
        //   distribution')
        {K::keyring_unreadable,
         {"secretstorage not available", "kwallet-query command not found", "kwallet-query failed",
          "failed to read from keyring"},
         nullptr,
         When::always,
         {{"ERROR: secretstorage not available as the `secretstorage` module is not installed. Please install by "
           "running `python3 -m pip install secretstorage`",
           "2026.08.19"},
          {"ERROR: kwallet-query command not found. KWallet and kwallet-query must be installed to read from KWallet. "
           "kwallet-query should beincluded in the kwallet package for your distribution",
           "2026.08.19"},
          {"ERROR: failed to read from keyring", "2026.08.19"}}},
        // common.py / YoutubeDL.py, and downloader/hls.py.
        {K::drm, {"DRM protected"}, nullptr, When::always,
         {{"ERROR: [vimeo] 1234: This video is DRM protected", "2026.08.19"},
          {"ERROR: This format is DRM protected; Try selecting another format with --format or add --check-formats "
           "to automatically fallback to the next best format",
           "2026.08.19"},
          {"ERROR: This video is DRM protected; Try selecting another format with --format or add --check-formats to "
           "automatically fallback to the next best format",
           "2023.03.04"}}},
        // twitter.py, stale cookies.
        {K::cookies_rejected, {"Could not authenticate you"}, nullptr, When::always,
         {{"ERROR: [twitter] 1234: Error(s) while querying API: Could not authenticate you; please report this issue "
           "on  https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue template. Confirm you "
           "are on the latest version using  yt-dlp -U",
           "2026.08.19"}}},
        // vimeo.py.
        {K::vimeo_location_login, {"Authentication may be needed due to your location"}, nullptr, When::always,
         {{"ERROR: [vimeo] 1234: Authentication may be needed due to your location. If your IP address is located "
           "in Europe you could try using a VPN/proxy, or else use --cookies, --cookies-from-browser, --username and "
           "--password, --netrc-cmd, or --netrc (vimeo) to provide account credentials. See  "
           "https://github.com/yt-dlp/yt-dlp/wiki/FAQ#how-do-i-pass-cookies-to-yt-dlp  for how to manually pass "
           "cookies",
           "2026.08.19"}}},
        // twitter.py: `self.raise_login_required('NSFW tweet requires
        // authentication')`.
        {K::x_sensitive, {"NSFW tweet requires authentication"}, nullptr, When::always,
         {{"ERROR: [twitter] 1234: NSFW tweet requires authentication. Use --cookies, --cookies-from-browser, "
           "--username and --password, --netrc-cmd, or --netrc (twitter) to provide account credentials. See  "
           "https://github.com/yt-dlp/yt-dlp/wiki/FAQ#how-do-i-pass-cookies-to-yt-dlp  for how to manually pass "
           "cookies",
           "2026.08.19"}}},
        // twitter.py: `self.raise_login_required('You are not authorized to
        // view this protected tweet')`.
        {K::x_protected, {"protected tweet"}, nullptr, When::always,
         {{"ERROR: [twitter] 1234: You are not authorized to view this protected tweet. Use --cookies, "
           "--cookies-from-browser, --username and --password, --netrc-cmd, or --netrc (twitter) to provide account "
           "credentials. See  https://github.com/yt-dlp/yt-dlp/wiki/FAQ#how-do-i-pass-cookies-to-yt-dlp  for how to "
           "manually pass cookies",
           "2026.08.19"}}},
        // vimeo.py.
        {K::vimeo_password, {"protected by a password"}, nullptr, When::always,
         {{"ERROR: [vimeo] 1234: This video is protected by a password, use the --video-password option",
           "2026.08.19"}}},
        // vimeo.py 2025.04.30, 2026.08.19: `raise ExtractorError('Wrong
        // password', expected=True)`; 2023.03.04: the password request's
        // errnote, "Wrong password" before urllib's HTTP error.
        {K::vimeo_wrong_password, {": Wrong password"}, nullptr, When::always,
         {{"ERROR: [vimeo] 1234: Wrong password", "2026.08.19"},
          {"ERROR: [vimeo] 1234: Wrong password: HTTP Error 418: I'm a Teapot (caused by <HTTPError 418: \"I'm a "
           "Teapot\">)",
           "2023.03.04"}}},
        // vimeo.py 2026.08.19, its default client for every video:
        // `self.raise_login_required(f'The {client} client only works when
        // logged-in')`.
        {K::vimeo_login_always, {"client only works when logged-in"}, nullptr, When::always,
         {{"ERROR: [vimeo] 1234: The web client only works when logged-in. Use --cookies, --cookies-from-browser, "
           "--username and --password, --netrc-cmd, or --netrc (vimeo) to provide account credentials. See  "
           "https://github.com/yt-dlp/yt-dlp/wiki/FAQ#how-do-i-pass-cookies-to-yt-dlp  for how to manually pass "
           "cookies",
           "2026.08.19"}}},
        // vimeo.py 2025.04.30, 2026.08.19: 'This request has been blocked due
        // to its TLS fingerprint. Install a ' 'required impersonation
        // dependency if possible, or else if you are okay with '
        // f'{self._downloader._format_err("compromising your security/cookies",
        // "light red")}, ' f'try replacing "https:" with "http:" in the input
        // URL. {dcip_msg}.' -- an engine without impersonation.
        {K::vimeo_tls_block, {"blocked due to its TLS fingerprint"}, nullptr, When::always,
         {{"ERROR: [vimeo] 1234: This request has been blocked due to its TLS fingerprint. Install a required "
           "impersonation dependency if possible, or else if you are okay with compromising your security/cookies, "
           "try replacing \"https:\" with \"http:\" in the input URL. If you are using a data center IP or "
           "VPN/proxy, your IP may be blocked.",
           "2026.08.19"}}},
        // vimeo.py: f'Got HTTP Error {status} when using impersonate target
        // "{target}". {dcip_msg}' -- impersonation did not help: the address.
        {K::vimeo_address_blocked, {"when using impersonate target", "your IP may be blocked"}, nullptr, When::always,
         {{"ERROR: [vimeo] 1234: Got HTTP Error 403 when using impersonate target \"chrome\". If you are using a "
           "data center IP or VPN/proxy, your IP may be blocked",
           "2026.08.19"}}},
        // vimeo.py.
        {K::vimeo_embed_only, {"embed-only video"}, nullptr, When::always,
         {{"ERROR: [vimeo] 1234: Cannot download embed-only video without embedding URL. Please call yt-dlp with the "
           "URL of the page that embeds this video.",
           "2026.08.19"}}},
        // common.py, any site; Vimeo's logged-in API says it to a user who
        // sends cookies already.
        {K::rate_limited, {"HTTP Error 429", "Too Many Requests"}, nullptr, When::always,
         {{"ERROR: [twitter] 1234: Unable to download JSON metadata: HTTP Error 429: Too Many Requests (caused by "
           "<HTTPError 429: 'Too Many Requests'>)",
           "2023.03.04"},
          {"ERROR: [vimeo] 1234: Unable to download web API JSON: HTTP Error 429: Too Many Requests", "2026.08.19"}}},
        // twitter.py: `self.raise_no_formats('No video could be found in this
        // tweet', expected=True)`.
        {K::x_no_video, {"No video could be found in this tweet"}, nullptr, When::always,
         {{"ERROR: [twitter] 1234: No video could be found in this tweet", "2026.08.19"}}},
        // twitter.py: `raise ExtractorError(f'Twitter API says: {cause or
        // "Unknown error"}', expected=True)` for a tombstone, and
        // `raise ExtractorError(reason or 'Requested tweet is unavailable',
        // expected=True)` (the bare reason: the next row).
        {K::x_unavailable, {"Requested tweet is unavailable", "Twitter API says"}, nullptr, When::always,
         {{"ERROR: [twitter] 1234: Requested tweet is unavailable", "2026.08.19"},
          {"ERROR: [twitter] 1234: Twitter API says: Unknown error", "2023.03.04"}}},
        {K::x_unavailable, {}, nullptr, When::x_line, {{"ERROR: [twitter] 1234: Suspended", "2026.08.19"}}},
        // facebook.py: f'The video is not available, Facebook said:
        // "{m_msg.group(1)}"'.
        {K::facebook_unavailable, {"Facebook said"}, nullptr, When::always,
         {{"ERROR: [facebook] 1234: The video is not available, Facebook said: \"This content isn't available right "
           "now\"",
           "2026.08.19"}}},
        // common.py, every site: raise_geo_restricted(msg='This video is not
        // available from your location due to geo restriction'); YoutubeDL.py
        // adds the line "You might want to use a VPN or a proxy server (with
        // --proxy) to workaround." below it.
        {K::geo_restricted, {"due to geo restriction", "not available in your country"}, nullptr, When::always,
         {{"ERROR: [twitter:broadcast] 1ynKOZVKWbzGR: This video is not available from your location due to geo "
           "restriction",
           "2026.08.19"}}},
        {K::not_found, {"HTTP Error 404"}, nullptr, When::always,
         {{"ERROR: [vimeo] 1234: Unable to download webpage: HTTP Error 404: Not Found (caused by <HTTPError 404: "
           "'Not Found'>)",
           "2023.03.04"}}},
        {K::server_error, {"HTTP Error 5"}, nullptr, When::always,
         {{"ERROR: [facebook] 1234: Unable to download webpage: HTTP Error 503: Service Unavailable (caused by "
           "<HTTPError 503: 'Service Unavailable'>)",
           "2023.03.04"}}},
        // The login walls, common.py raise_login_required(msg='This video is
        // only available for registered users'): facebook.py after Facebook's
        // log-in page, vimeo.py.
        {K::login_wall,
         {"HTTP Error 401", "HTTP Error 403", "login", "logged-in", "logged in", "private", "registered users",
          "age-restricted", "authentication", "cookies"},
         nullptr,
         When::always,
         {{"ERROR: [vimeo] 1234: This video is only available for registered users. Use --cookies-from-browser or "
           "--cookies for the authentication. See  "
           "https://github.com/yt-dlp/yt-dlp/wiki/FAQ#how-do-i-pass-cookies-to-yt-dlp  for how to manually pass "
           "cookies",
           "2023.03.04"},
          {"ERROR: [facebook] 1234: This video is only available for registered users. Use --cookies, "
           "--cookies-from-browser, --username and --password, --netrc-cmd, or --netrc (facebook) to provide account "
           "credentials. See  https://github.com/yt-dlp/yt-dlp/wiki/FAQ#how-do-i-pass-cookies-to-yt-dlp  for how to "
           "manually pass cookies",
           "2025.04.30"}}},
        // An account page of X, a profile or page of Facebook. The link's
        // shape decides only once the engine failed, so that an engine that
        // lists them one day is not blocked.
        {K::profile_page, {"Unsupported URL", "Cannot parse data", "Unable to extract", "No video formats found"},
         nullptr, When::profile_link,
         {{"ERROR: Unsupported URL: https://x.com/nasa", "2026.08.19"}}},
        // facebook.py -- the engine's maintainers ask for cookies first.
        {K::facebook_unparsed, {"Cannot parse data"}, nullptr, When::always,
         {{"ERROR: [facebook] 1234: Cannot parse data; please report this issue on  "
           "https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue template. Confirm you are "
           "on the latest version using  yt-dlp -U",
           "2026.08.19"}}},
        // generic.py.
        {K::not_a_link, {"is not a valid URL"}, nullptr, When::always,
         {{"ERROR: [generic] 'x' is not a valid URL. Set --default-search \"ytsearch\" (or run  yt-dlp "
           "\"ytsearch:x\" ) to search YouTube",
           "2025.04.30"},
          {"ERROR: [generic] 'x' is not a valid URL", "2026.08.19"}}},
        {K::unsupported_link, {"Unsupported URL"}, nullptr, When::always,
         {{"ERROR: Unsupported URL: https://example.com/", "2026.08.19"}}},
        {K::format_unavailable, {"Requested format is not available"}, nullptr, When::always,
         {{"ERROR: [vimeo] 1234: Requested format is not available. Use --list-formats for a list of available "
           "formats",
           "2026.08.19"}}},
        // Python's socket errors as the engine passes them on; Windows:
        // "[WinError 10061] ...", "[Errno 11001] getaddrinfo failed".
        {K::no_connection,
         {"timed out", "Name or service not known", "getaddrinfo", "Temporary failure in name resolution",
          "Connection refused", "Connection reset", "Network is unreachable", "No route to host", "WinError 10061",
          "actively refused", "Errno 11001"},
         nullptr,
         When::always,
         {{"ERROR: [vimeo] 1234: Unable to download webpage: <urlopen error [Errno -2] Name or service not known> "
           "(caused by URLError(gaierror(-2, 'Name or service not known')))",
           "2023.03.04"},
          {"ERROR: [twitter] 1234: Unable to download JSON metadata: [Errno 111] Connection refused", "2026.08.19"},
          {"ERROR: [facebook] 1234: Unable to download webpage: [Errno 11001] getaddrinfo failed", "2026.08.19"},
          {"ERROR: [vimeo] 1234: Unable to download webpage: [WinError 10061] No connection could be made because the "
           "target machine actively refused it",
           "2026.08.19"},
          {"ERROR: [facebook] 1234: Unable to download webpage: [Errno 104] Connection reset by peer", "2026.08.19"},
          {"ERROR: [vimeo] 1234: Unable to download webpage: [Errno 113] No route to host", "2026.08.19"}}},
        // downloader/http.py, fragment.py.
        {K::transfer_broken, {"Did not get any data blocks", "bytes, expected", "Giving up after"}, nullptr,
         When::always,
         {{"ERROR: Did not get any data blocks", "2026.08.19"},
          {"ERROR: Downloaded 25108 bytes, expected 62770 bytes. Giving up after 10 retries", "2026.08.19"}}},
        {K::disk_full, {"No space left", "Errno 28"}, nullptr, When::always,
         {{"ERROR: unable to write data: [Errno 28] No space left on device", "2026.08.19"}}},
        // "[Errno 2]", not "Errno 2": "[Errno 21] Is a directory" is another thing.
        {K::folder_missing, {"[Errno 2]", "Not a directory", "unable to create directory"}, nullptr, When::always,
         {{"ERROR: unable to open for writing: [Errno 2] No such file or directory: 'x/Titel.mp4.part'",
           "2026.08.19"}}},
        {K::write_denied, {"Permission denied", "[Errno 13]"}, nullptr, When::always,
         {{"ERROR: unable to open for writing: [Errno 13] Permission denied: 'Titel.mp4.part'", "2026.08.19"}}},
        {K::ffmpeg_failed, {"ffmpeg", "ffprobe", "Postprocessing"}, nullptr, When::always,
         // postprocessor/ffmpeg.py: raise PostProcessingError('ffprobe and
         // ffmpeg not found. Please install or provide the path using
         // --ffmpeg-location'); YoutubeDL.py prefixes "Postprocessing: ".
         {{"ERROR: Postprocessing: ffprobe and ffmpeg not found. Please install or provide the path using "
           "--ffmpeg-location",
           "2026.08.19"},
          {"ERROR: Postprocessing: Conversion failed!", "2026.08.19"}}},
        // The site says the link is gone or wrong; "HTTP Error 400: Bad
        // Request" is the engine's, not the link's.
        {K::link_gone, {"HTTP Error 410", "Invalid URL", "redirect URL"}, nullptr, When::always,
         {{"ERROR: [facebook] 1234: Unable to download webpage: HTTP Error 410: Gone (caused by <HTTPError 410: "
           "'Gone'>)",
           "2023.03.04"}}},
        // The engine no longer understands the site (an update often cures
        // it): "ERROR: [vimeo] 1234: Unable to extract info section; ...".
        {K::site_not_understood, {"Unable to extract", "No video formats found", "HTTP Error 400"}, nullptr,
         When::always,
         {{"ERROR: [vimeo] 1234: Unable to extract info section; please report this issue on  "
           "https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue template. Confirm you are "
           "on the latest version using  yt-dlp -U",
           "2026.08.19"},
          {"ERROR: [facebook] 1234: No video formats found!; please report this issue on  "
           "https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue template. Confirm you are "
           "on the latest version using  yt-dlp -U",
           "2026.08.19"}}},
    };
    return rows;
}

Site site_of(const std::string& line, const std::string& link) {
    // The extractor's name leads the engine's text: "ERROR: [twitter] 1: ",
    // "ERROR: [twitter:broadcast] ...", "ERROR: [facebook:reel] ...",
    // "ERROR: [vimeo:user] ...".
    const std::string text = lower(line);
    if (const size_t open = text.find('['); open != std::string::npos && open < 16) {
        const std::string name = text.substr(open + 1, text.find_first_of(":]", open) - open - 1);
        if (name == "twitter" || name == "x") return Site::x;
        if (name == "facebook") return Site::facebook;
        if (name == "vimeo") return Site::vimeo;
    }
    return site_of_link(link);
}

namespace {

bool row_fits(const LineRow& row, const std::string& text_lower) {
    bool found = false;
    for (const char* word : row.any) found = found || text_lower.find(lower(word)) != std::string::npos;
    return found && (!row.also || text_lower.find(lower(row.also)) != std::string::npos);
}

}  // namespace

EngineLine classify_engine_line(const std::string& line, const LineContext& context) {
    EngineLine out;
    out.site = site_of(line, context.link);
    out.cookies_given = context.cookies_given;
    // The link is taken out first, so that a word in it cannot decide.
    const std::string text = lower(without(line, context.link));
    out.bug_report_asked = text.find("confirm you are on the latest version") != std::string::npos;
    for (const LineRow& row : engine_line_rows()) {
        if (row.when == When::x_line) {
            if (out.site != Site::x) continue;
            out.bare_reason = bare_x_reason(without(line, context.link));
            if (out.bare_reason.empty()) continue;
        } else if (!row_fits(row, text)) {
            continue;
        }
        if (row.when == When::profile_link && !is_profile_link(context.link)) continue;
        out.kind = row.kind;
        break;
    }
    const KindTraits traits = kind_traits(out.kind);
    out.retry_helps = traits.retry_helps;
    out.next = traits.next;
    // The standalone builds Alt+M fetches bring the impersonation (Windows
    // 64-bit and ARM64, Linux x86_64 and ARM64); where the release has none
    // that does (32-bit Windows, other machines), renewing cannot help.
    if (out.kind == LineKind::vimeo_tls_block &&
        !context.renewal_passes_walls.value_or(fetched_engine_passes_walls()))
        out.next = {};
    // The user who sends cookies already is not told to send them.
    const bool newer = traits.newer_engine == NewerEngine::yes ||
                       (traits.newer_engine == NewerEngine::if_bug_report_asked && out.bug_report_asked);
    // A page the engine does not list is no matter of its age.
    out.newer_engine_may_help = context.engine_outdated && newer && !is_profile_link(context.link);
    out.stays_checked = out.retry_helps || out.next.step != Step::none || out.newer_engine_may_help;
    return out;
}

}  // namespace vt
