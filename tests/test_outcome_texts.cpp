// The German of a run's typed results: every file failure, run event and
// refusal says something, ends in the one step that helps (in its one
// wording), and no exception's or system's English gets through.
#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "jobs/texts/delivery_texts.h"
#include "jobs/texts/outcome_texts.h"
#include "jobs/texts/run_texts.h"
#include "jobs/texts/steps.h"

namespace vt {
namespace {

// Counts overlapping matches too, as the search goes on one character after each hit: "aa" is
// found twice in "aaa". An empty part would match at every position and once at the end.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A system error whose own text is English, as the library's are.
const std::system_error ENGLISH(std::make_error_code(std::errc::io_error), "Input/output error while copying");

TEST(OutcomeTexts, EveryFileFailureEndsInItsOneStep) {
    // Walks the enum by number, so its values must be consecutive and thrown must stay the last; a
    // problem added behind it would not be visited.
    for (int p = static_cast<int>(FileProblem::not_found); p <= static_cast<int>(FileProblem::thrown); ++p) {
        FileFailure f{static_cast<FileProblem>(p)};
        // Every detail is filled in whatever the problem, so a text that passes on the system's or
        // the exception's own words is caught for each of them.
        f.error = ENGLISH.code();
        f.thrown = fault_of(ENGLISH);
        f.checker = CheckerTrouble::libraries_missing;
        const std::string text = file_failure_text(f);
        SCOPED_TRACE(text);
        ASSERT_FALSE(text.empty()) << p;
        EXPECT_TRUE(text.ends_with(".")) << "a whole sentence";
        EXPECT_EQ(text.find("Input/output"), std::string::npos) << "no English reason";
        std::string step;
        // Turns the step that file_step names into its wording, so the text and the typed step are
        // held to the same answer. A step without a case here fails the test.
        switch (file_step(f).step) {
        case Step::try_again: step = try_again_step(); break;
        case Step::choose_other_folder: step = target_folder_step(); break;
        case Step::place_checker: step = CHECKER_PLACE_STEP; break;
        case Step::none: break;
        default: ADD_FAILURE() << "a step no file failure names";
        }
        // The empty wording has to be handled before the checks below: every text ends with an
        // empty string, so they would prove nothing.
        if (step.empty()) {
            // Only a video the engine named no file for: the run's last
            // text says how to try it again.
            EXPECT_EQ(f.problem, FileProblem::not_downloaded) << "every other failure names what helps";
            EXPECT_EQ(text.find("Bitte "), std::string::npos);
            continue;
        }
        EXPECT_TRUE(text.ends_with(" " + step));
        // The text already ends in the step, so an equal count means that no other request stands
        // before it.
        EXPECT_EQ(count_of(text, "Bitte "), count_of(step, "Bitte ")) << "one step, not two";
    }
    // Where the file stood is not the file's fault: the folder's step.
    EXPECT_EQ(file_step({FileProblem::not_placed}), (NextStep{Step::choose_other_folder, Key::TargetFolder}));
    EXPECT_EQ(file_step({FileProblem::changed}), (NextStep{Step::try_again, Key::Download}));
}

TEST(OutcomeTexts, EveryRunEventIsToldWithItsKindAndItsRow) {
    // One event carries the details of all kinds, and only its kind changes per row. Position 2
    // and list item 7 differ on purpose of the check: the texts must say "2 von 5", the place in
    // the run.
    RunEvent e;
    e.position = 2;
    e.total = 5;
    e.list_item = 7;
    e.id = "42";  // no title: the id names it
    // 40 and 28 differ, so the last check of this test shows which of the two numbers the gauge
    // takes.
    e.progress = {"40%", 40, 28};
    e.failure.kind = VideoFailure::Kind::thrown;
    e.failure.thrown = fault_of(ENGLISH);
    e.thrown = fault_of(ENGLISH);
    // Only the start of each text is fixed, as a failure goes on with its next step. The flag row
    // says whether the event also leaves an outcome in the video's list row.
    struct Case { RunEvent::Kind kind; StatusKind status; const char* starts; bool row; };
    const Case cases[] = {
        {RunEvent::Kind::loading, StatusKind::message, "Lade 2 von 5: 42", false},
        {RunEvent::Kind::progress, StatusKind::progress, "Video 2 von 5 (42): 40%", false},
        {RunEvent::Kind::checking, StatusKind::message, "Video 2 von 5 wird geprüft: 42", false},
        {RunEvent::Kind::finished, StatusKind::finished, "Video 2 von 5 fertig: 42", true},
        {RunEvent::Kind::failed, StatusKind::important, "Fehler bei '42': Ein Schritt des Programms schlug fehl.", true},
        {RunEvent::Kind::trouble, StatusKind::important, "Fehler: Ein Schritt des Programms schlug fehl.", false},
    };
    for (const Case& c : cases) {
        e.kind = c.kind;
        const StatusText t = run_event_status(e);
        SCOPED_TRACE(t.text.str());
        EXPECT_EQ(t.kind, c.status);
        EXPECT_TRUE(t.text.str().starts_with(c.starts));
        EXPECT_EQ(t.text.str().find("Input/output"), std::string::npos) << "no English reason";
        EXPECT_EQ(run_event_outcome(e).empty(), !c.row) << "only a video's end goes into its row";
        EXPECT_EQ(!t.failure.empty(), c.kind == RunEvent::Kind::failed) << "only a video's failure is told together";
    }
    e.kind = RunEvent::Kind::failed;
    const StatusText failed = run_event_status(e);
    EXPECT_EQ(failed.position, 2);
    // The failure's text is the same in the status and in the row; the row puts "Fehler: " before
    // it and leaves out the title.
    EXPECT_EQ(failed.failure, video_failure_text(e.failure));
    EXPECT_EQ(run_event_outcome(e).str(), "Fehler: " + video_failure_text(e.failure).str());
    e.kind = RunEvent::Kind::progress;
    // The line reads "Video 2 von 5 (42): 40%", while the spoken text drops the bracket.
    EXPECT_EQ(run_event_status(e).spoken.str(), "Video 2 von 5: 40%") << "the title only on the line";
    EXPECT_EQ(run_event_status(e).gauge, 28);
}

TEST(OutcomeTexts, EveryRefusalIsToldAndOnlyTheChoicesAreOrdinary) {
    // Runs from 0 to the last kind, so a refusal added after folder_not_writable needs a new bound
    // here; the same holds for copy_not_made below.
    for (int k = 0; k <= static_cast<int>(RunRefusal::Kind::folder_not_writable); ++k) {
        RunRefusal r;
        r.kind = static_cast<RunRefusal::Kind>(k);
        // Folder, program and error are set for every kind, so whichever a text uses is there.
        r.folder_text = "/home/anna/Videos";
        r.program = "/opt/vt/vintaro-check";
        r.error = ENGLISH.code();
        const StatusText t = run_refusal_status(r);
        SCOPED_TRACE(t.text.str());
        EXPECT_TRUE(t.text.str().ends_with(".")) << k;
        EXPECT_NE(t.text.str().find("Bitte "), std::string::npos) << "what to do next";
        // These two kinds mean that the user has yet to choose something, so they come as plain
        // messages; every other refusal is important.
        const bool choice = r.kind == RunRefusal::Kind::nothing_checked || r.kind == RunRefusal::Kind::no_target_folder;
        EXPECT_EQ(t.kind, choice ? StatusKind::message : StatusKind::important);
    }
    for (int k = 0; k <= static_cast<int>(CookieRefusal::Kind::copy_not_made); ++k) {
        const UserText text = cookie_refusal_text({static_cast<CookieRefusal::Kind>(k), "/tmp"});
        // Each cookie refusal has to name a keyboard shortcut, whichever key it is.
        EXPECT_NE(text.str().find("Alt+"), std::string::npos) << text.str();
    }
}

}  // namespace
}  // namespace vt
