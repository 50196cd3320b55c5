#include "jobs/texts/delivery_texts.h"

#include "jobs/keys.h"
#include "jobs/texts/system_texts.h"

namespace vt {

namespace {

std::string with_reason(const std::string& reason) {
    return reason.empty() ? std::string() : " (" + reason + ")";
}

std::string retry_step() { return "Bitte den Download mit " + alt_key(Key::Download) + " erneut starten."; }

}  // namespace

std::string checker_refusal_text(const std::string& program, const std::string& reason) {
    return "Fehler: Das Prüfprogramm ('" + shown_path(program) + "') lässt sich nicht starten" + with_reason(reason) +
           ". Ohne es kann keine geladene Datei geprüft werden, deshalb wird nichts heruntergeladen. " +
           CHECKER_PLACE_STEP;
}

std::string checker_failed_text(const std::string& reason) {
    return "Das Prüfprogramm lässt sich nicht starten" + with_reason(reason) +
           "; die Datei konnte nicht geprüft werden. " + CHECKER_PLACE_STEP;
}

std::string wrong_file_kind_text(const std::string& extension) {
    return "Die fertige Datei ist keine " + extension + "-Datei.";
}

std::string linked_file_text() {
    return "Die fertige Datei hat weitere Namen (eine harte Verknüpfung) und wird nicht übernommen. " + retry_step();
}

std::string changed_file_text() {
    return "Die fertige Datei hat sich während der Prüfung verändert und wird nicht übernommen. " + retry_step();
}

std::string file_in_use_text() {
    return "Die fertige Datei wird noch geschrieben und wird nicht übernommen. " + retry_step();
}

std::string take_failure_text(const Taken& t) {
    switch (t.failure) {
    case TakeFailure::none:
    case TakeFailure::stopped: return {};
    case TakeFailure::outside: return OUTSIDE_WORK_FOLDER;
    case TakeFailure::not_found: return FINAL_FILE_NOT_FOUND;
    case TakeFailure::empty: return FINAL_FILE_EMPTY;
    case TakeFailure::linked: return linked_file_text();
    case TakeFailure::changed: return changed_file_text();
    case TakeFailure::in_use: return file_in_use_text();
    case TakeFailure::system: break;
    }
    return not_placed_text(t.error);
}

std::string not_placed_text(const std::error_code& ec) {
    return with_system_reason("Die Datei konnte nicht in den Zielordner gelegt werden.", ec) + " " +
           target_folder_step();
}

std::string no_free_name_text() {
    return "Im Zielordner ist kein freier Dateiname zu finden. " + target_folder_step();
}

}  // namespace vt
