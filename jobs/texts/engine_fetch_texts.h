// What the user reads while and after the engine is fetched into the
// program's folder: pure functions from the typed results to German, each
// naming the next step.
#pragma once

#include <string>

#include "base/user_text.h"

#include "jobs/engine_setup/engine_fetch.h"

namespace vt {

// The job's first text.
UserText engine_fetch_start_text();
// The file's progress at a quarter: "Modul yt-dlp wird geladen: 25 %".
UserText engine_fetch_progress_text(int percent);
// The job's last text, for every outcome; a system's reason in German (or
// its number), never its own words.
UserText engine_fetch_outcome_text(const EngineFetchResult& result);
// No engine anywhere: what the update key (Key::Update) then does.
UserText engine_missing_text();

}  // namespace vt
