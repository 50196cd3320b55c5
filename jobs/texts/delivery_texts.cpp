#include "jobs/texts/delivery_texts.h"

#include "jobs/texts/failures.h"
#include "jobs/keys.h"

namespace vt {

namespace {

std::string with_reason(const std::string& reason) {
    return reason.empty() ? std::string() : " (" + reason + ")";
}

std::string retry_step() { return "Bitte den Download mit " + alt_key(Key::Download) + " erneut starten."; }

}  // namespace

std::string checker_refusal_text(const std::string& program, const std::string& reason) {
    return "Fehler: FFprobe ('" + program + "') lässt sich nicht starten" + with_reason(reason) +
           ". Ohne FFprobe kann keine geladene Datei geprüft werden, deshalb wird nichts heruntergeladen. " +
           FFMPEG_PLACE_STEP;
}

std::string checker_failed_text(const std::string& reason) {
    return "FFprobe lässt sich nicht starten" + with_reason(reason) + "; die Datei konnte nicht geprüft werden. " +
           FFMPEG_PLACE_STEP;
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

}  // namespace vt
