/*
 * Puts a delivery failure into words in two independent halves: the sentence comes from the
 * problem, the next step from file_step(), and file_failure_text() joins them. The checker's
 * trouble is worded once, as a fragment for brackets, and serves both the refusal before a run and
 * the failure of a single file. An empty string means "nothing to say" throughout, and the callers
 * drop the brackets or the step for it.
 */
#include "jobs/texts/delivery_texts.h"

#include "jobs/keys.h"
#include "jobs/texts/german.h"
#include "jobs/texts/steps.h"
#include "jobs/texts/system_texts.h"

namespace vt {

namespace {

// Brings its own leading space, so that a sentence without a reason closes up: "... nicht starten"
// is followed directly by what comes next.
std::string with_reason(const std::string& reason) {
    return reason.empty() ? std::string() : " (" + reason + ")";
}

// The sentence alone, without its step.
std::string file_sentence(const FileFailure& f) {
    // The problem decides which other field of `f` is read: `audio` for the wrong kind, `checker`
    // for a checker that did not run, `error` for a file not placed, `thrown` for an exception.
    // The rest of the cases need none.
    switch (f.problem) {
    case FileProblem::none: return {};
    case FileProblem::not_found: return FINAL_FILE_NOT_FOUND;
    case FileProblem::empty: return FINAL_FILE_EMPTY;
    case FileProblem::wrong_kind: return wrong_file_kind_text(f.audio ? "mp3" : "mp4");
    case FileProblem::streams_not_merged: return STREAMS_NOT_MERGED;
    case FileProblem::outside_work_folder: return OUTSIDE_WORK_FOLDER;
    case FileProblem::linked:
        return "Die fertige Datei hat weitere Namen (eine harte Verknüpfung) und wird nicht übernommen.";
    case FileProblem::changed: return "Die fertige Datei hat sich während der Prüfung verändert und wird nicht übernommen.";
    case FileProblem::in_use: return "Die fertige Datei wird noch geschrieben und wird nicht übernommen.";
    case FileProblem::damaged: return FILE_DAMAGED;
    case FileProblem::without_picture: return FILE_WITHOUT_PICTURE;
    case FileProblem::without_sound: return FILE_WITHOUT_SOUND;
    case FileProblem::shorter: return FILE_SHORTER;
    case FileProblem::checker_ended_on_file: return CHECKER_ENDED_ON_FILE;
    case FileProblem::check_timed_out: return CHECK_TIMED_OUT;
    case FileProblem::check_out_of_turn: return CHECK_OUT_OF_TURN;
    case FileProblem::checker_not_running:
        return "Das Prüfprogramm lässt sich nicht starten" + with_reason(checker_trouble_text(f.checker)) +
               "; die Datei konnte nicht geprüft werden.";
    case FileProblem::not_placed:
        return with_system_reason("Die Datei konnte nicht in den Zielordner gelegt werden.", f.error);
    case FileProblem::no_free_name: return "Im Zielordner ist kein freier Dateiname zu finden.";
    case FileProblem::not_downloaded: return NOT_DOWNLOADED;
    case FileProblem::thrown: return fault_text(f.thrown).str();
    }
    // Reached only by a value outside the cases, since each of them returns.
    return {};
}

// The step file_step() names, in its one wording.
std::string file_step_text(const NextStep& next) {
    switch (next.step) {
    case Step::try_again: return try_again_step();
    case Step::choose_other_folder: return target_folder_step();
    case Step::place_checker: return CHECKER_PLACE_STEP;
    // A step without a wording here gives an empty text, and the failure is then shown without a
    // step.
    default: break;
    }
    return {};
}

}  // namespace

// The answers are clauses without capital or full stop, because with_reason() sets them in
// brackets in the middle of a sentence. For `unknown` the answer is empty and the brackets go too.
std::string checker_trouble_text(CheckerTrouble why) {
    switch (why) {
    case CheckerTrouble::libraries_missing: return "es fehlen Programmbibliotheken, die es braucht";
    case CheckerTrouble::not_a_program: return "es ist kein ausführbares Programm für dieses System";
    case CheckerTrouble::no_answer: return "es antwortet nicht";
    case CheckerTrouble::not_ours: return "es meldet sich nicht als Prüfprogramm von Vintaro-Downloader";
    case CheckerTrouble::other_version: return "es gehört zu einer anderen Fassung von Vintaro-Downloader";
    case CheckerTrouble::unknown: break;
    }
    return {};
}

UserText checker_refusal_text(const std::string& program, CheckerTrouble why) {
    return german("Fehler: Das Prüfprogramm ('" + shown_path(program) + "') lässt sich nicht starten" +
                  with_reason(checker_trouble_text(why)) +
                  ". Ohne es kann keine geladene Datei geprüft werden, deshalb wird nichts heruntergeladen. " +
                  CHECKER_PLACE_STEP);
}

// `extension` comes without its dot, as the hyphen before "Datei" is added here.
std::string wrong_file_kind_text(const std::string& extension) {
    return "Die fertige Datei ist keine " + extension + "-Datei.";
}

std::string file_failure_text(const FileFailure& f) {
    const std::string sentence = file_sentence(f);
    const std::string step = file_step_text(file_step(f));
    // The space belongs to the step, so a failure without one ends at its full stop.
    return step.empty() ? sentence : sentence + " " + step;
}

}  // namespace vt
