/*
 * Builds the German sentences around a download run: what is missing before it starts, why a
 * folder or cookie file is refused, how each video goes and how the run ends. Functions returning
 * std::string give parts that a caller still joins or wraps; those returning UserText have passed
 * through german() and are ready to show. The numbers, limits and error codes come in as arguments
 * or constants, and no function here checks a folder or file itself.
 */
#include "jobs/texts/run_texts.h"

#include <string_view>
#include <unordered_map>

#include "jobs/keys.h"
#include "jobs/texts/german.h"
#include "jobs/run/run_result.h"
#include "jobs/texts/delivery_texts.h"
#include "jobs/texts/steps.h"
#include "jobs/texts/system_texts.h"

namespace vt {

// The shortcut is taken from alt_key() here and below, so a sentence names whatever key belongs to
// that Key instead of repeating a letter.
UserText no_link_text() {
    return german("Bitte zuerst einen Link eintragen. Mit " + alt_key(Key::Link) + " in das Linkfeld wechseln.");
}

UserText nothing_checked_text() {
    return german("Bitte mindestens ein Video auswaehlen. In der Liste mit " + alt_key(Key::SelectAll) +
                  " alle oder mit der Leertaste einzelne Videos auswählen.");
}

UserText no_target_folder_text() {
    return german("Bitte einen Zielordner auswaehlen. Mit " + alt_key(Key::TargetFolder) + " den Zielordner wählen.");
}

std::string check_link_step() {
    return "Bitte den Link im Browser prüfen und mit " + alt_key(Key::Link) + " den Link eines einzelnen Videos einfügen.";
}

UserText no_videos_found_text() { return german("Keine Videos zu diesem Link gefunden. " + check_link_step()); }

// Returns the final text untouched when nothing is left checked. An empty final text gives the
// hint alone, without a leading blank, because joined() skips empty parts.
UserText with_retry_hint(const UserText& final_text, bool any_still_checked) {
    if (!any_still_checked) return final_text;
    return joined(final_text, german("Nicht geladene Videos bleiben ausgewählt; " + alt_key(Key::Download) +
                                     " versucht sie erneut."));
}

std::string cookie_file_not_netscape_text() {
    return "Die Cookie-Datei ist keine Cookie-Datei im Netscape-Format. Bitte sie mit einer Browser-Erweiterung neu "
           "exportieren und mit " + alt_key(Key::CookieFile) + " wählen.";
}

std::string cookie_file_not_read_text(const std::string& file) {
    return "Die Cookie-Datei '" + shown_path(file) + "' lässt sich nicht lesen. Bitte mit " + alt_key(Key::CookieFile) +
           " eine Cookie-Datei wählen, die Sie öffnen dürfen.";
}

// The limit is passed in, so the number in the sentence is the one the caller gives:
// cookie_refusal_text() hands over COOKIE_FILE_MAX_MB.
std::string cookie_file_too_large_text(int max_megabytes) {
    return "Die Cookie-Datei ist größer als " + std::to_string(max_megabytes) +
           " MB; so groß ist keine exportierte Cookie-Datei. Bitte sie mit einer Browser-Erweiterung neu exportieren "
           "und mit " + alt_key(Key::CookieFile) + " wählen.";
}

std::string cookie_copy_not_made_text(const std::string& parent) {
    return "Die Cookie-Datei wird nur als Kopie an yt-dlp gegeben, und im temporären Ordner '" + shown_path(parent) +
           "' lässt sich dafür kein Ordner anlegen. Bitte dort Platz schaffen, oder mit " + alt_key(Key::CookieFile) +
           " die Cookie-Datei leeren und ohne sie laden.";
}

// Adds the lead without looking for one already there, so it belongs on a bare sentence and only
// once.
UserText error_text(const UserText& problem) { return german("Fehler: " + problem.str()); }

namespace {

// `sentence` must bring its own full stop, since only a blank is put before the step.
std::string choose_another(const std::string& sentence) { return sentence + " " + target_folder_step(); }

// Prints `pos` as given, so callers count from 1: 2 and 5 give "2 von 5".
std::string of_total(int pos, int total) { return std::to_string(pos) + " von " + std::to_string(total); }

}  // namespace

// Needs a text that starts with the drive's letter and colon; with fewer than two characters
// substr(2) would throw. "D:Videos" names the drive 'D:' and proposes 'D:\Videos', the same text
// with the backslash put in after its second character.
std::string drive_relative_folder_text(const std::string& text) {
    return "Im Zielordner '" + shown_path(text) + "' fehlt nach dem Laufwerk '" + text.substr(0, 2) + "' ein \\. Bitte mit " +
           alt_key(Key::TargetFolder) + " einen vollständigen Pfad wie '" + text.substr(0, 2) + "\\" +
           shown_path(text.substr(2)) + "' wählen.";
}

std::string reserved_folder_name_text(const std::string& part) {
    return choose_another("Der Zielordner-Name '" + part + "' ist unter Windows reserviert.");
}

std::string folder_path_too_long_text(std::size_t max_length) {
    return "Der Zielordner-Pfad ist zu lang (mehr als " + std::to_string(max_length) + " Zeichen). Bitte mit " +
           alt_key(Key::TargetFolder) + " einen kürzeren Zielordner wählen.";
}

std::string folder_is_a_file_text(const std::string& text) {
    return choose_another("Der Zielordner '" + shown_path(text) + "' ist eine Datei, kein Ordner.");
}

// A clear `ec` means that no system error was reported and yet there is no folder; with no reason
// to name, the sentence says "Es ist kein Ordner." instead.
UserText folder_not_made_text(const std::string& text, const std::error_code& ec) {
    const std::string problem = "Der Zielordner '" + shown_path(text) + "' konnte nicht angelegt werden.";
    return german((ec ? with_system_reason(problem, ec) : problem + " Es ist kein Ordner.") + " " + target_folder_step());
}

UserText folder_not_writable_text(const std::string& text) {
    return german("Der Zielordner '" + shown_path(text) + "' ist nicht beschreibbar. " + target_folder_step());
}

// Ends in a different step from the target folder's texts: here the remedy is to unpack the
// program elsewhere, not to choose another folder.
UserText download_folder_not_made_text(const std::string& folder, const std::error_code& ec) {
    return german(with_system_reason("Der Download-Ordner '" + shown_path(folder) + "' konnte nicht angelegt werden.", ec) +
                  " Bitte das Programm in einen Ordner entpacken, in dem Sie schreiben dürfen.");
}

UserText loading_text(int pos, int total, const std::string& title) {
    return german("Lade " + of_total(pos, total) + ": " + title);
}

UserText checking_text(int pos, int total, const std::string& title) {
    return german("Video " + of_total(pos, total) + " wird geprüft: " + title);
}

UserText progress_text(int pos, int total, const std::string& title, const std::string& percent) {
    return german("Video " + of_total(pos, total) + " (" + title + "): " + percent);
}

// The wording of progress_text() without the title; a change to one usually belongs in the other.
UserText spoken_progress_text(int pos, int total, const std::string& percent) {
    return german("Video " + of_total(pos, total) + ": " + percent);
}

// WITHOUT_SOUND is appended directly to "fertig", so the constant has to bring its own leading
// blank; delivered_outcome() relies on the same.
UserText finished_video_text(int pos, int total, const std::string& title, bool without_sound) {
    return german("Video " + of_total(pos, total) + " fertig" + (without_sound ? WITHOUT_SOUND : "") + ": " + title);
}

std::string delivered_outcome(bool without_sound) { return std::string("fertig") + (without_sound ? WITHOUT_SOUND : ""); }

UserText failed_video_text(const std::string& title, const UserText& failure) {
    return german("Fehler bei '" + title + "': " + failure.str());
}

// Tells several failures as one text, each given as the video's position and its bare sentence.
// Positions 2, 3 and 4 with the sentences A, B and B become "Videos 2 bis 4 fehlgeschlagen, 2
// davon: B". Positions 2 and 5, both with A, become "2 Videos fehlgeschlagen: A". Sentences are
// grouped only when they are equal to the letter, so a title or number inside one would split the
// group.
UserText failures_together_text(const std::vector<std::pair<int, UserText>>& failures) {
    if (failures.empty()) return {};
    if (failures.size() == 1)
        return german("Video " + std::to_string(failures[0].first) + " fehlgeschlagen: " + failures[0].second.str());
    // A stretch needs each position to be exactly one above the one before, in the order given: 2,
    // 3, 4 is one, while 3, 2 or 2, 2 is not and is told as a count.
    bool stretch = true;
    for (std::size_t i = 1; i < failures.size(); ++i) stretch = stretch && failures[i].first == failures[i - 1].first + 1;
    std::string text = stretch ? "Videos " + std::to_string(failures.front().first) + " bis " +
                                     std::to_string(failures.back().first) + " fehlgeschlagen"
                               : std::to_string(failures.size()) + " Videos fehlgeschlagen";
    // The most common failure; the first of equally common ones. A list of
    // thousands may fail at once: counted in one pass.
    std::unordered_map<std::string_view, std::size_t> counts;
    // The keys are views, not copies, so the texts in `failures` must stay in place as long as
    // `counts` is used.
    for (const auto& f : failures) ++counts[f.second.str()];
    std::size_t best = 0, best_count = 0;
    // Walks the list and not the map, whose order is unspecified. Only a higher count replaces the
    // best one, which keeps the earliest among equals: with A, B, B, A both count 2 and A stays.
    for (std::size_t i = 0; i < failures.size(); ++i)
        if (const std::size_t count = counts[failures[i].second.str()]; count > best_count) {
            best = i;
            best_count = count;
        }
    // When all share one sentence, "davon" would have nothing to set apart and is left out.
    if (best_count == failures.size()) return german(text + ": " + failures[best].second.str());
    return german(text + ", " + std::to_string(best_count) + " davon: " + failures[best].second.str());
}

// An ended run tells how many are done out of the total and leaves failures out. A run that went
// through names the total, and failures only if there were some: 5 with 2 failed gives "5 Video(s)
// verarbeitet, davon 2 fehlgeschlagen."
UserText run_finished_text(const RunResult& r) {
    if (r.ended) return german("Download abgebrochen. " + of_total(r.done, r.total) + " Video(s) fertig.");
    std::string text = "Download abgeschlossen. " + std::to_string(r.total) + " Video(s) verarbeitet";
    if (r.failed > 0) text += ", davon " + std::to_string(r.failed) + " fehlgeschlagen";
    return german(text + ".");
}

// The meaning of `r.path` changes with the kind: the cookie file itself for not_read, but the
// temporary folder meant to hold the copy for copy_not_made. The other two kinds do not use it.
UserText cookie_refusal_text(const CookieRefusal& r) {
    switch (r.kind) {
    case CookieRefusal::Kind::not_netscape: return german(cookie_file_not_netscape_text());
    case CookieRefusal::Kind::not_read: return german(cookie_file_not_read_text(r.path));
    case CookieRefusal::Kind::too_large: return german(cookie_file_too_large_text(COOKIE_FILE_MAX_MB));
    case CookieRefusal::Kind::copy_not_made: return german(cookie_copy_not_made_text(r.path));
    }
    return {};
}

}  // namespace vt
