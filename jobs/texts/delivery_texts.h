// The German sentences of a file's delivery that are not the engine's: the
// checker that cannot run, a file that is not what was checked, a video
// without sound. Pure functions; a next step names its key from
// jobs/keys.h.
#pragma once

#include <string>

namespace vt {

// FFprobe did not start or did not answer "-version" before a run: the run
// is refused. `program` is where it was found, `reason` the system's reason
// or what it printed (may be empty).
std::string checker_refusal_text(const std::string& program, const std::string& reason);

// FFprobe did not start while a run checked a file: the video's failure,
// never "unvollständig oder beschädigt", for it was not read at all.
std::string checker_failed_text(const std::string& reason);

// The engine's file has other names besides the one in the work folder (a
// hard link): it may be a file of the user's, so it is not delivered.
std::string linked_file_text();

// The engine's file changed while it was checked (written on, replaced).
std::string changed_file_text();

// The engine's file is still open for writing (Windows: shared for writing).
std::string file_in_use_text();

// The ending of a list row and the "fertig" text of a delivered MP4 that
// has no sound stream.
inline constexpr const char* WITHOUT_SOUND = " (ohne Ton)";

}  // namespace vt
