#include "jobs/failures.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "base/text.h"
#include "base/utf8.h"
#include "jobs/engine_age.h"

namespace vt {

namespace {

bool has_any(const std::string& text, std::initializer_list<const char*> needles) {
    for (const char* n : needles)
        if (text.find(lower(n)) != std::string::npos) return true;
    return false;
}

std::string without(std::string text, const std::string& part) {
    if (part.empty()) return text;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
    return text;
}

struct FailureClass {
    std::initializer_list<const char*> any;
    const char* also;  // must be there too, or nullptr
    const char* sentence;
};

// In this order; the first class whose words occur in the engine's text wins.
const FailureClass kClasses[] = {
    {{"HTTP Error 404"}, nullptr, "Die Seite oder das Video wurde nicht gefunden (HTTP 404)."},
    {{"could not copy", "database is locked", "Permission denied"}, "cookie",
     "Die Cookie-Datenbank des Browsers ist gesperrt. Bitte den Browser schließen und es erneut versuchen."},
    {{"failed to decrypt", "DPAPI", "app-bound"}, nullptr,
     "Die Cookies dieses Browsers sind verschlüsselt und können nicht gelesen werden. Bitte Firefox wählen oder "
     "die Cookies als Datei exportieren."},
    {{"cookies database"}, nullptr,
     "Die Cookies des gewählten Browsers wurden nicht gefunden. Ist der Browser installiert und schon einmal "
     "benutzt worden?"},
    {{"HTTP Error 401", "HTTP Error 403", "login", "logged-in", "private", "registered users", "age-restricted",
      "cookies"},
     nullptr,
     "Zugriff verweigert: Das Video ist privat oder nur nach Anmeldung sichtbar. Bitte Cookies aus dem Browser "
     "oder eine Cookie-Datei wählen."},
    {{"Unsupported URL"}, nullptr, "Dieser Link wird nicht unterstützt."},
    {{"Requested format is not available"}, nullptr, "Das Video ist in der gewählten Qualität nicht verfügbar."},
    {{"timed out", "Name or service not known", "getaddrinfo", "Temporary failure in name resolution",
      "Connection refused", "Network is unreachable"},
     nullptr, "Keine Verbindung zum Server. Bitte die Internetverbindung prüfen."},
    {{"ffmpeg", "ffprobe", "Postprocessing"}, nullptr, "FFmpeg fehlt oder ist fehlgeschlagen."},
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

}  // namespace

std::string failure_sentence(const std::string& raw, const std::string& link) {
    const std::string text = lower(without(raw, link));
    for (const FailureClass& c : kClasses)
        if (has_any(text, c.any) && (!c.also || text.find(c.also) != std::string::npos)) return c.sentence;
    return {};
}

std::string clean_engine_text(const std::string& raw, const std::string& link) {
    std::string text = sanitize_utf8(without(raw, link));
    if (text.rfind("ERROR:", 0) == 0) text.erase(0, 6);
    const std::string low = lower(text);
    size_t advice = std::string::npos;
    for (const char* a : kAdvice) advice = std::min(advice, low.find(a));
    if (advice != std::string::npos) text.erase(advice);
    // Control characters (C0, DEL and the C1 range U+0080..U+009F) become
    // blanks, then runs of blanks one.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1) {
            if (c1) ++i;
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
            continue;
        }
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out.push_back(static_cast<char>(c));
    }
    const char* trailing = " ;,:";
    size_t b = out.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    size_t e = out.find_last_not_of(trailing);
    return e == std::string::npos || e < b ? std::string() : out.substr(b, e - b + 1);
}

std::string explain_failure(const std::string& message, bool engine_message, const std::string& link) {
    if (!engine_message) return message;
    const std::string sentence = failure_sentence(message, link);
    const std::string cleaned = clean_engine_text(message, link);
    if (sentence.empty()) return cleaned;
    return cleaned.empty() ? sentence : sentence + " (" + cleaned + ")";
}

std::string short_failure(const std::string& message, bool engine_message, const std::string& link) {
    if (engine_message) {
        const std::string sentence = failure_sentence(message, link);
        if (!sentence.empty()) return sentence;
        return cut(clean_engine_text(message, link), 100);
    }
    return cut(message, 100);
}

std::string with_engine_age_hint(const std::string& shown, const std::string& message, bool engine_message,
                                 bool engine_outdated) {
    if (!engine_outdated || !engine_message) return shown;
    // Real texts: "ERROR: Unsupported URL: https://x.com/i/status/1",
    // "ERROR: [facebook] 1234: Cannot parse data; please report this issue
    // on ...", "ERROR: [vimeo] 1234: Unable to extract info section; ...".
    if (!has_any(lower(message), {"Unsupported URL", "Unable to extract", "Cannot parse data",
                                  "Confirm you are on the latest version", "No video formats found",
                                  "HTTP Error 400"}))
        return shown;
    // The engine's text may end without a full stop ("HTTP Error 400: Bad
    // Request"); the hint is a sentence of its own.
    std::string text = shown;
    if (!text.empty() && std::isalnum(static_cast<unsigned char>(text.back()))) text += '.';
    if (!text.empty()) text += ' ';
    return text + ENGINE_AGE_HINT;
}

}  // namespace vt
