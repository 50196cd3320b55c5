// The texts of an analysis and a download run that ask the user to act:
// each names the key that gets there. Where a text is long established
// ("Bitte zuerst einen Link eintragen."), it stays first and unchanged and
// the step follows it. Pure functions.
#pragma once

#include <string>

namespace vt {

// "Bitte zuerst einen Link eintragen." and the key of the link field.
std::string no_link_text();
// "Bitte mindestens ein Video auswaehlen." and how to check videos.
std::string nothing_checked_text();
// "Bitte einen Zielordner auswaehlen." and the key of the folder picker.
std::string no_target_folder_text();
// "Keine Videos zu diesem Link gefunden." and what to try instead.
std::string no_videos_found_text();
// The next step after a file that did not count ("unvollständig"): the
// video stays checked, and the download key tries it again.
std::string try_again_step();

// After a run, the videos whose files are in the target folder, and those
// that cannot be loaded at all (DRM), are unchecked; those that failed
// otherwise or were not reached stay checked, so that "&Download starten"
// once more tries exactly these. The final text says so while any stays
// checked.
std::string with_retry_hint(const std::string& final_text, bool any_still_checked);

}  // namespace vt
