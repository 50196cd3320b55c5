#include "jobs/texts/engine_texts.h"

#include "jobs/keys.h"

namespace vt {

std::string engine_update_step() {
    return "Bitte mit " + alt_key(Key::Update) + " das Modul yt-dlp aktualisieren.";
}

std::string missing_engine_text() {
#ifdef _WIN32
    return "Fehler: Das Modul yt-dlp ist nicht installiert. "
           "Bitte yt-dlp.exe herunterladen und in den Ordner 'programm' neben vintaro-downloader.exe legen.";
#else
    return "Fehler: Das Modul yt-dlp ist nicht installiert. "
           "Bitte das Paket yt-dlp installieren, zum Beispiel mit 'sudo apt install yt-dlp'.";
#endif
}

std::string engine_start_failure_text(const std::string& program, const std::error_code& ec) {
    if (ec == std::errc::operation_canceled) return "Das Programm wird beendet.";
    return with_system_reason("Das Modul yt-dlp ('" + shown_path(program) + "') konnte nicht gestartet werden.", ec) +
           " Bitte mit " + alt_key(Key::Update) +
           " ein frisches yt-dlp in den Ordner des Programms laden; das Programm nimmt dann dieses.";
}

FailureText engine_failure(const EngineResult& r, const std::string& program, const std::string& link,
                           bool engine_outdated, bool windows) {
    switch (r.failure) {
        case EngineFailure::engine_error: return engine_line_failure(r.engine_text, link, engine_outdated, windows);
        case EngineFailure::not_started: return {engine_start_failure_text(program, r.start_error)};
        case EngineFailure::too_large: return {"Die Antwort von yt-dlp ist zu groß. " + engine_update_step()};
        case EngineFailure::exited:
            if (r.exit_code == -1 && r.term_signal == 0) return {"yt-dlp wurde beendet."};
            if (r.term_signal != 0)
                return {"yt-dlp wurde durch das Signal " + std::to_string(r.term_signal) + " beendet. " +
                        engine_update_step()};
            return {"yt-dlp wurde mit dem Fehlercode " + std::to_string(r.exit_code) + " beendet. " +
                    engine_update_step()};
        case EngineFailure::empty_answer: return {"Die Antwort von yt-dlp war leer. " + engine_update_step()};
        case EngineFailure::invalid_answer:
            return {"Die Antwort von yt-dlp ist kein gültiges JSON. " + engine_update_step()};
        case EngineFailure::unexpected_answer:
            return {"Die Antwort von yt-dlp hat ein unerwartetes Format. " + engine_update_step()};
        case EngineFailure::none: break;
    }
    return {};
}

}  // namespace vt
