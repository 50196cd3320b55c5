/*
 * Builds closing sentences that tell the user what to do next, taking the key from alt_key() so
 * that text and key binding agree.
 */
#include "jobs/texts/steps.h"

#include "jobs/keys.h"

namespace vt {

std::string try_again_step() { return "Bitte mit " + alt_key(Key::Download) + " den Download erneut starten."; }

std::string target_folder_step() {
    return "Bitte mit " + alt_key(Key::TargetFolder) + " einen anderen Zielordner wählen.";
}

std::string engine_update_step() {
    return "Bitte mit " + alt_key(Key::Update) + " das Modul yt-dlp aktualisieren.";
}

}  // namespace vt
