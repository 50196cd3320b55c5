/*
 * Builds the sentences around an analysis from the values handed in and keeps no state. The pieces
 * nest: a row is the entry's label plus its ending, the result for several links wraps the count
 * of videos, and each failed link brings its whole failure sentence. What the engine said loses
 * the link's user info here before it becomes a UserText.
 */
#include "jobs/texts/analysis_texts.h"

#include <algorithm>
#include <cstdio>

#include "base/utf8.h"
#include "jobs/keys.h"
#include "jobs/links.h"
#include "jobs/texts/engine_texts.h"
#include "jobs/texts/german.h"
#include "jobs/texts/system_texts.h"
#include "jobs/texts/run_texts.h"

namespace vt {

namespace {

// A title is taken as it stands; only the id goes through clean_title(), and an id of which
// nothing is left counts as missing, so the fallback steps in.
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
    // 205.9 becomes 205 seconds and reads 3:25; 3725 reads 62:05. Even the longest long long fits
    // into the 64 bytes.
    char buf[64];
    std::snprintf(buf, sizeof buf, " (%lld:%02lld Min.)", secs / 60, secs % 60);
    return title + buf;
}

// row_label() is exactly entry_label() plus this, so a caller that has the label already can
// append the ending alone and get the same row.
std::string row_ending(const std::string& reason) { return reason.empty() ? std::string() : " \u2013 " + reason; }

std::string row_label(const VideoEntry& e, const std::string& reason) { return entry_label(e) + row_ending(reason); }

std::string entry_title(const VideoEntry& e) { return title_or(e, "Video"); }

std::string found_status(std::size_t count) {
    return std::to_string(count) +
           " Video(s) gefunden und ausgewaehlt. Auswahl kann mit Leertaste geaendert werden.";
}

std::string found_status_with_known(std::size_t count, std::size_t known) {
    // `known` is a part of `count`, not added to it: 5 and 2 say five videos found, two of these
    // loaded already.
    if (known == 0) return found_status(count);
    return std::to_string(count) + " Video(s) gefunden, davon " + std::to_string(known) +
           " schon geladen (nicht ausgewählt). Auswahl kann mit Leertaste geaendert werden; " + alt_key(Key::SelectAll) +
           " wählt alle aus.";
}

UserText logged_lines_text(const std::vector<LoggedLine>& logged) {
    std::vector<std::string> said;
    std::string text;
    for (const LoggedLine& l : logged) {
        std::string sentence = without_user_info_of(logged_error_text(l.line, l.link), l.link);
        // The finished sentences are compared, not the engine's lines: different lines that end in
        // the same wording are said once, at the place of the first.
        if (std::find(said.begin(), said.end(), sentence) != said.end()) continue;
        text += (text.empty() ? "" : " ") + sentence;
        // Moved only after it was appended to the text, for the move leaves `sentence` without a
        // usable value.
        said.push_back(std::move(sentence));
    }
    return german(std::move(text));
}

UserText found_status_with_note(std::size_t count, std::size_t known, const std::vector<LoggedLine>& logged) {
    return joined(german(found_status_with_known(count, known)), logged_lines_text(logged));
}

std::string no_information_text() { return "Keine Informationen zu diesem Link gefunden. " + check_link_step(); }

UserText analysis_failure_reason(const AnalysisFailure& f) {
    // Each case reads only its own fields of the failure. There is no default; a value outside the
    // cases falls through to the general sentence below.
    switch (f.problem) {
        case AnalysisProblem::engine:
            // engine_failure() is given the link as well, so the user info is taken out of its
            // finished text, not out of the single lines.
            return german(without_user_info_of(
                engine_failure(f.engine_failure, f.end, f.line, f.engine_line, f.program, f.link).text, f.link));
        case AnalysisProblem::no_information: return german(no_information_text());
        case AnalysisProblem::private_folder: return german(private_options_failure_text());
        case AnalysisProblem::cookie_file: return cookie_refusal_text(f.cookie_refusal);
        case AnalysisProblem::thrown: return fault_text(f.fault);
    }
    return german("Ein unerwarteter Fehler ist aufgetreten.");
}

UserText analysis_failed_text(const AnalysisFailure& failure) {
    return german("Fehler beim Analysieren: " + analysis_failure_reason(failure).str());
}

std::string private_options_failure_text() {
    return "Der private Ordner für Passwort oder Zugangsdaten des Links ließ sich nicht anlegen; der Link wurde "
           "nicht abgerufen. Bitte prüfen, ob im Ordner für temporäre Dateien Platz ist, und erneut versuchen.";
}

std::string password_question(const std::string& video, bool wrong) {
    const std::string question = "Das Video \u201e" + video + "\u201c ist durch ein Passwort geschützt. Bitte das Passwort eingeben.";
    return wrong ? "Das Passwort war falsch. " + question : question;
}

UserText reading_link_text(std::size_t index, std::size_t count) {
    return german("Analysiere Link " + std::to_string(index + 1) + " von " + std::to_string(count) + ", bitte warten...");
}

UserText links_found_text(const LinksSummary& summary, std::size_t count, std::size_t known) {
    std::string text;
    // Three links, two with videos, five videos and none known give "2 von 3 Links ergaben Videos:
    // 5 Video(s) gefunden und ausgewaehlt. ..."; `count` is videos, the summary's numbers are
    // links.
    if (count == 0)
        text = "Keiner der " + std::to_string(summary.links) + " Links ergab Videos.";
    else
        text = std::to_string(summary.with_videos) + " von " + std::to_string(summary.links) +
               " Links ergaben Videos: " + found_status_with_known(count, known);
    // The leading space needs a sentence before it, which both branches above supply.
    for (const LinkFailure& f : summary.failures) text += " Link " + f.link + ": " + analysis_failed_text(f.why).str();
    return joined(german(std::move(text)), logged_lines_text(summary.logged));
}

UserText ready_text() { return german("Bereit."); }
UserText analysing_text() { return german("Analysiere Link, bitte warten..."); }
UserText analysis_ended_text() { return german("Analyse abgebrochen."); }
UserText all_checked_text() { return german("Alle Videos ausgewaehlt."); }
UserText none_checked_text() { return german("Auswahl aufgehoben."); }

}  // namespace vt
