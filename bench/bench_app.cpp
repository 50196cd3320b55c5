// Measures the program's own window code in its real event loop, for
// bench/run_bench.py. Modes (the result is one JSON line on stdout):
//   start                  build the window, leave at the first idle event
//   list URL               "Weiter" on URL until the list is filled and the
//                          status set: elapsed seconds, longest gap between
//                          two event-loop iterations, resident memory
//   run URL                analyse URL, then download every video into a
//                          fresh folder: seconds from the click to the end
//   flood ENGINE           a download run whose engine stand-in floods
//                          progress lines: longest event-loop gap
// The program's folders live in a temporary root ($VT_BENCH_ROOT).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <wx/wx.h>

#include "app/app.h"
#include "engine/ytdlp/locate.h"
#include "jobs/analysis.h"
#include "jobs/run/download.h"
#include "ui/main_frame.h"

namespace {

using Clock = std::chrono::steady_clock;

long status_kb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::char_traits<char>::length(field)));
    return 0;
}
long rss_kb() { return status_kb("VmRSS:"); }

class BenchApp : public wxApp {
public:
    bool OnInit() override {
        if (argc < 2) return false;
        mode_ = argv[1].utf8_string();
        arg_ = argc > 2 ? argv[2].utf8_string() : "";
        const char* root = std::getenv("VT_BENCH_ROOT");
        if (!root) return false;
        vt::FrameContext context;
        context.paths = vt::compute_paths(std::filesystem::path(root) / "programm" / "vintaro-downloader");
        context.paths.CHECKER = VT_CHECKER_EXE;
        std::filesystem::create_directories(context.paths.DEFAULT_DOWNLOAD_DIR);
        wxString path_var;
        wxGetEnv("PATH", &path_var);
        context.engine.exe = vt::locate_engine({}, path_var.utf8_string());
        if (mode_ == "flood" || mode_ == "endless-line" || mode_ == "endless-stderr") {
            context.engine.exe = arg_;
            context.engine.env["VT_FAKE_MODE"] = mode_;
            arg_ = "http://127.0.0.1:9/" + mode_;
        }
        out_ = context.paths.ROOT_DIR / "bench-out";
        frame_ = new vt::MainFrame(context);
        SetTopWindow(frame_);
        Bind(wxEVT_IDLE, &BenchApp::on_idle, this);
        timer_.Bind(wxEVT_TIMER, &BenchApp::on_tick, this);
        return true;
    }

    int OnRun() override {
        wxApp::OnRun();
        return 0;
    }

private:
    void on_idle(wxIdleEvent&) {
        if (started_) return;
        started_ = true;
        begin();
        if (!done_) {
            last_tick_ = Clock::now();
            timer_.Start(kTick);
        }
    }

    // A tick every 5 ms: how late a tick comes is how long the event loop
    // was kept from it. (Spinning on idle events would measure the same but
    // take a core from the engine.)
    void on_tick(wxTimerEvent&) {
        const auto now = Clock::now();
        if (measuring_)
            max_gap_ = std::max(max_gap_, now - last_tick_ - std::chrono::milliseconds(kTick));
        last_tick_ = now;
        check();
    }

    void begin() {
        if (mode_ == "start") {
            finish("{\"ok\": true}");
            return;
        }
        idle_rss_ = rss_kb();
        frame_->url_ctrl->SetValue(wxString::FromUTF8(arg_));
        click(frame_->weiter_btn);
        phase_ = "analysis";
        t0_ = Clock::now();
        measuring_ = mode_ == "list";
    }

    void check() {
        const std::string status = frame_->status_label->GetLabelText().utf8_string();
        if (phase_ == "analysis" && frame_->weiter_btn->IsEnabled() &&
            status != "Analysiere Link, bitte warten...") {
            const double elapsed = seconds_since(t0_);
            if (mode_ == "endless-line" || mode_ == "endless-stderr") {
                char buf[160];
                std::snprintf(buf, sizeof buf, "{\"rss_idle_kb\": %ld, \"rss_peak_kb\": %ld, \"status\": \"%s\"}",
                              idle_rss_, status_kb("VmHWM:"), status.substr(0, 60).c_str());
                finish(buf);
                return;
            }
            if (mode_ == "list") {
                char buf[256];
                std::snprintf(buf, sizeof buf,
                              "{\"elapsed\": %.4f, \"max_gap_ms\": %.1f, \"items\": %u, \"rss_idle_kb\": %ld, "
                              "\"rss_listed_kb\": %ld, \"status\": \"%s\"}",
                              elapsed, std::chrono::duration<double, std::milli>(max_gap_).count(),
                              frame_->video_list->GetCount(), idle_rss_, rss_kb(),
                              status.substr(0, 40).c_str());
                finish(buf);
                return;
            }
            frame_->output_picker->SetPath(wxString::FromUTF8(out_.string()));
            click(frame_->download_btn);
            phase_ = "download";
            t0_ = Clock::now();
            max_gap_ = {};
            measuring_ = true;
        } else if (phase_ == "download" && frame_->download_btn->IsEnabled() &&
                   status.rfind("Download abgeschlossen.", 0) == 0) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "{\"elapsed\": %.4f, \"max_gap_ms\": %.1f}", seconds_since(t0_),
                          std::chrono::duration<double, std::milli>(max_gap_).count());
            finish(buf);
        }
    }

    static void click(wxButton* b) {
        wxCommandEvent ev(wxEVT_BUTTON, b->GetId());
        ev.SetEventObject(b);
        b->ProcessWindowEvent(ev);
    }

    static double seconds_since(Clock::time_point t) {
        return std::chrono::duration<double>(Clock::now() - t).count();
    }

    void finish(const std::string& json) {
        if (done_) return;
        done_ = true;
        std::printf("%s\n", json.c_str());
        std::fflush(stdout);
        timer_.Stop();
        frame_->Close(true);
    }

    std::string mode_, arg_, phase_;
    std::filesystem::path out_;  // the target folder of the download phase
    vt::MainFrame* frame_ = nullptr;
    bool started_ = false, measuring_ = false, done_ = false;
    static constexpr int kTick = 5;
    wxTimer timer_;
    Clock::time_point last_tick_, t0_;
    Clock::duration max_gap_{};
    long idle_rss_ = 0;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    vt::prepare_toolkit_environment();
    return wxEntry(argc, argv);
}
