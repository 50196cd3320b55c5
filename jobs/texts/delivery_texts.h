// The German sentences of a file's delivery that are not the engine's:
// FFmpeg missing, the file checker not running, a final file that does not
// count (not found, empty, of the wrong kind, outside the work folder,
// incomplete), one that cannot be taken over or placed, a video without
// sound. Pure functions and fixed texts; a next step names its key from
// jobs/keys.h.
#pragma once

#include <string>
#include <system_error>

#include "base/user_text.h"
#include "jobs/run/delivery.h"
#include "jobs/texts/steps.h"

namespace vt {

// FFmpeg or FFprobe is not where the engine will look for it: a run is
// refused.
inline const std::string FFMPEG_MISSING_STATUS =
    std::string("Fehler: FFmpeg wurde nicht gefunden. Es wird zum Zusammenfügen von Bild und Ton und für MP3 "
                "gebraucht. ") +
    FFMPEG_PLACE_STEP;


// The file checker did not start or did not greet before a run: the run is
// refused. `program` is where it should be.
UserText checker_refusal_text(const std::string& program, CheckerTrouble why);

// Why the checker did not run or does not count, as the refusal above and
// a file's failure say it; empty for a start that failed without a reason.
std::string checker_trouble_text(CheckerTrouble why);

// A final file the engine named that does not count.
inline constexpr const char* FINAL_FILE_NOT_FOUND = "Die fertige Datei wurde nicht gefunden.";
inline constexpr const char* FINAL_FILE_EMPTY = "Die fertige Datei ist leer.";
inline constexpr const char* STREAMS_NOT_MERGED = "Bild und Ton wurden nicht zusammengefügt.";
inline constexpr const char* OUTSIDE_WORK_FOLDER =
    "Das Modul hat eine Datei außerhalb seines Arbeitsordners gemeldet.";
// What the checker found wrong with a file (see checker/check_protocol.h).
inline constexpr const char* FILE_DAMAGED = "Die Datei ist beschädigt.";
inline constexpr const char* FILE_WITHOUT_PICTURE = "Die Datei ist unvollständig (ohne Bild).";
inline constexpr const char* FILE_WITHOUT_SOUND = "Die Datei ist unvollständig (ohne Ton).";
inline constexpr const char* FILE_SHORTER = "Die Datei ist unvollständig (kürzer als angegeben).";
// The checker ended while it read the file (it crashed on it).
inline constexpr const char* CHECKER_ENDED_ON_FILE =
    "Die Datei ist beschädigt (das Prüfprogramm ist beim Lesen abgebrochen).";
// The checker did not answer within the file's budget and was ended.
inline constexpr const char* CHECK_TIMED_OUT =
    "Die Datei konnte nicht rechtzeitig geprüft werden (das Prüfprogramm brauchte zu lange und wurde beendet).";
// The checker answered for another file than the one it was asked about.
inline constexpr const char* CHECK_OUT_OF_TURN =
    "Die Datei wurde nicht geprüft: das Prüfprogramm hat nicht zu ihr geantwortet und wurde beendet.";
// The engine ended a video without naming any file of it.
inline constexpr const char* NOT_DOWNLOADED = "Die Datei wurde nicht heruntergeladen.";
// "Die fertige Datei ist keine mp4-Datei." for `extension` "mp4".
std::string wrong_file_kind_text(const std::string& extension);

// Why a file does not count or was not placed (jobs/run/delivery.h), as
// the status line and the video's row say it, with the step file_step()
// names: trying again with the download key, another target folder, the
// checker's place. A checker that did not run is never "beschädigt", for
// the file was not read at all; a hard link may be a file of the user's, so
// it is not delivered. Empty for no failure.
std::string file_failure_text(const FileFailure& failure);

// The ending of a list row and the "fertig" text of a delivered MP4 that
// has no sound stream.
inline constexpr const char* WITHOUT_SOUND = " (ohne Ton)";

}  // namespace vt
