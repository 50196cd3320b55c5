/*
 * Builds the German sentences that ask the user to act, taking the key names from alt_key so that
 * they follow the key table instead of being written out here.
 */
#include "jobs/texts/run_texts.h"

#include "jobs/keys.h"

namespace vt {

std::string no_link_text() {
    return "Bitte zuerst einen Link eintragen. Mit " + alt_key(Key::Link) + " in das Linkfeld wechseln.";
}

std::string nothing_checked_text() {
    return "Bitte mindestens ein Video auswaehlen. In der Liste mit " + alt_key(Key::SelectAll) +
           " alle oder mit der Leertaste einzelne Videos auswählen.";
}

std::string no_target_folder_text() {
    return "Bitte einen Zielordner auswaehlen. Mit " + alt_key(Key::TargetFolder) + " den Zielordner wählen.";
}

std::string no_videos_found_text() {
    return "Keine Videos zu diesem Link gefunden. Bitte den Link im Browser prüfen und mit " + alt_key(Key::Link) +
           " den Link eines einzelnen Videos einfügen.";
}

std::string try_again_step() {
    return "Bitte mit " + alt_key(Key::Download) + " den Download erneut starten.";
}

// The hint starts with its own blank and is appended as it is, so `final_text` should be a
// complete sentence. With nothing left checked, `final_text` comes back unchanged.
std::string with_retry_hint(const std::string& final_text, bool any_still_checked) {
    if (!any_still_checked) return final_text;
    return final_text + " Nicht geladene Videos bleiben ausgewählt; " + alt_key(Key::Download) +
           " versucht sie erneut.";
}

}  // namespace vt
