// The application object: start-up checks, then the main window.
#pragma once

#include <filesystem>
#include <string>

#include <wx/app.h>

#include "ui/main_frame.h"

namespace vt {

class VintaroDownloaderApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
};

// Before the toolkit starts: file names are UTF-8 whatever the locale. GTK
// (GLib) already assumes UTF-8 names; wxWidgets would otherwise take the
// locale's code set, which under the plain C locale cannot hold "ü".
void prepare_toolkit_environment();

struct Startup {
    std::string error;      // empty on success, else the German reason the program cannot start
    FrameContext context;   // the paths and the engine found
};

// Start-up before the window, for an executable at `exe`: finds the engine
// (beside it, else on `path_var`), fixes the paths and creates the default
// download folder.
Startup prepare_startup(const std::filesystem::path& exe, const std::string& path_var);

}  // namespace vt
