// The engine's age. yt-dlp's version is its release date ("2023.03.04";
// nightly builds add the time: "2025.09.05.232909"). An engine more than 90
// days older than the computer's date gets a note in the status line, and
// the failures that a newer engine often cures say so (the texts:
// jobs/texts/engine_update_texts.h). Pure functions.
#pragma once

#include <optional>
#include <string>

#include "engine/ytdlp/ytdlp_version.h"

namespace vt {

struct CivilDate {
    int year = 0;
    unsigned month = 0;  // 1..12
    unsigned day = 0;    // 1..31
};

// The release date of a version.
CivilDate release_date(const EngineVersion& version);

// The release date in what `--version` printed; nullopt when that is not a
// version (read_engine_version()).
std::optional<CivilDate> engine_release_date(const std::string& version_output);

// More than 90 days from the release to `today`.
bool engine_outdated(const CivilDate& release, const CivilDate& today);

}  // namespace vt
