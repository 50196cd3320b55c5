// What an analysis shows: a video's row in the list ("Titel (3:25 Min.)",
// then after " – " why the row is as it is), its title in status texts, the
// text that says how many videos were found, and its failures. Pure
// functions.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/user_text.h"
#include "jobs/analysis_failure.h"

#include "jobs/links_summary.h"
#include "jobs/video_entry.h"

namespace vt {

// "{title} ({min}:{sec:02} Min.)", or the title alone for no or zero duration;
// the title falls back to "id", then "Unbenanntes Video".
std::string entry_label(const VideoEntry& e);

// A list row: the entry's label, and after " – " why the row is as it is (a
// run's outcome, "fertig" or "Fehler: …", or "schon geladen"), if anything.
std::string row_label(const VideoEntry& e, const std::string& reason);
// What row_label() puts after the entry's label for `reason`: " – {reason}",
// or nothing for no reason.
std::string row_ending(const std::string& reason);

// Title for status texts: "title", else "id", else "Video".
std::string entry_title(const VideoEntry& e);

// "{n} Video(s) gefunden und ausgewaehlt. ..."
std::string found_status(std::size_t count);

// "{n} Video(s) gefunden, davon {k} schon geladen (nicht ausgewählt). ...",
// with the key that checks them all, for k > 0, else found_status().
std::string found_status_with_known(std::size_t count, std::size_t known);

// Why an entry is listed unchecked: it is delivered already (the row reads
// "{label} – schon geladen", see row_label).
inline constexpr const char* KNOWN_REASON = "schon geladen";

// What the engine could not read on its way to complete answers: the
// logged_error_text() of each line, each sentence said once; empty for none.
UserText logged_lines_text(const std::vector<LoggedLine>& logged);

// found_status_with_known(), then logged_lines_text(`logged`), if any.
UserText found_status_with_note(std::size_t count, std::size_t known, const std::vector<LoggedLine>& logged);

// The engine answered, but with nothing that describes a video.
std::string no_information_text();

// Why an analysis failed (the text after "Fehler beim Analysieren: "): the
// engine's failure as engine_failure() words it, without the user info of
// the link; our sentence for the rest.
UserText analysis_failure_reason(const AnalysisFailure& failure);

// "Fehler beim Analysieren: {why}" with analysis_failure_reason().
UserText analysis_failed_text(const AnalysisFailure& failure);

// "Analysiere Link {i} von {n}, bitte warten..." (`index` 0-based).
UserText reading_link_text(std::size_t index, std::size_t count);

// The end of an analysis of several links: "{k} von {n} Links ergaben
// Videos: " and found_status_with_known(), or "Keiner der {n} Links ergab
// Videos.", then each failed link with its reason, then
// logged_lines_text() of what the engine could not read on its way.
UserText links_found_text(const LinksSummary& summary, std::size_t count, std::size_t known);

// The private folder for a password or a link's user info could not be
// made: nothing was handed to the engine.
std::string private_options_failure_text();

// The password dialog: its title, its question with the video's title or
// link, and the sentence before it when the last password was wrong.
inline constexpr const char* PASSWORD_DIALOG_TITLE = "Passwort für das Video";
std::string password_question(const std::string& video, bool wrong);

// The window's texts: at its start, around an analysis and for the check
// marks.
UserText ready_text();
UserText analysing_text();
UserText analysis_ended_text();
UserText all_checked_text();
UserText none_checked_text();

}  // namespace vt
