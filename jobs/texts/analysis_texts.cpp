#include "jobs/texts/analysis_texts.h"

#include <cstdio>

#include "base/utf8.h"
#include "jobs/keys.h"
#include "jobs/texts/run_texts.h"

namespace vt {

namespace {

std::string title_or(const VideoEntry& e, const char* fallback) {
    if (!e.title.empty()) return e.title;
    const std::string id = clean_title(e.id);  // the id is shown, not used, here
    return id.empty() ? fallback : id;
}

}  // namespace

std::string entry_label(const VideoEntry& e) {
    std::string title = title_or(e, "Unbenanntes Video");
    if (e.duration <= 0) return title;
    // Whole seconds, fraction dropped; minutes are not folded into hours.
    long long secs = static_cast<long long>(e.duration);
    char buf[64];
    std::snprintf(buf, sizeof buf, " (%lld:%02lld Min.)", secs / 60, secs % 60);
    return title + buf;
}

std::string row_label(const VideoEntry& e, const std::string& reason) {
    return reason.empty() ? entry_label(e) : entry_label(e) + " \u2013 " + reason;
}

std::string entry_title(const VideoEntry& e) { return title_or(e, "Video"); }

std::string found_status(std::size_t count) {
    return std::to_string(count) +
           " Video(s) gefunden und ausgewaehlt. Auswahl kann mit Leertaste geaendert werden.";
}

std::string found_status_with_known(std::size_t count, std::size_t known) {
    if (known == 0) return found_status(count);
    return std::to_string(count) + " Video(s) gefunden, davon " + std::to_string(known) +
           " schon geladen (nicht ausgewählt). Auswahl kann mit Leertaste geaendert werden; " + alt_key(Key::SelectAll) +
           " wählt alle aus.";
}

std::string found_status_with_note(std::size_t count, std::size_t known, const std::string& note) {
    const std::string found = found_status_with_known(count, known);
    return note.empty() ? found : found + " " + note;
}

std::string no_information_text() { return "Keine Informationen zu diesem Link gefunden. " + check_link_step(); }

std::string analysis_failed_text(const std::string& why) { return "Fehler beim Analysieren: " + why; }

std::string private_options_failure_text() {
    return "Der private Ordner für Passwort oder Zugangsdaten des Links ließ sich nicht anlegen; der Link wurde "
           "nicht abgerufen. Bitte prüfen, ob im Ordner für temporäre Dateien Platz ist, und erneut versuchen.";
}

std::string password_question(const std::string& video, bool wrong) {
    const std::string question = "Das Video \u201e" + video + "\u201c ist durch ein Passwort geschützt. Bitte das Passwort eingeben.";
    return wrong ? "Das Passwort war falsch. " + question : question;
}

std::string reading_link_text(std::size_t index, std::size_t count) {
    return "Analysiere Link " + std::to_string(index + 1) + " von " + std::to_string(count) + ", bitte warten...";
}

std::string links_found_text(const LinksSummary& summary, std::size_t count, std::size_t known) {
    std::string text;
    if (count == 0)
        text = "Keiner der " + std::to_string(summary.links) + " Links ergab Videos.";
    else
        text = std::to_string(summary.with_videos) + " von " + std::to_string(summary.links) +
               " Links ergaben Videos: " + found_status_with_known(count, known);
    for (const LinkFailure& f : summary.failures) text += " Link " + f.link + ": " + analysis_failed_text(f.why);
    return text;
}

}  // namespace vt
