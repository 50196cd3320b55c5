// The application object: start-up checks, then the main window.
#pragma once

#include <filesystem>
#include <string>

#include <wx/app.h>

#include "app/startup.h"
#include "ui/main_frame.h"

namespace vt {

class VintaroDownloaderApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
};

// Before the toolkit starts: file names are UTF-8 whatever the locale. GTK
// (GLib) already assumes UTF-8 names; wxWidgets would otherwise take the
// locale's code set, which under the plain C locale cannot hold "ü". And
// GTK's own texts are German whatever the system's language (gettext's
// LANGUAGE, with a messages locale that lets gettext use it).
void prepare_toolkit_environment();

// wxWidgets' own texts (message box buttons, the pickers' "Browse" button
// and dialogs on Windows) in German, whatever the system's language and
// whether a German locale is installed at all: wxWidgets' German catalog,
// looked up first in the program's folder, as the Windows package ships it,
//   <base_dir>/de/wxstd-3.2.mo   (or <base_dir>/de/LC_MESSAGES/wxstd-3.2.mo;
//                                 "wxstd.mo" is taken too)
// then, on Linux, where Debian's wx3.2-i18n installs it:
//   /usr/share/locale/de/LC_MESSAGES/wxstd-3.2.mo
// Without a catalog the texts stay English; that is no error. Call it on
// the UI thread before any window is made; a later call starts over with the
// catalogs found then.
void use_german_toolkit_texts(const std::filesystem::path& base_dir);

}  // namespace vt
