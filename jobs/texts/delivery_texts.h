// The German sentences of a file's delivery that are not the engine's:
// FFmpeg missing, the file checker not running, a final file that does not
// count (not found, empty, of the wrong kind, outside the work folder,
// incomplete), one that cannot be taken over or placed, a video without
// sound. Pure functions and fixed texts; a next step names its key from
// jobs/keys.h.
#pragma once

#include <string>
#include <system_error>

#include "jobs/run/file_take.h"
#include "jobs/texts/steps.h"

namespace vt {

// FFmpeg or FFprobe is not where the engine will look for it: a run is
// refused.
inline const std::string FFMPEG_MISSING_STATUS =
    std::string("Fehler: FFmpeg wurde nicht gefunden. Es wird zum Zusammenfügen von Bild und Ton und für MP3 "
                "gebraucht. ") +
    FFMPEG_PLACE_STEP;

// Where the file checker belongs, as the next step of the two texts below.
#ifdef _WIN32
inline constexpr const char* CHECKER_PLACE_STEP =
    "Bitte das Programm neu entpacken: vintaro-check.exe gehört neben vintaro-downloader.exe in den Ordner "
    "'programm'.";
#else
inline constexpr const char* CHECKER_PLACE_STEP =
    "Bitte das Programm mit scripts/run.sh neu bauen: vintaro-check gehört neben vintaro-downloader.";
#endif

// The file checker did not start or did not greet before a run: the run is
// refused. `program` is where it should be, `reason` the system's reason
// or what went wrong (may be empty).
std::string checker_refusal_text(const std::string& program, const std::string& reason);

// The file checker did not start while a run checked a file: the video's
// failure, never FILE_DAMAGED, for it was not read at all.
std::string checker_failed_text(const std::string& reason);

// Why the checker did not run or does not count, as the reasons of the two
// texts above say it.
inline constexpr const char* CHECKER_LIBRARIES_MISSING = "es fehlen Programmbibliotheken, die es braucht";
inline constexpr const char* CHECKER_NOT_A_PROGRAM = "es ist kein ausführbares Programm für dieses System";
inline constexpr const char* CHECKER_NO_ANSWER = "es antwortet nicht";
inline constexpr const char* CHECKER_NOT_OURS = "es meldet sich nicht als Prüfprogramm von Vintaro-Downloader";
inline constexpr const char* CHECKER_OTHER_VERSION = "es gehört zu einer anderen Fassung von Vintaro-Downloader";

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

// The engine's file has other names besides the one in the work folder (a
// hard link): it may be a file of the user's, so it is not delivered.
std::string linked_file_text();

// The engine's file changed while it was checked (written on, replaced).
std::string changed_file_text();

// The engine's file is still open for writing (Windows: shared for writing).
std::string file_in_use_text();

// Why the engine's file could not be taken over (jobs/run/file_take.h);
// empty when it was, or when the run was ended meanwhile.
std::string take_failure_text(const Taken& taken);

// The checked file could not be moved into the target folder (`ec` the
// system's reason), with the target folder's step.
std::string not_placed_text(const std::error_code& ec);

// Every free name of the file's in the target folder was taken meanwhile.
std::string no_free_name_text();

// The ending of a list row and the "fertig" text of a delivered MP4 that
// has no sound stream.
inline constexpr const char* WITHOUT_SOUND = " (ohne Ton)";

}  // namespace vt
