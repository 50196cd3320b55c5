/*
 * Turns the typed result of an engine fetch into the German the user reads.
 * engine_fetch_outcome_text hands the result to outcome_text, which picks the wording by the fetch
 * failure; a failed download goes on to download_text, which picks again by the HTTP failure, and
 * failed checks of the release share the frame in check_text. The sentences are joined from
 * fragments, so spaces and full stops at their edges matter. The functions only read the result
 * and keep nothing between calls.
 */
#include "jobs/texts/engine_fetch_texts.h"

#include "base/utf8.h"
#include "jobs/keys.h"
#include "jobs/texts/german.h"
#include "jobs/texts/system_texts.h"

namespace vt {

namespace {

// Follows a step the user has to do first ("Danach ..."), such as checking the connection. later()
// is for causes the user can only wait out, so it carries the whole request itself.
std::string again() { return "Danach " + alt_key(Key::Update) + " erneut drücken."; }
std::string later() { return "Bitte später mit " + alt_key(Key::Update) + " erneut versuchen."; }
const char* const NOT_LOADED = "Das Modul yt-dlp konnte nicht geladen werden: ";
// Begins with a space because it is appended straight after a full stop; what follows it has to
// bring its own space.
const char* const NOTHING_PLACED = " Es wurde nichts verändert.";

// The phrases are feminine with "die", so each reads right both as subject ("die Datei ist größer
// als") and after "für" in download_text. A masculine noun here would break one of the two.
std::string item_text(ReleaseItem item) {
    switch (item) {
        case ReleaseItem::latest: return "die Frage nach der neuesten Version";
        case ReleaseItem::spec: return "die Freigabeliste (_update_spec)";
        case ReleaseItem::sums: return "die Prüfsummenliste";
        case ReleaseItem::signature: return "die Signatur der Prüfsummenliste";
        // Leaves the switch for the plain "die Datei", which also covers a value outside the list.
        // Without a default label a compiler can still warn about an enumerator that has no case.
        case ReleaseItem::file: break;
    }
    return "die Datei";
}

// The ending depends on who can act: again() after something the user can put right, later() where
// only the server can. An HTTP status 503 on the checksum list reads "der Server meldet für die
// Prüfsummenliste den Fehler 503.", then that nothing changed, then later().
std::string download_text(const EngineFetchResult& r) {
    const std::string what = item_text(r.item);
    switch (r.http.failure) {
        case HttpFailure::no_connection:
            // NOT_LOADED is a plain pointer and two pointers cannot be added, so the literal after
            // it is wrapped in std::string first.
            return NOT_LOADED + std::string("keine Verbindung zum Server. Bitte die Internetverbindung prüfen "
                                            "(hinter einem Proxy: dessen Einstellung im System). ") +
                   again();
        case HttpFailure::tls:
            return NOT_LOADED + std::string("die sichere Verbindung zum Server wurde nicht bestätigt "
                                            "(Zertifikat). Bitte Datum und Uhrzeit des Rechners prüfen. ") +
                   again();
        case HttpFailure::timeout:
            return NOT_LOADED + std::string("der Server antwortet nicht mehr.") + NOTHING_PLACED + " " + later();
        case HttpFailure::http_status:
            return NOT_LOADED + std::string("der Server meldet für ") + what + " den Fehler " +
                   std::to_string(r.http.status) + "." + NOTHING_PLACED + " " + later();
        case HttpFailure::not_https:
        case HttpFailure::redirect_not_https:
            return NOT_LOADED + std::string("der Server leitet auf eine unsichere Adresse (ohne https) um; "
                                            "ihr wird nicht gefolgt.") +
                   NOTHING_PLACED + " " + later();
        case HttpFailure::too_large:
            // The limit is shown in units of 1024 * 1024 bytes: 52428800 reads as "50 MB".
            return NOT_LOADED + what + " ist größer als " + std::to_string(r.max_bytes / (1024 * 1024)) +
                   " MB und wurde verworfen." + NOTHING_PLACED + " " + later();
        case HttpFailure::cut_short:
            return NOT_LOADED + std::string("die Übertragung brach vor dem Ende ab.") + NOTHING_PLACED + " " + later();
        case HttpFailure::write_failed: {
            // Kept without a full stop because the two ways on differ: one continues in brackets,
            // the other closes the sentence before the system's reason is added.
            const std::string problem = NOT_LOADED + std::string("die Datei konnte nicht in den Ordner '") +
                                        u8string_of(r.folder) + "' geschrieben werden";
            // Without the system's word the likeliest cause is asked, not told.
            if (!r.system_error) return problem + " (ist der Datenträger voll?). " + again();
            return with_system_reason(problem + ".", r.system_error) + " " + again();
        }
        // Neither has a sentence here; both end in the unknown error below.
        case HttpFailure::stopped:
        case HttpFailure::none: break;
    }
    return NOT_LOADED + std::string("unbekannter Fehler.") + NOTHING_PLACED + " " + later();
}

// A failed check of the release: what failed, that nothing changed, and the step.
std::string check_text(const std::string& what) {
    // `what` has to be a clause that continues after the colon of NOT_LOADED and ends with its own
    // full stop, because NOTHING_PLACED starts a new sentence.
    return NOT_LOADED + what + NOTHING_PLACED + " " + later() +
           " Bleibt der Fehler, die Datei bitte nicht von Hand ersetzen.";
}

// The lock lines keep this system at an older release.
std::string held_text(const EngineFetchResult& r) {
    // r.latest is the newest release, r.tag the one this system is held at; swapping them would
    // turn the advice round. The leading space lets the text follow a finished sentence.
    return " Neuere Versionen (die neueste ist " + r.latest +
           ") gibt der Hersteller für dieses System nicht frei, weil sie auf diesem Betriebssystem nicht laufen; "
           "erst ein neueres Betriebssystem bekommt sie. Bis dahin bleibt " + r.tag + " die passende Version.";
}

std::string walls_text(const EngineFetchResult& r) {
    // Empty for a file that passes, so outcome_text can append the result without asking. The
    // sentence names 32-bit Windows outright and therefore fits only while passes_walls is false
    // for no other kind of file.
    if (r.passes_walls) return {};
    return " Hinweis: Diese Fassung für 32-Bit-Windows (" + r.file_name +
           ") kann die Sperre von Vimeo nicht passieren; Vimeo-Videos laden nur mit einem 64-Bit-Windows sicher.";
}


// Each case returns a complete text, and each failure is told with the step that fits it: waiting,
// changing something on the computer, or getting a new file.
std::string outcome_text(const EngineFetchResult& r) {
    const std::string folder = u8string_of(r.folder);
    switch (r.failure) {
        case FetchFailure::none: {
            const std::string held = r.held ? held_text(r) : std::string();
            // Returns before the sentence about signature and checksum, so an engine that was
            // already current is not reported as freshly checked.
            if (r.current) return "Das Modul ist aktuell: yt-dlp " + r.version + "." + held;
            const std::string checked = " Signatur und Prüfsumme des Herstellers stimmen.";
            // Both tests are needed. An empty `before` has no old version to show, and an equal
            // one is no update: "2025.01.15" before "2025.02.19" gives "Modul aktualisiert" with
            // both versions, while "2025.02.19" twice gives "Modul geladen".
            if (!r.before.empty() && r.before != r.version)
                return "Modul aktualisiert: yt-dlp " + r.before + " \u2192 " + r.version + "." + checked + held +
                       walls_text(r);
            return "Modul geladen: yt-dlp " + r.version + "." + checked + held + walls_text(r);
        }
        case FetchFailure::no_release_file:
            // No key is offered, since loading again would find no file for this machine either;
            // the user gets the way by hand instead.
            return "Für diesen Rechner (" + r.machine +
                   ") gibt der Hersteller keine fertige Datei des Moduls yt-dlp heraus. Bitte die Datei 'yt-dlp' "
                   "(braucht Python 3.10 oder neuer) von https://github.com/yt-dlp/yt-dlp/releases laden, als "
                   "'yt-dlp' in den Ordner '" + folder + "' legen und mit 'chmod 755' ausführbar machen.";
        case FetchFailure::download: return download_text(r);
        case FetchFailure::no_tag:
            return NOT_LOADED + std::string("der Server hat auf die Frage nach der neuesten Version keine Version "
                                            "genannt.") +
                   NOTHING_PLACED + " " + later();
        // Does not end in later(): waiting does not make the operating system newer.
        case FetchFailure::system_refused:
            return NOT_LOADED + std::string("der Hersteller gibt laut seiner Freigabeliste für dieses System keine "
                                            "Version frei (das Betriebssystem ist zu alt).") +
                   NOTHING_PLACED + " Erst ein neueres Betriebssystem bekommt das Modul wieder.";
        case FetchFailure::folder_not_writable: {
            const std::string problem = "Das Modul kann nicht in den Ordner '" + folder + "' gelegt werden";
            // Eight names taken in a row say nothing of a cause: the folder
            // is then treated as one the program may not write.
            const std::string why = !r.system_error || is_access_denied(r.system_error)
                                        ? problem + ": Das Programm darf dort nicht schreiben."
                                        : with_system_reason(problem + ".", r.system_error);
            return why +
                   " Bitte den Ordner des Programms an einen Ort verschieben, an dem es schreiben darf (zum "
                   "Beispiel unter Dokumente). " +
                   again();
        }
        // This case and the others that use check_text concern the release itself, so they share
        // its frame and differ only in the clause about what failed.
        case FetchFailure::signature_missing:
            return check_text("zur Prüfsummenliste fehlt die Signatur des Herstellers (SHA2-256SUMS.sig).");
        case FetchFailure::signature_damaged:
            return check_text("die Signatur der Prüfsummenliste ist beschädigt oder von unbekannter Art.");
        case FetchFailure::signature_other_key:
            return check_text("die Prüfsummenliste ist nicht mit dem Schlüssel des Herstellers signiert.");
        case FetchFailure::signature_bad:
            return check_text("die Signatur passt nicht zur Prüfsummenliste; die Liste wurde verändert.");
        // Kept out of check_text because the key is part of the program: fetching again would meet
        // the same key, so the step is a new copy of the program.
        case FetchFailure::key_unusable:
            return NOT_LOADED + std::string("der eingebaute Schlüssel des Herstellers ist unlesbar.") +
                   NOTHING_PLACED + " Bitte das Programm neu herunterladen und entpacken.";
        case FetchFailure::not_in_sums:
            return check_text("die signierte Prüfsummenliste des Herstellers nennt die Datei " + r.file_name +
                              " nicht.");
        case FetchFailure::checksum_mismatch:
            return check_text("die geladene Datei stimmt nicht mit ihrer Zeile in der signierten Prüfsummenliste "
                              "überein und wurde verworfen.");
        case FetchFailure::place_failed:
            // The file name goes into a finished sentence before with_system_reason adds the
            // cause; the step and again() come after that.
            return with_system_reason(NOT_LOADED + std::string("die geprüfte Datei konnte nicht als '") +
                                          u8string_of(r.engine) + "' abgelegt werden.",
                                      r.system_error) +
                   " Bitte prüfen, ob die Datei gerade benutzt wird. " + again();
        case FetchFailure::no_version:
            // The file is in place by now, so neither NOT_LOADED nor NOTHING_PLACED would be true.
            // Deleting it comes first, then the new attempt.
            return "Das Modul wurde als '" + u8string_of(r.engine) +
                   "' abgelegt, antwortet aber nicht auf die Frage nach seiner Version. Bitte die Datei löschen. " +
                   again();
        case FetchFailure::stopped:
            // A stop can arrive after the checked file was put in place; saying that nothing
            // changed would then be wrong.
            if (r.placed)
                return "Laden des Moduls abgebrochen. Das geprüfte Modul liegt bereits in '" + folder + "'.";
            return "Laden des Moduls abgebrochen." + std::string(NOTHING_PLACED);
    }
    // Every case above returns, so only a value without a case gets here.
    return NOT_LOADED + std::string("unbekannter Fehler.");
}

}  // namespace

UserText engine_fetch_start_text() {
    return german("Modul yt-dlp: neueste Version wird beim Hersteller erfragt, bitte warten...");
}

UserText engine_fetch_progress_text(int percent) {
    // The number is printed as it comes, without rounding or a check of its range.
    return german("Modul yt-dlp wird geladen: " + std::to_string(percent) + " %");
}

UserText engine_fetch_outcome_text(const EngineFetchResult& result) { return german(outcome_text(result)); }

UserText engine_missing_text() {
    return german("Fehler: Das Modul yt-dlp ist nicht installiert. Mit " + alt_key(Key::Update) +
                  " wird es aus dem Internet in den Ordner des Programms geladen.");
}

}  // namespace vt
