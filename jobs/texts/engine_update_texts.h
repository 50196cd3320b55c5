// The German for the engine's age: the note of an idle window when the
// engine is old and the hint that ends a failure text then. Pure functions;
// a next step names its key from jobs/keys.h.
#pragma once

#include <string>

#include "base/user_text.h"
#include "jobs/engine_setup/engine_age.h"

namespace vt {

// "Bereit. Hinweis: Das Modul yt-dlp ist vom DD.MM.YYYY und damit älter als
// 90 Tage. ..." for the status line of an idle window.
UserText engine_age_note(const CivilDate& release);

// What ends a failure text of an outdated engine.
std::string engine_age_hint();

}  // namespace vt
