// The texts of an analysis and a download run: those that ask the user to
// act, each naming the key that gets there, the refusals of a target folder
// or a cookie file, and the status texts of a running download. Where a
// text is long established ("Bitte zuerst einen Link eintragen."), it stays
// first and unchanged and the step follows it. Pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/user_text.h"
#include "jobs/cookie_file.h"
#include "jobs/texts/steps.h"

namespace vt {

struct RunResult;  // jobs/run/run_result.h

// "Bitte zuerst einen Link eintragen." and the key of the link field.
UserText no_link_text();
// "Bitte mindestens ein Video auswaehlen." and how to check videos.
UserText nothing_checked_text();
// "Bitte einen Zielordner auswaehlen." and the key of the folder picker.
UserText no_target_folder_text();
// The step after an answer without videos or without information: the
// link, checked in the browser, or a single video's link instead, with the
// link field's key.
std::string check_link_step();
// "Keine Videos zu diesem Link gefunden." and check_link_step().
UserText no_videos_found_text();

// After a run, the videos whose files are in the target folder, and those
// that cannot be loaded at all (DRM), are unchecked; those that failed
// otherwise or were not reached stay checked, so that "&Download starten"
// once more tries exactly these. The final text says so while any stays
// checked.
UserText with_retry_hint(const UserText& final_text, bool any_still_checked);

// "Die Cookie-Datei ist keine Cookie-Datei im Netscape-Format." and how to
// make and choose one.
std::string cookie_file_not_netscape_text();
// The cookie file cannot be read (no right to it, a read error).
std::string cookie_file_not_read_text(const std::string& file);
// The cookie file is larger than `max_megabytes` MB.
std::string cookie_file_too_large_text(int max_megabytes);
// No private folder for the cookie file's copy can be made in `parent`.
std::string cookie_copy_not_made_text(const std::string& parent);

// "Fehler: {problem}": a refusal in the status line, and a failed video's
// outcome in its row.
UserText error_text(const UserText& problem);

// ---- The target folder ------------------------------------------------------

// A drive-relative folder ("C:Videos"), and the full path it should be.
std::string drive_relative_folder_text(const std::string& text);
// A part of the folder's path is a name Windows keeps for a device.
std::string reserved_folder_name_text(const std::string& part);
// The folder's path is longer than `max_length` UTF-16 units.
std::string folder_path_too_long_text(std::size_t max_length);
// The folder the user named is a file.
std::string folder_is_a_file_text(const std::string& text);
// The folder could not be made: the system's reason `ec`, or none when
// something that is no folder stands in its place.
UserText folder_not_made_text(const std::string& text, const std::error_code& ec);
// No work folder can be made in it.
UserText folder_not_writable_text(const std::string& text);
// At start: the default download folder beside the program could not be
// made (`ec` the system's reason).
UserText download_folder_not_made_text(const std::string& folder, const std::error_code& ec);

// ---- A running download -----------------------------------------------------

// "Lade {pos} von {total}: {title}", when the engine gets to a video.
UserText loading_text(int pos, int total, const std::string& title);
// "Video {pos} von {total} wird geprüft: {title}", while the check of its
// file takes longer than a few seconds.
UserText checking_text(int pos, int total, const std::string& title);
// A video's progress: "Video {pos} von {total} ({title}): {percent}" on the
// line, and without the title for a screen reader.
UserText progress_text(int pos, int total, const std::string& title, const std::string& percent);
UserText spoken_progress_text(int pos, int total, const std::string& percent);
// "Video {pos} von {total} fertig: {title}", with " (ohne Ton)" after
// "fertig" for a video without sound.
UserText finished_video_text(int pos, int total, const std::string& title, bool without_sound);
// A delivered video's outcome in its row: "fertig", or "fertig (ohne Ton)".
std::string delivered_outcome(bool without_sound);
// "Fehler bei '{title}': {failure}".
UserText failed_video_text(const std::string& title, const UserText& failure);
// Failures that came together, told in one text: "Videos 3 bis 40
// fehlgeschlagen: {failure}" for a stretch of videos, else "{n} Videos
// fehlgeschlagen", and, when the reasons differ, the most common one and
// how many had it ("..., 30 davon: {failure}"; a tie goes to the first).
// `failures`: each video's place in the run and its failure, in order.
UserText failures_together_text(const std::vector<std::pair<int, UserText>>& failures);
// The run's last text: how many videos it did, or how many of them came
// before the user ended it.
UserText run_finished_text(const RunResult& result);

// Why the cookie file cannot be given to the engine, with how to make or
// choose one that can (the same sentence for a run and an analysis).
UserText cookie_refusal_text(const CookieRefusal& refusal);

}  // namespace vt
