// Runs the GoogleTest suite inside the real wx event loop, started from the
// first queued call after the loop is up (as wxWidgets' own GUI tests do).
// Debug assertions of wxWidgets become test failures instead of dialogs.
#include <gtest/gtest.h>

#include <wx/wx.h>

#include "app/app.h"
#include "tests/gui_support.h"

namespace {

void assert_to_failure(const wxString& file, int line, const wxString& func, const wxString& cond,
                       const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wxWidgets assertion in " << func.utf8_string() << ": " << cond.utf8_string() << " "
        << msg.utf8_string();
}

class TestApp : public wxApp {
public:
    bool OnInit() override {
        wxSetAssertHandler(assert_to_failure);
        delete wxLog::SetActiveTarget(new wxLogStderr());
        SetExitOnFrameDelete(false);
        // wxWidgets' own texts in German, as the program has them.
        vt::use_german_toolkit_texts(vt::test::program_catalog_dir());
        CallAfter([this] {
            result_ = RUN_ALL_TESTS();
            ExitMainLoop();
        });
        return true;
    }
    int OnRun() override {
        wxApp::OnRun();
        return result_;
    }

private:
    int result_ = 1;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vt::prepare_toolkit_environment();
    return wxEntry(argc, argv);
}
