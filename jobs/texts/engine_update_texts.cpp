/*
 * Words the two notes about an engine older than 90 days; neither function tests the age, so the
 * caller must have done that.
 */
#include "jobs/texts/engine_update_texts.h"

#include <cstdio>

#include "jobs/keys.h"
#include "jobs/texts/german.h"

namespace vt {

UserText engine_age_note(const CivilDate& release) {
    char date[48];
    // The zeros pad day and month: 5 March 2025 reads "05.03.2025".
    std::snprintf(date, sizeof date, "%02u.%02u.%04d", release.day, release.month, release.year);
    return german(std::string("Bereit. Hinweis: Das Modul yt-dlp ist vom ") + date +
                  " und damit älter als 90 Tage. Videoseiten ändern sich oft; mit " + alt_key(Key::Update) +
                  " wird es aktualisiert.");
}

std::string engine_age_hint() {
    return "Das Modul ist älter als 90 Tage; eine Aktualisierung mit " + alt_key(Key::Update) + " hilft oft.";
}

}  // namespace vt
