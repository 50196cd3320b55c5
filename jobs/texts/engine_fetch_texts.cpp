/*
 * Turns the result of fetching the engine into one German message. engine_fetch_outcome_text()
 * chooses by r.failure and hands a failed transfer to download_text(), which chooses by
 * r.http.failure. The endings carry the next step: again() follows something the user has to do
 * first, later() follows a failure where waiting is the advice, and NOTHING_PLACED says that no
 * file was put in place.
 */
#include "jobs/texts/engine_fetch_texts.h"

#include "base/utf8.h"
#include "jobs/keys.h"

namespace vt {

namespace {

// Begins with "Danach", so the sentence before it has to name a step for the user.
std::string again() { return "Danach " + alt_key(Key::Update) + " erneut drücken."; }
std::string later() { return "Bitte später mit " + alt_key(Key::Update) + " erneut versuchen."; }
// These are plain pointers, and two of them or a pointer and a literal cannot be added, hence the
// std::string(...) in the sums below. NOT_LOADED ends with a space and NOTHING_PLACED begins with
// one.
const char* const NOT_LOADED = "Das Modul yt-dlp konnte nicht geladen werden: ";
const char* const NOTHING_PLACED = " Es wurde nichts abgelegt.";

std::string download_text(const EngineFetchResult& r) {
    // Names which of the two transfers failed. Both phrases read the same as subject and as
    // object, so they fit "für die Datei" as well as "die Datei ist größer".
    const std::string what = r.sums_failed ? "die Prüfsummenliste" : "die Datei";
    switch (r.http.failure) {
        case HttpFailure::no_connection:
            return NOT_LOADED + std::string("keine Verbindung zum Server. Bitte die Internetverbindung prüfen "
                                            "(hinter einem Proxy: dessen Einstellung im System). ") +
                   again();
        case HttpFailure::tls:
            return NOT_LOADED + std::string("die sichere Verbindung zum Server wurde nicht bestätigt "
                                            "(Zertifikat). Bitte Datum und Uhrzeit des Rechners prüfen. ") +
                   again();
        case HttpFailure::timeout:
            return NOT_LOADED + std::string("der Server antwortet nicht mehr.") + NOTHING_PLACED + " " + later();
        // With sums_failed and status 404 this reads "der Server meldet für die Prüfsummenliste
        // den Fehler 404."
        case HttpFailure::http_status:
            return NOT_LOADED + std::string("der Server meldet für ") + what + " den Fehler " +
                   std::to_string(r.http.status) + "." + NOTHING_PLACED + " " + later();
        // Both failures share one text, whether the first address or a redirect lacked https.
        case HttpFailure::not_https:
        case HttpFailure::redirect_not_https:
            return NOT_LOADED + std::string("der Server leitet auf eine unsichere Adresse (ohne https) um; "
                                            "ihr wird nicht gefolgt.") +
                   NOTHING_PLACED + " " + later();
        // The division drops the fraction: a limit of 52428800 bytes is shown as 50 MB, one of 1.5
        // MB as 1.
        case HttpFailure::too_large:
            return NOT_LOADED + what + " ist größer als " + std::to_string(r.max_bytes / (1024 * 1024)) +
                   " MB und wurde verworfen." + NOTHING_PLACED + " " + later();
        case HttpFailure::cut_short:
            return NOT_LOADED + std::string("die Übertragung brach vor dem Ende ab.") + NOTHING_PLACED + " " + later();
        case HttpFailure::write_failed:
            return NOT_LOADED + std::string("die Datei konnte nicht in den Ordner '") + u8string_of(r.folder) +
                   "' geschrieben werden (ist der Datenträger voll?). " + again();
        // Neither value names a transfer error, so both leave the switch and get the general text
        // below. There is no default label, which lets a compiler warn when a new HttpFailure
        // value has no case.
        case HttpFailure::stopped:
        case HttpFailure::none: break;
    }
    return NOT_LOADED + std::string("unbekannter Fehler.") + NOTHING_PLACED + " " + later();
}

}  // namespace

std::string engine_fetch_start_text() { return "Modul yt-dlp wird aus dem Internet geladen, bitte warten..."; }

std::string engine_fetch_progress_text(int percent) {
    return "Modul yt-dlp wird geladen: " + std::to_string(percent) + " %";
}

// Which other fields are read depends on r.failure: the version on success, runtime_found for an
// old Python, system_reason when placing fails. Whoever reports a failure has to fill the fields
// its text quotes.
std::string engine_fetch_outcome_text(const EngineFetchResult& r) {
    const std::string folder = u8string_of(r.folder);
    switch (r.failure) {
        case FetchFailure::none: return "Modul geladen: yt-dlp " + r.version + ".";
        case FetchFailure::runtime_missing:
            return "Das Modul yt-dlp braucht Python 3.9 oder neuer, aber python3 wurde nicht gefunden. Bitte "
                   "python3 installieren (zum Beispiel mit 'sudo apt install python3'). " +
                   again();
        case FetchFailure::runtime_too_old:
            return "Das Modul yt-dlp braucht Python 3.9 oder neuer, gefunden wurde Python " + r.runtime_found +
                   ". Bitte ein neueres python3 installieren. " + again();
        case FetchFailure::folder_not_writable:
            return "Das Modul kann nicht in den Ordner '" + folder +
                   "' gelegt werden: Das Programm darf dort nicht schreiben. Bitte den Ordner des Programms an "
                   "einen Ort verschieben, an dem es schreiben darf (zum Beispiel unter Dokumente). " +
                   again();
        // The only case that reads r.http; the others are told apart by r.failure alone.
        case FetchFailure::download: return download_text(r);
        // Only the file's name is given here, as the checksum list is searched for a name; the
        // cases about placing show the whole path.
        case FetchFailure::not_in_sums:
            return NOT_LOADED + std::string("die Prüfsummenliste des Herstellers nennt die Datei ") +
                   u8string_of(r.engine.filename()) + " nicht." + NOTHING_PLACED + " " + later();
        case FetchFailure::checksum_mismatch:
            return NOT_LOADED + std::string("die geladene Datei stimmt nicht mit der Prüfsumme des Herstellers "
                                            "überein und wurde verworfen.") +
                   NOTHING_PLACED + " " + later();
        case FetchFailure::place_failed:
            return NOT_LOADED + std::string("die geprüfte Datei konnte nicht als '") + u8string_of(r.engine) +
                   "' abgelegt werden (" + r.system_reason + "). Bitte prüfen, ob die Datei gerade benutzt wird. " +
                   again();
        // The file is already in its place here, so NOTHING_PLACED would be untrue. The user is
        // asked to delete it before the key is pressed again.
        case FetchFailure::no_version:
            return "Das Modul wurde als '" + u8string_of(r.engine) +
                   "' abgelegt, antwortet aber nicht auf die Frage nach seiner Version. Bitte die Datei löschen. " +
                   again();
        // A stop can come before or after the file is put in place. With r.placed set the module
        // is there and the same key now updates it; otherwise nothing was left behind.
        case FetchFailure::stopped:
            if (r.placed)
                return "Laden des Moduls abgebrochen. Das geprüfte Modul liegt bereits in '" + folder + "'; mit " +
                       alt_key(Key::Update) + " wird es aktualisiert.";
            return "Laden des Moduls abgebrochen." + std::string(NOTHING_PLACED);
    }
    // Each case above returns, so this is reached only by a value without a case.
    return NOT_LOADED + std::string("unbekannter Fehler.");
}

// Names the same key as again() and later(), since one key both loads a missing module and updates
// an existing one.
std::string engine_missing_text() {
    return "Fehler: Das Modul yt-dlp ist nicht installiert. Mit " + alt_key(Key::Update) +
           " wird es aus dem Internet in den Ordner des Programms geladen.";
}

}  // namespace vt
