#include "jobs/texts/engine_update_texts.h"

#include <cstdio>

#include "engine/ytdlp_output.h"
#include "jobs/keys.h"
#include "jobs/texts/engine_texts.h"

namespace vt {

std::string engine_age_note(const CivilDate& release) {
    char date[48];
    std::snprintf(date, sizeof date, "%02u.%02u.%04d", release.day, release.month, release.year);
    return std::string("Bereit. Hinweis: Das Modul yt-dlp ist vom ") + date +
           " und damit älter als 90 Tage. Videoseiten ändern sich oft; mit " + alt_key(Key::Update) + " wird es aktualisiert.";
}

std::string engine_age_hint() {
    return "Das Modul ist älter als 90 Tage; eine Aktualisierung mit " + alt_key(Key::Update) + " hilft oft.";
}

namespace {

// The step after a failure that may pass: the update's own key.
std::string later_again() { return " Bitte es später mit " + alt_key(Key::Update) + " erneut versuchen."; }

const char* const kPlaceByHand =
    " Ein aktuelles Modul kann als Datei yt-dlp (Windows: yt-dlp.exe) in den Ordner des Programms gelegt werden.";

}  // namespace

std::string update_text(const UpdateVerdict& v, const std::string& engine_path) {
    switch (v.kind) {
    case UpdateKind::not_started: return engine_start_failure_text(engine_path, v.start_error);
    case UpdateKind::no_engine: return missing_engine_text();
    // The same engine answers the same way again: the step is another engine.
    case UpdateKind::too_large: return "Die Antwort von yt-dlp auf die Aktualisierung ist zu groß." + std::string(kPlaceByHand);
    case UpdateKind::updated: {
        std::string status = "Modul aktualisiert: yt-dlp ";
        if (!v.before.empty()) status += v.before + " \u2192 ";
        return status + (v.now.empty() ? std::string("(neue Version)") : v.now) + ".";
    }
    case UpdateKind::up_to_date: return "Das Modul ist aktuell: yt-dlp " + v.now + ".";
    case UpdateKind::no_write_rights:
        return "Keine Schreibrechte für das Modul (" + engine_path +
               "). Bitte das Programm in einen Ordner legen, in dem es schreiben darf.";
    case UpdateKind::installed_otherwise:
        return std::string("Dieses Modul kann sich nicht selbst aktualisieren, weil es über die Paketverwaltung oder "
                           "als eigener Build installiert wurde.") + kPlaceByHand;
    case UpdateKind::no_connection:
        return "Keine Verbindung zum Update-Server. Bitte die Internetverbindung prüfen und es später mit " +
               alt_key(Key::Update) + " erneut versuchen.";
    case UpdateKind::system_too_old:
        return std::string("Dieses Modul kann sich nicht weiter aktualisieren: Python oder das Betriebssystem ist "
                           "dafür zu alt.") + kPlaceByHand;
    case UpdateKind::file_in_use:
        return "Das Modul konnte seine alte Datei (" + engine_path +
               ") nicht ersetzen, weil sie gerade benutzt wird. Bitte laufende Downloads beenden und es mit " +
               alt_key(Key::Update) + " erneut versuchen.";
    case UpdateKind::unknown_end:
    case UpdateKind::failed: break;
    }
    const std::string said = clean_engine_text(failure_message(v.output), "");
    const std::string english = said.empty() ? std::string() : std::string(" ") + ENGINE_TEXT_LEAD + said + ".";
    // It ended well, but said nothing the program knows.
    if (v.kind == UpdateKind::unknown_end)
        return "Das Modul hat die Aktualisierung ohne bekannte Meldung beendet; ob es neuer ist, zeigt die Version "
               "beim nächsten Start." + english;
    if (v.end.kind == ChildEnd::Kind::ended) return "Die Aktualisierung des Moduls wurde beendet.";
    if (v.end.kind == ChildEnd::Kind::crashed)
        return "Die Aktualisierung des Moduls ist fehlgeschlagen: " + engine_crash_text(v.end) + kPlaceByHand;
    if (said.empty())
        return "Die Aktualisierung des Moduls ist fehlgeschlagen (Fehlercode " + std::to_string(v.end.exit_code) +
               ")." + later_again();
    return "Die Aktualisierung des Moduls ist fehlgeschlagen." + english + later_again();
}

}  // namespace vt
