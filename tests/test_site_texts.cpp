// The sites as the engine meets them: each real line the engine prints for
// a login wall, a cookie store it cannot read, a page it cannot list, a
// block or a protected video becomes one German sentence with the key that
// gets the user through. Lines are quoted as the engine prints them, with
// the version that prints them where the wording changed (2023.03.04 is
// Debian 12's release, 2025.04.30 its backport, 2026.08.19 the engine's own
// release).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "jobs/keys.h"
#include "jobs/texts/analysis_texts.h"
#include "jobs/texts/engine_texts.h"
#include "jobs/texts/failures.h"
#include "jobs/texts/links.h"
#include "jobs/texts/run_texts.h"

namespace vt {
namespace {

// This tail follows straight after an engine message, which is why it begins with a semicolon. The
// rows that append it check that the words before it decide the sentence; where the message itself
// is shown to the user, as for "Unable to extract info section" in the fallback test, the tail
// must be gone from the result.
const std::string kBug =
    "; please report this issue on  https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue "
    "template. Confirm you are on the latest version using  yt-dlp -U";
// The login hint that names cookies as the only way in. It starts with a full stop because it is
// glued to the end of the error. The Facebook wall is tested with this tail and with the longer
// password and netrc tail, and both must give the same German sentence.
const std::string kCookiesHint =
    ". Use --cookies-from-browser or --cookies for the authentication. See  "
    "https://github.com/yt-dlp/yt-dlp/wiki/FAQ#how-do-i-pass-cookies-to-yt-dlp  for how to manually pass cookies";
// Names "vimeo" as the netrc entry, so it fits Vimeo lines only; the Facebook row from the same
// engine version spells out its own copy with "facebook".
const std::string kAnyHint2023 =
    ". Use --cookies, --cookies-from-browser, --username and --password, or --netrc (vimeo) to provide account "
    "credentials";
// Adds --netrc-cmd and the FAQ link to the 2023 wording. The row for the European age check cannot
// use it, because there the same advice runs on inside a sentence ("or else use --cookies")
// instead of starting a new one.
const std::string kAnyHint =
    ". Use --cookies, --cookies-from-browser, --username and --password, --netrc-cmd, or --netrc (vimeo) to provide "
    "account credentials. See  https://github.com/yt-dlp/yt-dlp/wiki/FAQ#how-do-i-pass-cookies-to-yt-dlp  for how to "
    "manually pass cookies";

// The path matters as well as the host: /status/ with a number makes this a single post and not a
// profile page, so errors for it get the post's own sentence.
const std::string kTweet = "https://x.com/nasa/status/1234";
// The number after /videos/ keeps this from counting as a Facebook page. "Cannot parse data" for
// this link asks for a login, while the same error for facebook.com/nasa says that profile pages
// cannot be listed.
const std::string kFacebookVideo = "https://www.facebook.com/nasa/videos/1234/";
const std::string kVimeo = "https://vimeo.com/1234";

// The wording outside Windows, where any browser with a login will do. Two tests compare against
// it, one through engine_line_failure and one through failure_sentence, so a change of wording has
// to hold for both.
std::string x_wall_linux() {
    return "X zeigt dieses Video nur angemeldeten Nutzern. Bitte mit Alt+B den Browser wählen, in dem Sie bei X "
           "angemeldet sind, oder mit Alt+C eine Cookie-Datei.";
}

TEST(SiteTexts, EachRealEngineLineGetsItsSentenceAndKey) {
    const std::string chromium =
        "Unter Windows geben Chrome, Edge, Brave, Opera und Vivaldi ihre Cookies meist nicht mehr heraus. Bitte mit "
        "Alt+B Firefox wählen (dort bei der Seite angemeldet) oder mit Alt+C eine Cookie-Datei (mit einer "
        "Browser-Erweiterung exportiert).";
    const std::string vimeo_wall = "Vimeo zeigt dieses Video nur angemeldeten Nutzern. Bitte mit Alt+B den Browser "
                                   "wählen, in dem Sie bei Vimeo angemeldet sind, oder mit Alt+C eine Cookie-Datei.";
    const std::string facebook_wall =
        "Facebook zeigt dieses Video nur angemeldeten Nutzern. Bitte mit Alt+B den Browser wählen, in dem Sie bei "
        "Facebook angemeldet sind, oder mit Alt+C eine Cookie-Datei.";
    const std::string drm = "Das Video ist kopiergeschützt (DRM) und kann nicht geladen werden.";
    const std::string offline = "Keine Verbindung zum Server. Bitte die Internetverbindung prüfen.";
    const std::string gone = "X liefert diesen Beitrag nicht aus: Er wurde gelöscht, das Konto ist gesperrt oder der "
                             "Beitrag ist geschützt. Ohne Zugriff auf den Beitrag lässt sich nichts tun.";
    struct Case {
        const char* source;  // where the line comes from
        std::string link;
        std::string raw;
        std::string sentence;
        bool checked = true;  // the video stays checked for another run
    };
    const std::string vimeo_login = "Das Modul yt-dlp lädt Vimeo-Videos nur mit einer Anmeldung bei Vimeo, auch "
                                    "öffentliche Videos. Bitte mit Alt+B den Browser wählen, in dem Sie bei Vimeo "
                                    "angemeldet sind, oder mit Alt+C eine Cookie-Datei.";
    const Case cases[] = {
        // Login walls, per site and engine generation.
        {"twitter.py 2025.04.30, 2026.08.19", kTweet,
         "ERROR: [twitter] 1234: NSFW tweet requires authentication" + kCookiesHint,
         "X zeigt diesen Beitrag (als heikel markiert) nur angemeldeten Nutzern mit Altersangabe. Bitte mit Alt+B den "
         "Browser wählen, in dem Sie bei X angemeldet sind, oder mit Alt+C eine Cookie-Datei."},
        {"twitter.py 2025.04.30, 2026.08.19", kTweet,
         "ERROR: [twitter] 1234: You are not authorized to view this protected tweet" + kCookiesHint,
         "Dieser Beitrag auf X ist geschützt und nur für zugelassene Follower sichtbar. Ohne diesen Zugang lässt sich "
         "nichts tun; wer zugelassen ist: Bitte mit Alt+B den Browser wählen, in dem Sie bei X angemeldet sind, oder "
         "mit Alt+C eine Cookie-Datei."},
        {"common.py, every version (X's default text)", kTweet,
         "ERROR: [twitter] 1234: This video is only available for registered users" + kCookiesHint, x_wall_linux()},
        {"twitter.py 2025.04.30, 2026.08.19: stale cookies", kTweet,
         "ERROR: [twitter] 1234: Error(s) while querying API: Could not authenticate you" + kBug,
         "X hat die Anmeldung mit den übergebenen Cookies abgelehnt; sie sind abgelaufen. Bitte im Browser neu "
         "anmelden (Alt+B) oder die Cookie-Datei neu exportieren (Alt+C)."},
        {"facebook.py 2023.03.04 (the log-in page)", kFacebookVideo,
         "ERROR: [facebook] 1234: This video is only available for registered users. Use --cookies, "
         "--cookies-from-browser, --username and --password, or --netrc (facebook) to provide account credentials",
         facebook_wall},
        {"facebook.py 2026.08.19 (cookies only)", kFacebookVideo,
         "ERROR: [facebook] 1234: This video is only available for registered users" + kCookiesHint, facebook_wall},
        {"facebook.py, every version: the maintainers ask for cookies first", kFacebookVideo,
         "ERROR: [facebook] 1234: Cannot parse data" + kBug,
         "Facebook hat die Seite nicht so geliefert, dass das Modul das Video findet; meist fehlt die Anmeldung. Bitte "
         "mit Alt+B den Browser wählen, in dem Sie bei Facebook angemeldet sind, oder mit Alt+C eine Cookie-Datei."},
        {"vimeo.py 2023.03.04", kVimeo,
         "ERROR: [vimeo] 1234: This video is only available for registered users" + kAnyHint2023, vimeo_wall},
        {"vimeo.py 2026.08.19: the web client needs a login", kVimeo,
         "ERROR: [vimeo] 1234: The web client only works when logged-in" + kAnyHint, vimeo_login},
        {"vimeo.py 2026.08.19: the web client, for a video with its hash", "https://vimeo.com/1234/abcdef1234",
         "ERROR: [vimeo] 1234: The web client only works when logged-in" + kAnyHint, vimeo_login},
        {"vimeo.py 2026.08.19: the European age check", kVimeo,
         "ERROR: [vimeo] 1234: Authentication may be needed due to your location. If your IP address is located in "
         "Europe you could try using a VPN/proxy, or else use --cookies, --cookies-from-browser, --username and "
         "--password, --netrc-cmd, or --netrc (vimeo) to provide account credentials. See  "
         "https://github.com/yt-dlp/yt-dlp/wiki/FAQ#how-do-i-pass-cookies-to-yt-dlp  for how to manually pass cookies",
         "Vimeo zeigt dieses Video nur einem angemeldeten Konto mit Altersprüfung; dazu bei Vimeo anmelden und das "
         "Alter bestätigen. Bitte mit Alt+B den Browser wählen, in dem Sie bei Vimeo angemeldet sind, oder mit Alt+C "
         "eine Cookie-Datei."},
        // Chromium's cookies on Windows (cookies.py 2025.04.30, 2026.08.19).
        {"cookies.py: Chrome 127+ app-bound encryption", kTweet,
         "ERROR: Failed to decrypt with DPAPI. See  https://github.com/yt-dlp/yt-dlp/issues/10927  for more info",
         chromium},
        {"cookies.py: the running browser holds its database", kTweet,
         "ERROR: Could not copy Chrome cookie database. See  https://github.com/yt-dlp/yt-dlp/issues/7271  for more "
         "info",
         chromium},
        {"cookies.py 2023.03.04: the same lock, in Python's words after its traceback", kTweet,
         "PermissionError: [Errno 13] Permission denied: "
         "'C:\\\\Users\\\\nutzer\\\\AppData\\\\Local\\\\Google\\\\Chrome\\\\User Data\\\\Default\\\\Network\\\\Cookies'",
         chromium},
        // Pages the engine does not list: the link's shape decides once the
        // engine has failed.
        {"every version: an X account page", "https://x.com/nasa", "ERROR: Unsupported URL: https://x.com/nasa",
         "Profilseiten von X kann das Modul nicht auflisten. Bitte den Link eines einzelnen Beitrags mit Video "
         "einfügen (…/status/…)."},
        {"every version: an X media page", "https://twitter.com/nasa/media",
         "ERROR: Unsupported URL: https://twitter.com/nasa/media",
         "Profilseiten von X kann das Modul nicht auflisten. Bitte den Link eines einzelnen Beitrags mit Video "
         "einfügen (…/status/…)."},
        {"every version: a Facebook page", "https://www.facebook.com/nasa",
         "ERROR: [facebook] nasa: Cannot parse data" + kBug,
         "Profilseiten von Facebook kann das Modul nicht auflisten. Bitte den Link eines einzelnen Beitrags mit Video "
         "einfügen (…/videos/… oder …/watch/?v=…)."},
        {"every version: another link", "https://example.org/seite", "ERROR: Unsupported URL: https://example.org/seite",
         "Dieser Link wird nicht unterstützt. Bitte den Link eines einzelnen Videos von Facebook, Twitter/X oder Vimeo "
         "einfügen; Listen lädt das Modul nur von Vimeo (Kanäle, Alben, Gruppen)."},
        // Rate limits and blocks.
        {"every version: a rate limit", kTweet,
         "ERROR: [twitter] 1234: Unable to download JSON metadata: HTTP Error 429: Too Many Requests (caused by "
         "<HTTPError 429: Too Many Requests>)",
         "Die Seite lässt gerade keine weiteren Abrufe zu (HTTP 429, zu viele Anfragen). Bitte einige Minuten warten "
         "und es dann erneut versuchen; mit Cookies (Alt+B oder Alt+C) klappt es oft."},
        {"vimeo.py 2025.04.30, 2026.08.19: an address block", kVimeo,
         "ERROR: [vimeo] 1234: Got HTTP Error 403 when using impersonate target \"chrome\". If you are using a data "
         "center IP or VPN/proxy, your IP may be blocked" + kBug,
         "Vimeo lehnt diese Verbindung ab (die Adresse ist gesperrt, oft wegen VPN oder Proxy). Bitte ein anderes Netz "
         "versuchen, zum Beispiel ohne VPN."},
        // Posts and videos that cannot be had.
        {"twitter.py, every version", kTweet, "ERROR: [twitter] 1234: No video could be found in this tweet",
         "Dieser Beitrag auf X enthält kein Video. Bitte den Link eines Beitrags mit Video einfügen."},
        {"twitter.py 2025.04.30, 2026.08.19", kTweet, "ERROR: [twitter] 1234: Requested tweet is unavailable", gone,
         false},
        {"twitter.py 2026.08.19: X's bare reason", kTweet, "ERROR: [twitter] 1234: Suspended",
         "X liefert diesen Beitrag nicht aus: Das Konto, von dem er stammt, ist gesperrt. Ohne Zugriff auf den Beitrag "
         "lässt sich nichts tun.",
         false},
        {"facebook.py, every version: Facebook's own notice", kFacebookVideo,
         "ERROR: [facebook] 1234: The video is not available, Facebook said: \"This content isn't available right "
         "now\"",
         "Facebook zeigt dieses Video nicht: Der Beitrag wurde gelöscht oder ist nur für wenige Personen freigegeben. "
         "Wer ihn sehen darf: Bitte mit Alt+B den Browser wählen, in dem Sie bei Facebook angemeldet sind, oder mit "
         "Alt+C eine Cookie-Datei."},
        {"common.py, every version: geo restriction (X broadcasts)", "https://x.com/i/broadcasts/1ynKOZVKWbzGR",
         "ERROR: [twitter:broadcast] 1ynKOZVKWbzGR: This video is not available from your location due to geo "
         "restriction",
         "X zeigt dieses Video nur in manchen Ländern, nicht an diesem Standort; von hier aus lässt es sich nicht "
         "laden.",
         false},
        {"twitter.py, every version (X's tombstone text)", kTweet,
         "ERROR: [twitter] 1234: Twitter API says: This Post was deleted by the Post author", gone, false},
        {"vimeo.py, every version", kVimeo,
         "ERROR: [vimeo] 1234: Cannot download embed-only video without embedding URL. Please call yt-dlp with the URL "
         "of the page that embeds this video.",
         "Dieses Vimeo-Video darf nur auf der Seite abgespielt werden, in die es eingebettet ist. Bitte den Link dieser "
         "Seite einfügen."},
        {"vimeo.py, every version", kVimeo,
         "ERROR: [vimeo] 1234: This video is protected by a password, use the --video-password option",
         "Dieses Video ist durch ein Passwort geschützt und lässt sich nur mit seinem Passwort laden. Bitte mit "
         "Alt+W (Analyse) oder Alt+D (Download) erneut versuchen und das Passwort eingeben."},
        {"vimeo.py 2025.04.30, 2026.08.19", kVimeo, "ERROR: [vimeo] 1234: Wrong password",
         "Das Passwort für dieses Video ist falsch. Bitte mit Alt+W (Analyse) oder Alt+D (Download) erneut "
         "versuchen und das richtige Passwort eingeben."},
        {"vimeo.py 2023.03.04", kVimeo,
         "ERROR: [vimeo] 1234: Wrong password: HTTP Error 418: I'm a Teapot (caused by <HTTPError 418: \"I'm a Teapot\">)",
         "Das Passwort für dieses Video ist falsch. Bitte mit Alt+W (Analyse) oder Alt+D (Download) erneut "
         "versuchen und das richtige Passwort eingeben."},
        {"YoutubeDL.py, every version", kVimeo, "ERROR: [vimeo] 1234: This video is DRM protected", drm, false},
        {"downloader/hls.py 2025.04.30, 2026.08.19", kVimeo,
         "ERROR: This format is DRM protected; Try selecting another format with --format or add --check-formats to "
         "automatically fallback to the next best format",
         drm, false},
        {"downloader/hls.py 2023.03.04", kVimeo,
         "ERROR: This video is DRM protected; Try selecting another format with --format or add --check-formats to "
         "automatically fallback to the next best format",
         drm, false},
        // Windows' own words for a refused connection and a missing name.
        {"Windows, 2023.03.04 (urllib)", kVimeo,
         "ERROR: [vimeo] 1234: Unable to download webpage: <urlopen error [WinError 10061] No connection could be made "
         "because the target machine actively refused it> (caused by URLError(ConnectionRefusedError(10061, 'No "
         "connection could be made because the target machine actively refused it', None, 10061, None)))",
         offline},
        {"Windows, 2025.04.30 (the engine's own networking)", kTweet,
         "ERROR: [twitter] 1234: Unable to download JSON metadata: [Errno 11001] getaddrinfo failed (caused by "
         "TransportError('[Errno 11001] getaddrinfo failed'))",
         offline},
        // A text that is no link reached the engine.
        {"generic.py 2023.03.04, 2025.04.30", "nasa",
         "ERROR: [generic] 'nasa' is not a valid URL. Set --default-search \"ytsearch\" (or run  yt-dlp "
         "\"ytsearch:nasa\" ) to search YouTube",
         "Das ist kein Link. Bitte die Adresse des Videos einfügen, sie beginnt mit https://."},
        {"generic.py 2026.08.19", "nasa", "ERROR: [generic] 'nasa' is not a valid URL",
         "Das ist kein Link. Bitte die Adresse des Videos einfügen, sie beginnt mit https://."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + ": " + c.raw);
        const FailureText f = engine_line_failure(c.raw, c.link, /*engine_outdated=*/false, /*windows=*/false);
        EXPECT_EQ(f.text, c.sentence);
        EXPECT_EQ(f.retry, c.checked) << "unchecked only where nothing the user can do helps";
        EXPECT_EQ(f.text.find("yt-dlp meldet"), std::string::npos) << "a sentence, not the engine's English";
        EXPECT_EQ(f.text.find("Alt+M"), std::string::npos) << "an update cures none of these";
    }
}

// vimeo.py 2025.04.30, 2026.08.19: an engine without the browser
// impersonation is blocked; waiting cannot help, the standalone build that
// Alt+M fetches for this machine can (where the release has none, the
// classifier's own table shows that no step is offered).
TEST(SiteTexts, VimeosTlsWallSendsTheUserToTheStandaloneBuild) {
    const std::string line =
        "ERROR: [vimeo] 1234: This request has been blocked due to its TLS fingerprint. Install a required "
        "impersonation dependency if possible, or else if you are okay with compromising your security/cookies, try "
        "replacing \"https:\" with \"http:\" in the input URL. If you are using a data center IP or VPN/proxy, your "
        "IP may be blocked.";
    const FailureText f = engine_line_failure(line, "https://vimeo.com/1234", false, false);
    EXPECT_EQ(f.text,
              "Vimeo sperrt dieses Modul yt-dlp, weil es sich nicht wie ein Browser ausweisen kann (Impersonation); "
              "Warten hilft dagegen nicht, die eigenständige Ausgabe von yt-dlp kann es. Bitte mit Alt+M das Modul "
              "yt-dlp aktualisieren.");
    EXPECT_TRUE(f.retry) << "the row stays checked for the run after the renewal";
}

// What the line alone does not say: whether the user sends cookies already,
// and a keyring the engine went past on its way to a complete answer.
TEST(SiteTexts, TheStepFitsWhatTheUserDidAndWhatTheEngineWentPast) {
    const std::string limit = "ERROR: [vimeo] 1234: Unable to download web API JSON: HTTP Error 429: Too Many Requests";
    const std::string wait = "Die Seite lässt gerade keine weiteren Abrufe zu (HTTP 429, zu viele Anfragen). Bitte "
                             "einige Minuten warten und es dann erneut versuchen";
    EXPECT_EQ(engine_line_failure(limit, kVimeo, false, false, /*cookies_given=*/true).text, wait + ".");
    EXPECT_EQ(engine_line_failure(limit, kVimeo, false, false, /*cookies_given=*/false).text,
              wait + "; mit Cookies (Alt+B oder Alt+C) klappt es oft.");

    const std::string keyring =
        "Die Cookies des gewählten Browsers konnten nicht gelesen werden: yt-dlp erreicht den Schlüsselbund des "
        "Desktops nicht, mit dem der Browser sie verschlüsselt. Bitte das Paket python3-secretstorage installieren "
        "(unter KDE das Paket libkf5wallet-bin mit kwallet-query) oder mit Alt+B Firefox oder mit Alt+C eine "
        "Cookie-Datei wählen.";
    for (const char* line :
         {"ERROR: secretstorage not available as the `secretstorage` module is not installed. Please install by "
          "running `python3 -m pip install secretstorage`",
          "ERROR: kwallet-query command not found. KWallet and kwallet-query must be installed to read from KWallet. "
          "kwallet-query should beincluded in the kwallet package for your distribution"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(logged_error_text(line, kVimeo, false), keyring);
        EXPECT_EQ(engine_line_failure(line, kVimeo, false, false).text, keyring) << "the same where nothing came";
    }
    EXPECT_EQ(logged_error_text("ERROR: [vimeo] 1234: Something new", kVimeo, false),
              "Dabei meldete yt-dlp einen Fehler, über den es hinwegging (englisch): [vimeo] 1234: Something new.");
}

// An operation that threw says its cause in German, never the exception's
// English.
TEST(SiteTexts, AnExceptionBecomesGerman) {
    const std::filesystem::filesystem_error denied("cannot copy: Permission denied", "/ziel/a.mp4",
                                                   std::make_error_code(std::errc::permission_denied));
    EXPECT_EQ(exception_text(denied), "Ein Schritt des Programms schlug fehl. Das System verweigert den Zugriff.");
    EXPECT_EQ(exception_text(std::runtime_error("basic_string::_M_create")), "Ein unerwarteter Fehler ist aufgetreten.");
    EXPECT_EQ(exception_text(std::bad_alloc()), "Der Arbeitsspeicher reicht nicht aus.");
}

// An analysis that failed is told as one, in German, for every way it can
// fail: the system's and the engine's English never shows except where the
// engine's own words are quoted after their lead, and the link's password
// nowhere.
TEST(AnalysisTexts, EveryFailureIsToldInGermanAsAFailedAnalysis) {
    const std::string lead = "Fehler beim Analysieren: ";
    const std::string link = "https://name:geheim@vimeo.com/1234";
    const auto failure = [&link](AnalysisProblem problem) {
        AnalysisFailure f;
        f.problem = problem;
        f.link = link;
        f.program = "/opt/Vintaro Downloader/yt-dlp";
        return f;
    };
    const auto engine = [&failure](EngineFailure how, ChildEnd end = ChildEnd::exit(1)) {
        AnalysisFailure f = failure(AnalysisProblem::engine);
        f.engine_failure = how;
        f.end = end;
        return f;
    };
    const std::error_code missing = std::make_error_code(std::errc::no_such_file_or_directory);
    const std::error_code denied = std::make_error_code(std::errc::permission_denied);
    ChildEnd not_started;
    not_started.start_error = missing;
    ChildEnd crashed;
    crashed.kind = ChildEnd::Kind::crashed;
    crashed.crash_code = 11;
    AnalysisFailure threw = failure(AnalysisProblem::thrown);
    threw.fault = fault_of(std::filesystem::filesystem_error("cannot open", "/tmp/x", denied));
    AnalysisFailure cookies = failure(AnalysisProblem::cookie_file);
    cookies.cookie_refusal = {CookieRefusal::Kind::too_large};
    struct Case {
        AnalysisFailure failure;
        std::string told;     // a part of what follows the lead
        std::string english;  // what must not show
    };
    const Case cases[] = {
        {engine(EngineFailure::not_started, not_started), "konnte nicht gestartet werden", missing.message()},
        {engine(EngineFailure::exited, not_started), "konnte nicht gestartet werden", missing.message()},
        {engine(EngineFailure::exited, crashed), "yt-dlp ist abgestürzt", {}},
        {engine(EngineFailure::exited, ChildEnd::exit(2)), "mit dem Fehlercode 2 beendet", {}},
        {engine(EngineFailure::too_large), "zu groß", {}},
        {engine(EngineFailure::empty_answer), "war leer", {}},
        {engine(EngineFailure::invalid_answer), "kein gültiges JSON", {}},
        {engine(EngineFailure::unexpected_answer), "unerwartetes Format", {}},
        {failure(AnalysisProblem::no_information), "Keine Informationen zu diesem Link gefunden.", {}},
        {failure(AnalysisProblem::private_folder), "Der private Ordner", {}},
        {cookies, "Die Cookie-Datei ist größer als", {}},
        {threw, "Ein Schritt des Programms schlug fehl. Das System verweigert den Zugriff.", denied.message()},
        {failure(AnalysisProblem::thrown), "Ein unerwarteter Fehler ist aufgetreten.", {}},
    };
    for (const Case& c : cases) {
        const std::string text = analysis_failed_text(c.failure).str();
        SCOPED_TRACE(text);
        EXPECT_TRUE(text.starts_with(lead));
        EXPECT_NE(text.find(c.told), std::string::npos);
        if (!c.english.empty()) {
            EXPECT_EQ(text.find(c.english), std::string::npos);
        }
    }
    // Every real line of the engine, read as the analysis reads it: its
    // German sentence in place of its words, or its words after their lead.
    for (const LineRow& row : engine_line_rows())
        for (const RealLine& real : row.lines) {
            AnalysisFailure f = engine(EngineFailure::engine_error);
            f.engine_line = real.line;
            f.line = classify_engine_line(real.line, {link, false, false});
            const std::string text = analysis_failed_text(f).str();
            SCOPED_TRACE(text);
            EXPECT_TRUE(text.starts_with(lead));
            EXPECT_EQ(text.find("geheim"), std::string::npos);
            const std::string words = clean_engine_text(real.line, link);
            if (line_sentence(f.line, link, kOnWindows).empty())
                EXPECT_NE(text.find(ENGINE_TEXT_LEAD), std::string::npos);
            else
                EXPECT_EQ(text.find(words.substr(0, 40)), std::string::npos) << words;
        }
}

// Several links: what was found, then each failed link, then what the
// engine went past on its way, each sentence once, without user info.
TEST(AnalysisTexts, SeveralLinksTellTheirFailuresThenWhatTheEngineWentPastOnce) {
    const std::string a = "https://name:geheim@vimeo.com/1", b = "https://vimeo.com/2";
    const std::string keyring = "ERROR: kwallet-query command not found. KWallet and kwallet-query must be installed";
    const std::string secret = "ERROR: secretstorage not available as the `secretstorage` module is not installed.";
    LinksSummary summary;
    summary.links = 3;
    summary.with_videos = 2;
    AnalysisFailure none;
    none.problem = AnalysisProblem::no_information;
    summary.failures.push_back({"https://vimeo.com/3", none});
    summary.logged = {{keyring, a}, {keyring, b}, {secret, b}};
    const std::string went_past = logged_error_text(keyring, b);
    ASSERT_EQ(logged_error_text(secret, b), went_past) << "two lines of one kind";
    EXPECT_EQ(links_found_text(summary, 4, 0).str(),
              "2 von 3 Links ergaben Videos: " + found_status(4) + " Link https://vimeo.com/3: Fehler beim Analysieren: " +
                  no_information_text() + " " + went_past);
    EXPECT_EQ(found_status_with_note(4, 0, summary.logged).str(), found_status(4) + " " + went_past);
    EXPECT_EQ(found_status_with_note(4, 0, {}).str(), found_status(4));
}

// Raw line and link are the same in both calls and only the windows flag differs, so the change of
// advice can come from nothing else. On Windows the sentence names Firefox instead of leaving the
// browser open.
TEST(SiteTexts, OnWindowsTheWayThroughIsFirefox) {
    EXPECT_EQ(failure_sentence("ERROR: [twitter] 1234: This video is only available for registered users" + kCookiesHint,
                               kTweet, /*windows=*/true),
              "X zeigt dieses Video nur angemeldeten Nutzern. Bitte in Firefox bei X anmelden und mit Alt+B Firefox "
              "wählen, oder mit Alt+C eine Cookie-Datei wählen.");
    // The same line and link also stand in the table above, where engine_line_failure answers.
    // Both functions must give the same text, although this one takes no engine age and returns
    // the sentence alone.
    EXPECT_EQ(failure_sentence("ERROR: [twitter] 1234: This video is only available for registered users" + kCookiesHint,
                               kTweet, /*windows=*/false),
              x_wall_linux());
}

// Choosing a browser: on Windows, the Chromium family says at once that its
// cookies are mostly out of reach; elsewhere, and for Firefox, nothing.
TEST(SiteTexts, ChoosingAChromiumBrowserOnWindowsSaysSoAtOnce) {
    for (const char* chromium : {"Chrome", "Edge", "Brave", "Opera", "Vivaldi"}) {
        SCOPED_TRACE(chromium);
        const std::string text = browser_choice_text(chromium, true).str();
        EXPECT_NE(text.find("Firefox"), std::string::npos) << text;
        EXPECT_NE(text.find("Alt+B"), std::string::npos);
        EXPECT_NE(text.find("Alt+C"), std::string::npos);
        EXPECT_TRUE(browser_choice_text(chromium, false).empty()) << "Linux reads their cookies";
    }
    for (const char* other : {"Firefox", "Keine (manuell/kein Login)"}) EXPECT_TRUE(browser_choice_text(other, true).empty());
}

// Covers lines without a sentence of their own. The result is "yt-dlp meldet (englisch): ", then
// the line without "ERROR: ", a full stop, and a next step only where one is known.
TEST(SiteTexts, TheFallbackNamesAStepOnlyWhereOneHelps) {
    const std::string link = "https://vimeo.com/1234";
    struct Case {
        const char* why;
        std::string raw;
        // Passed on as engine_outdated. Three rows set it, but only the one where the site was not
        // understood may advise Alt+M; HTTP 410 and an unlisted page have causes that a newer
        // engine would not change.
        bool outdated;
        std::string shown;
    };
    // Traced for the info section row: "ERROR: " is dropped, the bug report tail is cut off, a
    // full stop closes the message, and the sentence about 90 days and Alt+M follows because
    // outdated is true. With HTTP 410 the same flag leads only to the advice to check the link in
    // the browser.
    const Case cases[] = {
        {"nothing known: no step rather than a wrong key", "ERROR: [vimeo] 1234: Something new", false,
         "yt-dlp meldet (englisch): [vimeo] 1234: Something new."},
        {"... also for an old engine, when the site's answer is no matter of age",
         "ERROR: [vimeo] 1234: Unable to download webpage: HTTP Error 410: Gone", true,
         "yt-dlp meldet (englisch): [vimeo] 1234: Unable to download webpage: HTTP Error 410: Gone. Bitte den Link im "
         "Browser prüfen."},
        {"the engine's age, where it is old and the site is not understood",
         "ERROR: [vimeo] 1234: Unable to extract info section" + kBug, true,
         "yt-dlp meldet (englisch): [vimeo] 1234: Unable to extract info section. Das Modul ist älter als 90 Tage; "
         "eine Aktualisierung mit Alt+M hilft oft."},
        {"a page the engine does not list is no matter of its age", "ERROR: Unsupported URL: https://x.com/nasa", true,
         "Profilseiten von X kann das Modul nicht auflisten. Bitte den Link eines einzelnen Beitrags mit Video "
         "einfügen (…/status/…)."},
        {"a quoted link stays as the engine quoted it",
         "ERROR: [generic] Unable to download webpage: '" + link + "' answered garbage", false,
         "yt-dlp meldet (englisch): [generic] Unable to download webpage: '" + link + "' answered garbage."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The profile answer depends on the shape of the link, so the row about x.com/nasa must be
        // called with that address; the Vimeo link would not lead to it. The other rows do not
        // contain this text and keep the Vimeo link.
        const std::string l = c.raw.find("x.com/nasa") != std::string::npos ? "https://x.com/nasa" : link;
        EXPECT_EQ(engine_line_failure(c.raw, l, c.outdated, false).text, c.shown);
    }
}

TEST(Links, ALinkWithoutSchemeIsCompletedAndTextThatIsNoLinkIsRefused) {
    const std::string refused = "Das ist kein Link. Bitte die Adresse des Videos einfügen, sie beginnt mit https://.";
    struct Case {
        std::string typed;
        std::string link;  // empty: refused
    };
    const Case cases[] = {
        {"x.com/nasa/status/1234", "https://x.com/nasa/status/1234"},
        {"  www.facebook.com/watch/?v=1234 ", "https://www.facebook.com/watch/?v=1234"},
        {"vimeo.com/1234", "https://vimeo.com/1234"},
        {"fb.watch/abc", "https://fb.watch/abc"},
        {"vimeo.com", "https://vimeo.com"},
        {"127.0.0.1:8000/v.html", "https://127.0.0.1:8000/v.html"},
        {"https://x.com/nasa/status/1234", "https://x.com/nasa/status/1234"},
        {"http://127.0.0.1:8000/seite", "http://127.0.0.1:8000/seite"},
        {"http://localhost:8000/seite", "http://localhost:8000/seite"},
        {"Guck mal x.com/nasa", ""},
        {"x.com/nasa status", ""},
        {"nasa", ""},
        {"-f best", ""},
        {"--exec=rm", ""},
        {"localhost/video", ""},
        {".com/x", ""},
        {"https://", ""},
        // Only the web's schemes, whatever the host.
        {"file:///etc/passwd", ""},
        {"file://localhost/etc/passwd", ""},
        {"FILE://example.com/x", ""},
        {"ftp://example.com/video.mp4", ""},
        {"data:text/html,<b>x</b>", ""},
        {"data:video.mp4", ""},
        {"javascript:alert(document.cookie)", ""},
        {"file:clip.mp4", ""},
        {"HTTPS://Vimeo.com/1234", "HTTPS://Vimeo.com/1234"},
        {"vimeo.com/1234?next=https://x.com/a", "https://vimeo.com/1234?next=https://x.com/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto got = complete_link(c.typed);
        if (c.link.empty()) {
            ASSERT_TRUE(std::holds_alternative<LinkRefused>(got));
            EXPECT_EQ(link_refused_text(std::get<LinkRefused>(got)).str(), refused);
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(got));
            EXPECT_EQ(std::get<std::string>(got), c.link);
        }
    }
    EXPECT_EQ(std::get<std::string>(complete_link("   ")), "") << "empty stays empty: the window asks for a link";
}

// A paste longer than any link is refused whole, never cut to a link that
// is not the one pasted; the limit counts characters, not bytes.
TEST(Links, APasteLongerThanAnyLinkIsRefusedNotCut) {
    const std::string head = "https://vimeo.com/1234?q=";
    const std::string too_long =
        "Der eingefügte Text ist zu lang für einen Link (mehr als 8000 Zeichen). Bitte nur die Adresse des Videos "
        "einfügen.";
    const std::string at_limit = head + std::string(LINK_MAX_CHARS - head.size(), 'a');
    EXPECT_EQ(std::get<std::string>(complete_link(" " + at_limit + "\n")), at_limit);
    std::string umlauts = head;
    while (umlauts.size() < head.size() + 2 * (LINK_MAX_CHARS - head.size())) umlauts += "ä";
    EXPECT_EQ(std::get<std::string>(complete_link(umlauts)), umlauts) << "8000 characters in more bytes";
    for (const std::string& pasted : {at_limit + "a", std::string(65534, 'x'), head + std::string(100000, ' ') + "b"}) {
        const auto got = complete_link(pasted);
        ASSERT_TRUE(std::holds_alternative<LinkRefused>(got));
        EXPECT_EQ(link_refused_text(std::get<LinkRefused>(got)).str(), too_long);
    }
}

TEST(Links, SeveralLinksInOneField) {
    using Links = std::vector<std::string>;
    struct Case {
        std::string typed;
        Links links;
        std::string refusal = {};  // when refused
    };
    const Case cases[] = {
        {"x.com/a\r\nvimeo.com/1\n\nhttps://fb.watch/b\n", {"https://x.com/a", "https://vimeo.com/1", "https://fb.watch/b"}},
        {"vimeo.com/1, vimeo.com/2,vimeo.com/3", {"https://vimeo.com/1", "https://vimeo.com/2", "https://vimeo.com/3"}},
        {"vimeo.com/1 https://vimeo.com/1\tvimeo.com/2", {"https://vimeo.com/1", "https://vimeo.com/2"}},
        {" \n , ", {}},
        {"vimeo.com/1 -f", {},
         "Eintrag 2 von 2 (\u201e-f\u201c): Das ist kein Link. Bitte die Adresse des Videos einfügen, sie beginnt mit https://."},
        {"https://name:geheim@vimeo.com/1 nasa", {},
         "Eintrag 2 von 2 (\u201enasa\u201c): Das ist kein Link. Bitte die Adresse des Videos einfügen, sie beginnt mit https://."},
        {"https://", {}, "Das ist kein Link. Bitte die Adresse des Videos einfügen, sie beginnt mit https://."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto got = complete_links(c.typed);
        if (!c.refusal.empty()) {
            ASSERT_TRUE(std::holds_alternative<LinkRefused>(got));
            EXPECT_EQ(link_refused_text(std::get<LinkRefused>(got)).str(), c.refusal);
        } else {
            ASSERT_TRUE(std::holds_alternative<Links>(got));
            EXPECT_EQ(std::get<Links>(got), c.links);
        }
    }
    // A refused piece is named without its user info and cut when long.
    const auto refused = complete_links("https://vimeo.com/1 name:geheim@" + std::string(200, 'a'));
    ASSERT_TRUE(std::holds_alternative<LinkRefused>(refused));
    EXPECT_EQ(link_refused_text(std::get<LinkRefused>(refused)).str().find("geheim"), std::string::npos);
    EXPECT_LT(link_refused_text(std::get<LinkRefused>(refused)).str().size(), 250u);
}

TEST(Links, UserInfoIsTakenOut) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://name:pw@vimeo.com/1", "https://vimeo.com/1"},
        {"https://name@vimeo.com/1?a=b@c", "https://vimeo.com/1?a=b@c"},
        {"https://a:b@c@host:8080", "https://host:8080"},
        {"https://vimeo.com/1?mail=x@y", "https://vimeo.com/1?mail=x@y"},
        {"https://vimeo.com/@name", "https://vimeo.com/@name"},
    };
    for (const auto& [link, without] : cases) {
        EXPECT_EQ(without_user_info(link), without) << link;
        EXPECT_EQ(has_user_info(link), std::string(link) != without) << link;
    }
}

// The address alone decides, without any request. This is the distinction behind the sentence that
// profile pages cannot be listed.
TEST(Links, ProfilePagesByTheirShape) {
    struct Case {
        const char* link;
        bool profile;
    };
    // On X a name alone or with /media or /with_replies is a profile, and /status/ makes it a
    // post, even under /i/. On Facebook /nasa/videos is still a page, while /nasa/videos/1234/ is
    // one video. The www and mobile hosts count like the bare ones. Vimeo and unknown sites answer
    // false even for a bare name.
    const Case cases[] = {
        {"https://x.com/nasa", true},
        {"https://x.com/nasa/media", true},
        {"https://mobile.twitter.com/nasa/with_replies", true},
        {"https://x.com/nasa/status/1234", false},
        {"https://x.com/i/status/1234", false},
        {"https://www.facebook.com/nasa", true},
        {"https://www.facebook.com/profile.php?id=4", true},
        {"https://www.facebook.com/nasa/videos", true},
        {"https://www.facebook.com/nasa/videos/1234/", false},
        {"https://www.facebook.com/watch/?v=1234", false},
        {"https://www.facebook.com/reel/1234", false},
        {"https://vimeo.com/nasa", false},
        {"https://example.org/nasa", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_profile_link(c.link), c.profile) << c.link;
}

// The letters of the table's keys.
std::string table_letters() {
    std::string letters;
    for (Key k : ALL_KEYS) letters += key_letter(k);
    return letters;
}

// Every key a text names is one the window has: the window's labels carry
// the same letters (the window test checks its labels against this table).
TEST(Keys, TheTextsNameTheKeysOfTheTable) {
    const std::vector<std::string> texts = {no_link_text().str(), nothing_checked_text().str(), no_target_folder_text().str(),
                                            no_videos_found_text().str(), try_again_step(), engine_update_step(),
                                            with_retry_hint({}, true).str(), browser_choice_text("Chrome", true).str(),
                                            target_folder_step(), found_status_with_known(3, 3)};
    const std::string letters = table_letters();
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        size_t at = text.find("Alt+");
        ASSERT_NE(at, std::string::npos) << "each of these names its key";
        for (; at != std::string::npos; at = text.find("Alt+", at + 1))
            EXPECT_NE(letters.find(text[at + 4]), std::string::npos) << text.substr(at, 5);
    }
}

// The LIESMICH shipped with the program names the window's keys, and no
// other access key than those and the toolkit's Alt+F4.
TEST(Keys, TheLiesmichNamesTheKeysOfTheTable) {
    std::ifstream in(std::string(VT_SOURCE_DIR) + "/package/LIESMICH.txt", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    for (Key k : ALL_KEYS)
        EXPECT_NE(readme.find(alt_key(k) + ":"), std::string::npos) << "the key list names " << alt_key(k);
    const std::string letters = table_letters();
    for (size_t at = readme.find("Alt+"); at != std::string::npos; at = readme.find("Alt+", at + 1)) {
        if (readme.compare(at, 6, "Alt+F4") == 0) continue;
        EXPECT_NE(letters.find(readme[at + 4]), std::string::npos) << readme.substr(at, 5);
        EXPECT_FALSE(at + 5 < readme.size() && std::isalnum(static_cast<unsigned char>(readme[at + 5])))
            << readme.substr(at, 6);
    }
}

}  // namespace
}  // namespace vt
