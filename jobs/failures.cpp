#include "jobs/failures.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>

#include "base/text.h"
#include "base/utf8.h"
#include "engine/ytdlp_output.h"
#include "jobs/engine_age.h"

namespace vt {

namespace {

std::string without(std::string text, const std::string& part) {
    if (part.empty()) return text;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
    return text;
}

struct FailureClass {
    std::initializer_list<const char*> any;
    const char* also;  // must be there too, or nullptr
    const char* sentence;
    const char* step;  // the next step, said after the sentence
};

const char* const kAccessStep =
    "Bitte mit Alt+B einen Browser wählen oder mit Alt+C eine Cookie-Datei (Browser dann auf 'Keine "
    "(manuell/kein Login)').";

// In this order; the first class whose words occur in the engine's text wins.
const FailureClass kClasses[] = {
    {{"HTTP Error 404"}, nullptr, "Die Seite oder das Video wurde nicht gefunden (HTTP 404).",
     "Bitte den Link im Browser prüfen."},
    {{"HTTP Error 5"}, nullptr, "Der Server meldet einen Fehler (HTTP 5xx).", "Bitte später erneut versuchen."},
    {{"could not copy", "database is locked", "Permission denied"}, "cookie",
     "Die Cookie-Datenbank des Browsers ist gesperrt.", "Bitte den Browser schließen und es erneut versuchen."},
    {{"failed to decrypt", "DPAPI", "app-bound"}, nullptr,
     "Die Cookies dieses Browsers sind verschlüsselt und können nicht gelesen werden.",
     "Bitte mit Alt+B Firefox wählen oder die Cookies als Datei exportieren und mit Alt+C wählen."},
    {{"cookies database"}, nullptr, "Die Cookies des gewählten Browsers wurden nicht gefunden.",
     "Bitte mit Alt+B einen Browser wählen, der installiert ist und mit dem das Login schon einmal erfolgt ist."},
    // yt-dlp: "'x.txt' does not look like a Netscape format cookies file"
    {{"Netscape format cookies"}, nullptr, "Die Cookie-Datei ist keine Cookie-Datei im Netscape-Format.",
     "Bitte mit einer Browser-Erweiterung neu exportieren."},
    {{"HTTP Error 401", "HTTP Error 403", "login", "logged-in", "private", "registered users", "age-restricted",
      "cookies"},
     nullptr, "Zugriff verweigert: Das Video ist privat oder nur nach Login sichtbar.", kAccessStep},
    {{"Unsupported URL"}, nullptr, "Dieser Link wird nicht unterstützt.",
     "Bitte den Link eines Videos oder einer Profil- oder Listenseite von Facebook, Twitter/X oder Vimeo "
     "eintragen."},
    {{"Requested format is not available"}, nullptr, "Das Video ist in der gewählten Qualität nicht verfügbar.",
     "Bitte mit Alt+Q eine andere Qualität wählen."},
    {{"timed out", "Name or service not known", "getaddrinfo", "Temporary failure in name resolution",
      "Connection refused", "Network is unreachable"},
     nullptr, "Keine Verbindung zum Server.", "Bitte die Internetverbindung prüfen."},
    // "ERROR: Did not get any data blocks", "ERROR: Downloaded 25108 bytes,
    // expected 62770 bytes. Giving up after 10 retries"
    {{"Did not get any data blocks", "bytes, expected", "Giving up after"}, nullptr,
     "Die Übertragung brach ab; die Datei ist unvollständig.", "Bitte den Download später erneut starten."},
    {{"No space left", "Errno 28"}, nullptr, "Auf dem Datenträger des Zielordners ist kein Platz mehr.",
     "Bitte Platz schaffen oder mit Alt+Z einen anderen Zielordner wählen."},
    // "[Errno 2]", not "Errno 2": "[Errno 21] Is a directory" is another thing.
    {{"[Errno 2]", "Not a directory", "unable to create directory"}, nullptr,
     "Der Zielordner ist nicht mehr vorhanden oder kein Ordner.", TARGET_FOLDER_STEP},
    {{"Permission denied", "[Errno 13]"}, nullptr, "Das System verweigert das Schreiben in den Zielordner.",
     TARGET_FOLDER_STEP},
    {{"ffmpeg", "ffprobe", "Postprocessing"}, nullptr, "FFmpeg fehlt oder ist fehlgeschlagen.", FFMPEG_PLACE_STEP},
};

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

std::string failure_sentence(const std::string& raw, const std::string& link) {
    const std::string text = lower(without(raw, link));
    for (const FailureClass& c : kClasses)
        if (contains_any(text, c.any) && (!c.also || text.find(c.also) != std::string::npos))
            return std::string(c.sentence) + " " + c.step;
    return {};
}

std::string clean_engine_text(const std::string& raw, const std::string& link) {
    std::string text = sanitize_utf8(without(raw, link));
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

std::string explain_failure(const std::string& message, bool engine_message, const std::string& link) {
    if (!engine_message) return message;
    const std::string sentence = failure_sentence(message, link);
    if (!sentence.empty()) return sentence;
    std::string cleaned = clean_engine_text(message, link);
    if (cleaned.empty()) cleaned = "(kein Text)";
    return ENGINE_TEXT_LEAD + with_period(cut(cleaned, 160)) + " " + ENGINE_UPDATE_STEP;
}

std::string short_failure(const std::string& message, bool engine_message, const std::string& link) {
    return explain_failure(message, engine_message, link);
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
    return {};
}

std::string with_system_reason(const std::string& sentence, const std::error_code& ec) {
    if (!ec) return sentence;
    const std::string german = system_reason(ec);
    if (!german.empty()) return sentence + " " + german;
    return sentence + " (" + sanitize_utf8(ec.message()) + ")";
}

std::string with_engine_age_hint(const std::string& shown, const std::string& message, bool engine_message,
                                 bool engine_outdated) {
    if (!engine_outdated || !engine_message) return shown;
    // The engine's own text, marked as English, ends with the update step;
    // the hint takes its place, as it names the same key and why.
    // Real texts: "ERROR: Unsupported URL: https://x.com/i/status/1",
    // "ERROR: [facebook] 1234: Cannot parse data; please report this issue
    // on ...", "ERROR: [vimeo] 1234: Unable to extract info section; ...".
    const std::string text_lower = lower(message);
    const bool site_not_understood = contains_any(text_lower, {"Unsupported URL", "Unable to extract", "Cannot parse data",
                                                          "No video formats found", "HTTP Error 400"});
    if (!site_not_understood && !contains_any(text_lower, {"Confirm you are on the latest version"})) return shown;
    // The engine's plea to report a bug ("... Confirm you are on the latest
    // version") comes with many failures (2023.03.04 adds it to a 404); where
    // the page, the server or the connection is the cause, an update does
    // not help.
    if (!site_not_understood &&
        contains_any(text_lower, {"HTTP Error 401", "HTTP Error 403", "HTTP Error 404", "HTTP Error 410", "HTTP Error 429",
                             "HTTP Error 5", "Connection refused", "timed out", "Name or service not known",
                             "Temporary failure in name resolution", "Network is unreachable", "No space left"}))
        return shown;
    // The engine's text may end without a full stop ("HTTP Error 400: Bad
    // Request"); the hint is a sentence of its own.
    std::string text = shown;
    if (text.ends_with(ENGINE_UPDATE_STEP)) {
        text.erase(text.size() - std::string_view(ENGINE_UPDATE_STEP).size());
        while (!text.empty() && text.back() == ' ') text.pop_back();
    }
    if (!text.empty() && std::isalnum(static_cast<unsigned char>(text.back()))) text += '.';
    if (!text.empty()) text += ' ';
    return text + ENGINE_AGE_HINT;
}

}  // namespace vt
