/*
 * Turns a failed engine operation into the text for the user. The engine_failure that takes an
 * EngineResult classifies the engine's own line, if that is what failed, and passes on to the
 * other one, which picks the sentence by the failure and, for an engine that exited, by how the
 * child ended. The latter can be called directly when the line has been read already.
 */
#include "jobs/texts/engine_texts.h"

#include <cstdio>

#include "jobs/keys.h"

namespace vt {

std::string engine_start_failure_text(const std::string& program, const std::error_code& ec) {
    // Tested first: a start given up because the program is closing is no fault of the engine, so
    // no update is suggested.
    if (ec == std::errc::operation_canceled) return "Das Programm wird beendet.";
    return with_system_reason("Das Modul yt-dlp ('" + shown_path(program) + "') konnte nicht gestartet werden.", ec) +
           " Bitte mit " + alt_key(Key::Update) +
           " ein frisches yt-dlp in den Ordner des Programms laden; das Programm nimmt dann dieses.";
}

std::string engine_crash_text(const ChildEnd& end) {
    // Room enough for both forms: "Ausnahme 0x" with eight hex digits and the final zero takes 20
    // bytes.
    char code[32];
#ifdef _WIN32
    std::snprintf(code, sizeof code, "Ausnahme 0x%08X", end.crash_code);
#else
    std::snprintf(code, sizeof code, "Signal %u", end.crash_code);
#endif
    return std::string("yt-dlp ist abgestürzt (") + code + ").";
}

FailureText engine_failure(const EngineResult& r, const std::string& program, const std::string& link,
                           bool engine_outdated, bool windows, bool cookies_given) {
    EngineLine line;
    // For the other failures `line` stays as constructed, and the switch below does not read it.
    if (r.failure == EngineFailure::engine_error)
        line = classify_engine_line(r.engine_text, {link, engine_outdated, windows, cookies_given});
    return engine_failure(r.failure, r.end, line, r.engine_text, program, link, windows);
}

FailureText engine_failure(EngineFailure failure, const ChildEnd& end, const EngineLine& line, const std::string& raw,
                           const std::string& program, const std::string& link, bool windows) {
    switch (failure) {
        case EngineFailure::engine_error: return line_failure(line, raw, link, windows);
        case EngineFailure::too_large: return {"Die Antwort von yt-dlp ist zu groß. " + engine_update_step()};
        case EngineFailure::not_started: return {engine_start_failure_text(program, end.start_error)};
        case EngineFailure::exited:
            switch (end.kind) {
                case ChildEnd::Kind::ended: return {"yt-dlp wurde beendet."};
                case ChildEnd::Kind::crashed: return {engine_crash_text(end) + " " + engine_update_step()};
                case ChildEnd::Kind::not_started: return {engine_start_failure_text(program, end.start_error)};
                // Only an ordinary exit goes on to the sentence with the exit code.
                case ChildEnd::Kind::exited: break;
            }
            return {"yt-dlp wurde mit dem Fehlercode " + std::to_string(end.exit_code) + " beendet. " +
                    engine_update_step()};
        case EngineFailure::empty_answer: return {"Die Antwort von yt-dlp war leer. " + engine_update_step()};
        case EngineFailure::invalid_answer:
            return {"Die Antwort von yt-dlp ist kein gültiges JSON. " + engine_update_step()};
        case EngineFailure::unexpected_answer:
            return {"Die Antwort von yt-dlp hat ein unerwartetes Format. " + engine_update_step()};
        // No failure gives an empty FailureText.
        case EngineFailure::none: break;
    }
    return {};
}

}  // namespace vt
