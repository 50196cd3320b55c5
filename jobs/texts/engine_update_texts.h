// The German for the engine's age and its own update: the note of an idle
// window when the engine is old, the hint that ends a failure text then,
// and what the user reads after "&Modul aktualisieren". Pure functions; a
// next step names its key from jobs/keys.h.
#pragma once

#include <string>

#include "jobs/engine_setup/engine_age.h"
#include "jobs/engine_setup/engine_update.h"

namespace vt {

// "Bereit. Hinweis: Das Modul yt-dlp ist vom DD.MM.YYYY und damit älter als
// 90 Tage. ..." for the status line of an idle window.
std::string engine_age_note(const CivilDate& release);

// What ends a failure text of an outdated engine.
std::string engine_age_hint();

// The status text for what the engine did when asked to update itself.
// `engine_path` is the file the engine would have to replace.
std::string update_text(const UpdateVerdict& verdict, const std::string& engine_path);

// While the engine renews itself, and when Escape ended that.
inline constexpr const char* UPDATING_TEXT = "Modul wird aktualisiert, bitte warten...";
inline constexpr const char* UPDATE_ENDED_TEXT = "Aktualisierung abgebrochen.";

}  // namespace vt
