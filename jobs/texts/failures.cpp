#include "jobs/texts/failures.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "base/utf8.h"
#include "jobs/texts/run_texts.h"
#include "jobs/texts/engine_update_texts.h"
#include "jobs/keys.h"
#include "jobs/texts/links.h"

namespace vt {

namespace {

std::string without(std::string text, const std::string& part) {
    if (part.empty()) return text;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
    return text;
}

// `text` without `link`, except where the engine quotes it ("'https://...'
// is not a valid URL"): a quoted link is part of what it says.
std::string without_bare(const std::string& text, const std::string& link) {
    if (link.empty()) return text;
    std::string out;
    size_t from = 0;
    for (size_t at = text.find(link); at != std::string::npos; at = text.find(link, from)) {
        const size_t end = at + link.size();
        const bool quoted = at > 0 && end < text.size() && (text[at - 1] == '\'' || text[at - 1] == '"') &&
                            text[end] == text[at - 1];
        out += text.substr(from, at - from);
        if (quoted) out += link;
        from = end;
    }
    return out + text.substr(from);
}

std::string site_name(Site site) {
    switch (site) {
        case Site::x: return "X";
        case Site::facebook: return "Facebook";
        case Site::vimeo: return "Vimeo";
        case Site::unknown: break;
    }
    return "der Seite";
}

// The way through a login wall: the cookies of a browser in which the user
// is logged in (on Windows only Firefox still gives them), or a cookie file.
std::string login_step(Site site, bool windows) {
    const std::string at = site == Site::unknown ? "bei der Seite" : "bei " + site_name(site);
    if (windows)
        return "Bitte in Firefox " + at + " anmelden und mit " + alt_key(Key::Browser) +
               " Firefox wählen, oder mit " + alt_key(Key::CookieFile) + " eine Cookie-Datei wählen.";
    return "Bitte mit " + alt_key(Key::Browser) + " den Browser wählen, in dem Sie " + at +
           " angemeldet sind, oder mit " + alt_key(Key::CookieFile) + " eine Cookie-Datei.";
}

std::string login_wall(Site site, bool windows) {
    const std::string who = site == Site::unknown ? "Die Seite" : site_name(site);
    return who + " zeigt dieses Video nur angemeldeten Nutzern. " + login_step(site, windows);
}

std::string chromium_cookies() {
    return "Unter Windows geben Chrome, Edge, Brave, Opera und Vivaldi ihre Cookies meist nicht mehr heraus. Bitte "
           "mit " + alt_key(Key::Browser) + " Firefox wählen (dort bei der Seite angemeldet) oder mit " +
           alt_key(Key::CookieFile) + " eine Cookie-Datei (mit einer Browser-Erweiterung exportiert).";
}

std::string profile_page(Site site) {
    if (site == Site::x)
        return "Profilseiten von X kann das Modul nicht auflisten. Bitte den Link eines einzelnen Beitrags mit "
               "Video einfügen (…/status/…).";
    return "Profilseiten von Facebook kann das Modul nicht auflisten. Bitte den Link eines einzelnen Beitrags mit "
           "Video einfügen (…/videos/… oder …/watch/?v=…).";
}

struct Context {
    Site site;
    bool windows;
    const std::string& link;
};

struct FailureClass {
    std::vector<const char*> any;  // one of these words (letter case ignored)
    const char* also;              // must be there too, or nullptr
    std::function<bool(const Context&)> applies;  // or empty
    std::function<std::string(const Context&)> sentence;  // with its next step
};

std::function<std::string(const Context&)> fixed(std::string text) {
    return [text = std::move(text)](const Context&) { return text; };
}

// In this order; the first class whose words occur in the engine's text
// wins. Each class quotes the engine lines it is for, with the engine's
// version (2023.03.04 is Debian 12's release, 2025.04.30 its backport,
// 2026.08.19 the engine's own release of today) or the report it comes from.
const std::vector<FailureClass>& classes() {
    static const std::vector<FailureClass> table = {
        // cookies.py, Windows, 2025.04.30 and 2026.08.19 (Chrome 127+
        // app-bound encryption): "ERROR: Failed to decrypt with DPAPI. See
        // https://github.com/yt-dlp/yt-dlp/issues/10927  for more info"; the
        // browser's lock: "ERROR: Could not copy Chrome cookie database. See
        // https://github.com/yt-dlp/yt-dlp/issues/7271  for more info" (closing
        // the browser no longer helps, users report).
        {{"failed to decrypt with DPAPI", "app-bound", "could not copy chrome cookie database"},
         nullptr,
         {},
         [](const Context&) { return chromium_cookies(); }},
        // The same lock under 2023.03.04, which has no message of its own:
        // Python's, after its traceback, "PermissionError: [Errno 13]
        // Permission denied:
        // 'C:\\Users\\...\\Google\\Chrome\\User Data\\Default\\Network\\Cookies'"
        // (yt-dlp issue 7271).
        {{"Permission denied"}, "\\Cookies'", {}, [](const Context&) { return chromium_cookies(); }},
        // sqlite3.OperationalError: "database is locked" (Firefox open on Linux).
        {{"database is locked"}, nullptr, {}, fixed("Die Cookie-Datenbank des Browsers ist gesperrt. Bitte den Browser "
                                                    "schließen und es erneut versuchen.")},
        // cookies.py, all versions: "could not find firefox cookies database in
        // /root/.mozilla/firefox", "could not find chrome cookies database in
        // \"/root/.config/google-chrome\"".
        {{"cookies database"}, nullptr, {}, [](const Context&) {
             return "Die Cookies des gewählten Browsers wurden nicht gefunden. Bitte mit " + alt_key(Key::Browser) +
                    " einen Browser wählen, der installiert ist und mit dem das Login schon einmal erfolgt ist.";
         }},
        // cookies.py: "'x.txt' does not look like a Netscape format cookies file"
        {{"Netscape format cookies"}, nullptr, {}, [](const Context&) { return cookie_file_not_netscape_text(); }},
        // DRM, common.py / YoutubeDL.py, all versions: "ERROR: [vimeo] 1: This
        // video is DRM protected"; downloader/hls.py 2025.04.30, 2026.08.19:
        // "ERROR: This format is DRM protected; Try selecting another format
        // with --format or add --check-formats to automatically fallback to
        // the next best format"; 2023.03.04: "ERROR: This video is DRM
        // protected; Try selecting another format with --format or ...".
        {{"DRM protected"}, nullptr, {}, fixed("Das Video ist kopiergeschützt (DRM) und kann nicht geladen werden.")},
        // twitter.py 2025.04.30, 2026.08.19 (stale cookies): "ERROR: [twitter]
        // 1234: Error(s) while querying API: Could not authenticate you;
        // please report this issue on  https://github.com/yt-dlp/yt-dlp/issues?q= , ..."
        {{"Could not authenticate you"}, nullptr, {}, [](const Context& c) {
             const std::string site = c.site == Site::unknown ? std::string("Die Seite") : site_name(c.site);
             return site + " hat die Anmeldung mit den übergebenen Cookies abgelehnt; sie sind abgelaufen. Bitte im "
                           "Browser neu anmelden (" + alt_key(Key::Browser) + ") oder die Cookie-Datei neu "
                           "exportieren (" + alt_key(Key::CookieFile) + ").";
         }},
        // vimeo.py 2026.08.19: "ERROR: [vimeo] 1234: Authentication may be
        // needed due to your location. If your IP address is located in
        // Europe you could try using a VPN/proxy, or else use --cookies, ...".
        {{"Authentication may be needed due to your location"}, nullptr, {}, [](const Context& c) {
             return "Vimeo zeigt dieses Video nur einem angemeldeten Konto mit Altersprüfung. Bitte bei Vimeo "
                    "anmelden und das Alter bestätigen, dann " + login_step(Site::vimeo, c.windows).substr(6);
         }},
        // twitter.py 2025.04.30, 2026.08.19: "ERROR: [twitter] 1234: NSFW tweet
        // requires authentication. Use --cookies, --cookies-from-browser, ..."
        {{"NSFW tweet requires authentication"}, nullptr, {}, [](const Context& c) {
             return "X zeigt diesen Beitrag (als heikel markiert) nur angemeldeten Nutzern mit Altersangabe. " +
                    login_step(Site::x, c.windows);
         }},
        // twitter.py 2025.04.30, 2026.08.19: "ERROR: [twitter] 1234: You are
        // not authorized to view this protected tweet. Use --cookies, ..."
        {{"protected tweet"}, nullptr, {}, [](const Context& c) {
             return "Dieser Beitrag auf X ist geschützt und nur für zugelassene Follower sichtbar. Ohne diesen "
                    "Zugang lässt sich nichts tun; wer zugelassen ist: " + login_step(Site::x, c.windows);
         }},
        // vimeo.py, all versions: "ERROR: [vimeo] 1234: This video is
        // protected by a password, use the --video-password option" (the
        // window asks for it; this is the row of a password not given).
        {{"protected by a password"}, nullptr, {}, [](const Context&) {
             return "Dieses Video ist durch ein Passwort geschützt und lässt sich nur mit seinem Passwort laden. "
                    "Bitte mit " + alt_key(Key::Weiter) + " (Analyse) oder " + alt_key(Key::Download) +
                    " (Download) erneut versuchen und das Passwort eingeben.";
         }},
        // vimeo.py 2025.04.30, 2026.08.19: "ERROR: [vimeo] 1234: Wrong
        // password"; 2023.03.04: "ERROR: [vimeo] 1234: Wrong password: HTTP
        // Error 418: ..." (the errnote of the password's request).
        {{": Wrong password"}, nullptr, {}, [](const Context&) {
             return "Das Passwort für dieses Video ist falsch. Bitte mit " + alt_key(Key::Weiter) + " (Analyse) oder " +
                    alt_key(Key::Download) + " (Download) erneut versuchen und das richtige Passwort eingeben.";
         }},
        // vimeo.py 2025.04.30, 2026.08.19: "ERROR: [vimeo] 1234: This request
        // has been blocked due to its TLS fingerprint. Install a required
        // impersonation dependency if possible, ..."
        {{"blocked due to its TLS fingerprint"}, nullptr, {}, fixed(
             "Vimeo hat diesen Abruf als automatisch erkannt und gesperrt. Bitte später oder in einem anderen Netz "
             "erneut versuchen, zum Beispiel ohne VPN.")},
        // vimeo.py 2025.04.30, 2026.08.19: "ERROR: [vimeo] 1234: Got HTTP
        // Error 403 when using impersonate target \"chrome\". If you are using
        // a data center IP or VPN/proxy, your IP may be blocked".
        {{"when using impersonate target", "your IP may be blocked"}, nullptr, {}, fixed(
             "Vimeo lehnt diese Verbindung ab (die Adresse ist gesperrt, oft wegen VPN oder Proxy). Bitte ein "
             "anderes Netz versuchen, zum Beispiel ohne VPN.")},
        // vimeo.py, all versions: "ERROR: [vimeo] 1234: Cannot download
        // embed-only video without embedding URL. Please call yt-dlp with the
        // URL of the page that embeds this video."
        {{"embed-only video"}, nullptr, {}, fixed(
             "Dieses Vimeo-Video darf nur auf der Seite abgespielt werden, in die es eingebettet ist. Bitte den Link "
             "dieser Seite einfügen.")},
        // "ERROR: [twitter] 1234: Unable to download JSON metadata: HTTP Error
        // 429: Too Many Requests (caused by <HTTPError 429: 'Too Many
        // Requests'>)", all versions.
        {{"HTTP Error 429", "Too Many Requests"}, nullptr, {}, [](const Context&) {
             return "Die Seite lässt gerade keine weiteren Abrufe zu (HTTP 429, zu viele Anfragen). Bitte einige "
                    "Minuten warten und es dann erneut versuchen; mit Cookies (" + alt_key(Key::Browser) + " oder " +
                    alt_key(Key::CookieFile) + ") klappt es oft.";
         }},
        // twitter.py, all versions: "ERROR: [twitter] 1234: No video could be
        // found in this tweet".
        {{"No video could be found in this tweet"}, nullptr, {}, fixed(
             "Dieser Beitrag auf X enthält kein Video. Bitte den Link eines Beitrags mit Video einfügen.")},
        // twitter.py 2025.04.30, 2026.08.19: "ERROR: [twitter] 1234: Requested
        // tweet is unavailable", "ERROR: [twitter] 1234: Twitter API says:
        // Suspended" (2023.03.04: "Twitter API says: Unknown error").
        {{"Requested tweet is unavailable", "Twitter API says"}, nullptr, {}, fixed(
             "X liefert diesen Beitrag nicht aus: Er wurde gelöscht, das Konto ist gesperrt oder der Beitrag ist "
             "geschützt. Ohne Zugriff auf den Beitrag lässt sich nichts tun.")},
        {{"HTTP Error 404"}, nullptr, {}, fixed("Die Seite oder das Video wurde nicht gefunden (HTTP 404). Bitte den "
                                                "Link im Browser prüfen.")},
        {{"HTTP Error 5"}, nullptr, {}, fixed("Der Server meldet einen Fehler (HTTP 5xx). Bitte später erneut "
                                              "versuchen.")},
        // The login walls, all versions: "ERROR: [vimeo] 1234: This video is
        // only available for registered users. Use --cookies-from-browser or
        // --cookies for the authentication. See  https://github.com/..."
        // (2023.03.04), "... Use --cookies, --cookies-from-browser, --username
        // and --password, --netrc-cmd, or --netrc (vimeo) to provide account
        // credentials. See ..." (2025.04.30); vimeo.py 2026.08.19: "ERROR:
        // [vimeo] 1234: The web client only works when logged-in. Use
        // --cookies, ..."; facebook.py: the same "registered users" text
        // after Facebook's log-in page.
        {{"HTTP Error 401", "HTTP Error 403", "login", "logged-in", "logged in", "private", "registered users",
          "age-restricted", "authentication", "cookies"},
         nullptr,
         {},
         [](const Context& c) { return login_wall(c.site, c.windows); }},
        // An account page of X, a profile or page of Facebook: "ERROR:
        // Unsupported URL: https://x.com/nasa" (all versions), "ERROR:
        // [facebook] nasa: Cannot parse data; please report this issue ..."
        // (2023.03.04 to 2026.08.19). The link's shape decides only once the
        // engine failed, so that an engine that lists them one day is not
        // blocked.
        {{"Unsupported URL", "Cannot parse data", "Unable to extract", "No video formats found"},
         nullptr,
         [](const Context& c) { return is_profile_link(c.link); },
         [](const Context& c) { return profile_page(site_of_link(c.link) == Site::x ? Site::x : Site::facebook); }},
        // facebook.py, all versions: "ERROR: [facebook] 1234: Cannot parse
        // data; please report this issue ..." -- the engine's maintainers ask
        // for cookies first.
        {{"Cannot parse data"}, nullptr, {}, [](const Context& c) {
             return "Facebook hat die Seite nicht so geliefert, dass das Modul das Video findet; meist fehlt die "
                    "Anmeldung. " + login_step(Site::facebook, c.windows);
         }},
        // generic.py 2023.03.04, 2025.04.30: "ERROR: [generic] 'x' is not a
        // valid URL. Set --default-search \"ytsearch\" (or run  yt-dlp
        // \"ytsearch:x\" ) to search YouTube"; 2026.08.19: "ERROR: [generic]
        // 'x' is not a valid URL".
        {{"is not a valid URL"}, nullptr, {}, [](const Context&) { return not_a_link_text(); }},
        {{"Unsupported URL"}, nullptr, {}, fixed(
             "Dieser Link wird nicht unterstützt. Bitte den Link eines einzelnen Videos von Facebook, Twitter/X oder "
             "Vimeo einfügen; Listen lädt das Modul nur von Vimeo (Kanäle, Alben, Gruppen).")},
        {{"Requested format is not available"}, nullptr, {}, [](const Context&) {
             return "Das Video ist in der gewählten Qualität nicht verfügbar. Bitte mit " + alt_key(Key::Quality) +
                    " eine andere Qualität wählen.";
         }},
        // Windows: "[WinError 10061] No connection could be made because the
        // target machine actively refused it", "[Errno 11001] getaddrinfo
        // failed".
        {{"timed out", "Name or service not known", "getaddrinfo", "Temporary failure in name resolution",
          "Connection refused", "Network is unreachable", "WinError 10061", "actively refused", "Errno 11001"},
         nullptr,
         {},
         fixed("Keine Verbindung zum Server. Bitte die Internetverbindung prüfen.")},
        // "ERROR: Did not get any data blocks", "ERROR: Downloaded 25108 bytes,
        // expected 62770 bytes. Giving up after 10 retries"
        {{"Did not get any data blocks", "bytes, expected", "Giving up after"}, nullptr, {}, [](const Context&) {
             return "Die Übertragung brach ab; die Datei ist unvollständig. Bitte den Download später mit " +
                    alt_key(Key::Download) + " erneut starten.";
         }},
        {{"No space left", "Errno 28"}, nullptr, {}, [](const Context&) {
             return "Auf dem Datenträger des Zielordners ist kein Platz mehr. Bitte Platz schaffen oder mit " +
                    alt_key(Key::TargetFolder) + " einen anderen Zielordner wählen.";
         }},
        // "[Errno 2]", not "Errno 2": "[Errno 21] Is a directory" is another thing.
        {{"[Errno 2]", "Not a directory", "unable to create directory"}, nullptr, {}, [](const Context&) {
             return "Der Zielordner ist nicht mehr vorhanden oder kein Ordner. " + target_folder_step();
         }},
        {{"Permission denied", "[Errno 13]"}, nullptr, {}, [](const Context&) {
             return "Das System verweigert das Schreiben in den Zielordner. " + target_folder_step();
         }},
        {{"ffmpeg", "ffprobe", "Postprocessing"}, nullptr, {},
         fixed(std::string("FFmpeg fehlt oder ist fehlgeschlagen. ") + FFMPEG_PLACE_STEP)},
    };
    return table;
}

// Where the engine's advice to developers begins; everything from there on
// goes. Real endings, e.g.:
//   "...: HTTP Error 404: Not Found (caused by <HTTPError 404: 'Not Found'>); please report this issue on
//    https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue template. Confirm you are
//    on the latest version using  yt-dlp -U"
//   "...: This video is only available for registered users. Use --cookies-from-browser or --cookies for the
//    authentication. See  https://github.com/...  for how to manually pass cookies"
const char* const kAdvice[] = {"please report this issue", "confirm you are on the latest version", "use --list-formats",
                               "use --cookies", "see https://github.com/yt-dlp", "see  https://github.com/yt-dlp"};

// Cuts `text` to about `limit` bytes at a word boundary, never inside a
// UTF-8 sequence, with "…" when something was cut.
std::string cut(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    size_t space = text.rfind(' ', end);
    if (space != std::string::npos && space > limit / 2) end = space;
    std::string out = text.substr(0, end);
    while (!out.empty() && (out.back() == ' ' || out.back() == ',' || out.back() == ';' || out.back() == ':'))
        out.pop_back();
    return out + "…";
}

// Python's reprs in the engine's text are noise to a listener:
//   "...: HTTP Error 404: Not Found (caused by <HTTPError 404: 'Not Found'>)"
//   "...: <urlopen error [Errno 111] Connection refused> (caused by
//    URLError(ConnectionRefusedError(111, 'Connection refused')))"
// "(caused by ...)" goes with its balanced parentheses, "<NameError ...>"
// goes whole, and "<urlopen error X>" keeps X.
std::string without_reprs(std::string text) {
    for (size_t at = lower(text).find("(caused by "); at != std::string::npos; at = lower(text).find("(caused by ")) {
        size_t end = at;
        int depth = 0;
        for (; end < text.size(); ++end) {
            if (text[end] == '(') ++depth;
            if (text[end] == ')' && --depth == 0) break;
        }
        text.erase(at, end < text.size() ? end - at + 1 : std::string::npos);
    }
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at)) {
        const size_t close = text.find('>', at);
        if (close == std::string::npos) break;
        size_t name_end = at + 1;
        while (name_end < close && (std::isalnum(static_cast<unsigned char>(text[name_end])) || text[name_end] == '_' ||
                                    text[name_end] == '.'))
            ++name_end;
        const std::string name = text.substr(at + 1, name_end - at - 1);
        const std::string inner = text.substr(at + 1, close - at - 1);
        if (inner.rfind("urlopen error ", 0) == 0) {
            text.replace(at, close - at + 1, inner.substr(14));
        } else if (name.size() > 5 && (name.ends_with("Error") || name.ends_with("Exception"))) {
            text.erase(at, close - at + 1);
        } else {
            ++at;
        }
    }
    return text;
}

std::string with_period(std::string text) {
    if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?' &&
        !text.ends_with("\xe2\x80\xa6"))
        text += '.';
    return text;
}

}  // namespace

std::string target_folder_step() {
    return "Bitte mit " + alt_key(Key::TargetFolder) + " einen anderen Zielordner wählen.";
}

Site site_of(const std::string& raw, const std::string& link) {
    // The extractor's name leads the engine's text: "ERROR: [twitter] 1: ",
    // "ERROR: [twitter:broadcast] ...", "ERROR: [facebook:reel] ...",
    // "ERROR: [vimeo:user] ...".
    const std::string text = lower(raw);
    if (const size_t open = text.find('['); open != std::string::npos && open < 16) {
        const std::string name = text.substr(open + 1, text.find_first_of(":]", open) - open - 1);
        if (name == "twitter" || name == "x") return Site::x;
        if (name == "facebook") return Site::facebook;
        if (name == "vimeo") return Site::vimeo;
    }
    return site_of_link(link);
}

std::string failure_sentence(const std::string& raw, const std::string& link, bool windows) {
    const std::string text = lower(without(raw, link));
    const Context context{site_of(raw, link), windows, link};
    for (const FailureClass& c : classes()) {
        bool found = false;
        for (const char* word : c.any) found = found || text.find(lower(word)) != std::string::npos;
        if (found && (!c.also || text.find(lower(c.also)) != std::string::npos) && (!c.applies || c.applies(context)))
            return c.sentence(context);
    }
    return {};
}

std::string clean_engine_text(const std::string& raw, const std::string& link) {
    std::string text = sanitize_utf8(without_bare(raw, link));
    if (text.rfind("ERROR:", 0) == 0) text.erase(0, 6);
    const std::string low = lower(text);
    size_t advice = std::string::npos;
    for (const char* a : kAdvice) advice = std::min(advice, low.find(a));
    if (advice != std::string::npos) text.erase(advice);
    text = without_reprs(std::move(text));
    // Control and direction characters go, as in a title: the engine's text
    // may quote one.
    const std::string out = clean_title(text);
    const char* trailing = " ;,:";
    size_t b = out.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    size_t e = out.find_last_not_of(trailing);
    return e == std::string::npos || e < b ? std::string() : out.substr(b, e - b + 1);
}

std::string explain_failure(const std::string& raw, const std::string& link, bool windows) {
    const std::string sentence = failure_sentence(raw, link, windows);
    if (!sentence.empty()) return sentence;
    std::string cleaned = clean_engine_text(raw, link);
    if (cleaned.empty()) cleaned = "(kein Text)";
    std::string text = ENGINE_TEXT_LEAD + with_period(cut(cleaned, 160));
    // The site said the link is gone or wrong: "HTTP Error 410: Gone",
    // "HTTP Error 400: Bad Request" is the engine's, not the link's.
    if (contains_any(lower(without(raw, link)), {"HTTP Error 410", "Invalid URL", "redirect URL"}))
        text += " Bitte den Link im Browser prüfen.";
    return text;
}

FailureText engine_line_failure(const std::string& raw, const std::string& link, bool engine_outdated,
                                bool windows) {
    // A page the engine does not list is no matter of its age.
    const bool profile = is_profile_link(link);
    FailureText f{with_engine_age_hint(explain_failure(raw, link, windows), raw, engine_outdated && !profile)};
    f.retry = !contains_any(lower(raw), {"DRM protected"});
    return f;
}

std::string browser_choice_text(const std::string& browser_label, bool windows) {
    if (!windows) return {};
    for (const char* chromium : {"Chrome", "Edge", "Brave", "Opera", "Vivaldi"})
        if (browser_label == chromium) return chromium_cookies();
    return {};
}

std::string system_reason(const std::error_code& ec) {
    using std::errc;
    const auto is = [&ec](std::initializer_list<errc> kinds, std::initializer_list<int> windows_codes) {
        for (errc k : kinds)
            if (ec == k) return true;
#ifdef _WIN32
        // Not every runtime maps Windows' own codes to the portable ones.
        if (ec.category() == std::system_category())
            for (int code : windows_codes)
                if (ec.value() == code) return true;
#else
        (void)windows_codes;
#endif
        return false;
    };
    if (!ec) return {};
    // Windows: ERROR_ACCESS_DENIED 5, ERROR_FILE_NOT_FOUND 2, ERROR_PATH_NOT_FOUND 3, ERROR_HANDLE_DISK_FULL 39,
    // ERROR_DISK_FULL 112, ERROR_FILENAME_EXCED_RANGE 206, ERROR_SHARING_VIOLATION 32, ERROR_LOCK_VIOLATION 33,
    // ERROR_WRITE_PROTECT 19, ERROR_DIRECTORY 267, ERROR_FILE_EXISTS 80, ERROR_ALREADY_EXISTS 183.
    if (is({errc::permission_denied, errc::operation_not_permitted}, {5}))
        return "Das System verweigert den Zugriff.";
    if (is({errc::no_such_file_or_directory}, {2, 3})) return "Der Ordner oder die Datei ist nicht vorhanden.";
    if (is({errc::no_space_on_device, errc::file_too_large}, {39, 112})) return "Auf dem Datenträger ist kein Platz mehr.";
    if (is({errc::filename_too_long}, {206})) return "Der Name oder Pfad ist zu lang.";
    if (is({errc::device_or_resource_busy, errc::text_file_busy}, {32, 33}))
        return "Die Datei wird gerade von einem anderen Programm benutzt.";
    if (is({errc::read_only_file_system}, {19})) return "Der Datenträger ist schreibgeschützt.";
    if (is({errc::not_a_directory}, {267})) return "Ein Teil des Pfades ist eine Datei, kein Ordner.";
    if (is({errc::file_exists}, {80, 183})) return "Dort liegt schon eine Datei dieses Namens.";
    // ERROR_BAD_EXE_FORMAT 193
    if (is({errc::executable_format_error}, {193})) return "Die Datei ist kein Programm, das dieses System starten kann.";
    return {};
}

std::string with_system_reason(const std::string& sentence, const std::error_code& ec) {
    if (!ec) return sentence;
    const std::string german = system_reason(ec);
    if (!german.empty()) return sentence + " " + german;
    // The system's own text may be English (always on Windows under wine,
    // often elsewhere): its number is what a helper can look up.
    return sentence + " (Systemfehler " + std::to_string(ec.value()) + ")";
}

std::string with_engine_age_hint(const std::string& shown, const std::string& raw, bool engine_outdated) {
    if (!engine_outdated) return shown;
    // Real texts: "ERROR: Unsupported URL: https://x.com/i/status/1",
    // "ERROR: [facebook] 1234: Cannot parse data; please report this issue
    // on ...", "ERROR: [vimeo] 1234: Unable to extract info section; ...".
    const std::string text_lower = lower(raw);
    const bool site_not_understood = contains_any(text_lower, {"Unsupported URL", "Unable to extract", "Cannot parse data",
                                                          "No video formats found", "HTTP Error 400"});
    if (!site_not_understood && !contains_any(text_lower, {"Confirm you are on the latest version"})) return shown;
    // The engine's plea to report a bug ("... Confirm you are on the latest
    // version") comes with many failures (2023.03.04 adds it to a 404); where
    // the page, the server, the connection, the cookies or the video itself
    // is the cause, an update does not help.
    if (!site_not_understood &&
        contains_any(text_lower, {"HTTP Error 401", "HTTP Error 403", "HTTP Error 404", "HTTP Error 410", "HTTP Error 429",
                             "HTTP Error 5", "Connection refused", "timed out", "Name or service not known",
                             "Temporary failure in name resolution", "Network is unreachable", "No space left",
                             "Could not authenticate you", "DRM protected"}))
        return shown;
    // The engine's text may end without a full stop ("HTTP Error 400: Bad
    // Request"); the hint is a sentence of its own.
    std::string text = shown;
    if (!text.empty() && std::isalnum(static_cast<unsigned char>(text.back()))) text += '.';
    if (!text.empty()) text += ' ';
    return text + engine_age_hint();
}

}  // namespace vt
