// The smallest wxWidgets program with one frame: the baseline for resident
// memory and start-up time. Prints its VmRSS at the first idle event.
#include <fstream>
#include <string>

#include <wx/wx.h>

class MinimalApp : public wxApp {
public:
    bool OnInit() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "Minimal", wxDefaultPosition, wxSize(720, 640));
        frame_->Show();
        Bind(wxEVT_IDLE, [this](wxIdleEvent&) {
            if (done_) return;
            done_ = true;
            std::ifstream in("/proc/self/status");
            std::string line;
            while (std::getline(in, line))
                if (line.rfind("VmRSS:", 0) == 0) std::printf("{\"rss_idle_kb\": %ld}\n", std::stol(line.substr(6)));
            std::fflush(stdout);
            frame_->Close(true);
        });
        return true;
    }

private:
    wxFrame* frame_ = nullptr;
    bool done_ = false;
};

wxIMPLEMENT_APP(MinimalApp);
