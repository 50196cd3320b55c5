#include "app/app.h"

#include <system_error>

#include <wx/msgdlg.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include "app/paths.h"
#include "base/utf8.h"
#include "engine/locate.h"
#include "engine/process.h"
#include "jobs/failures.h"
#include "jobs/paths.h"

namespace vt {

namespace fs = std::filesystem;

void prepare_toolkit_environment() {
#ifndef _WIN32
    if (!wxGetEnv("G_FILENAME_ENCODING", nullptr)) wxSetEnv("G_FILENAME_ENCODING", "UTF-8");
#endif
}

void use_german_toolkit_texts(const fs::path& base_dir) {
    // The loader looks below each prefix in "de/LC_MESSAGES" and "de", in the
    // order the prefixes were added, before the places it knows itself.
    if (!base_dir.empty())
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString::FromUTF8(u8string_of(base_dir)));
#ifdef __linux__
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix("/usr/share/locale");
#endif
    // A wxTranslations of its own, not a wxLocale: that would need the German
    // locale installed on the system and would change how numbers are
    // written for the whole process.
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);  // takes ownership
    translations->SetLanguage(wxLANGUAGE_GERMAN);
    translations->AddStdCatalog();  // "wxstd-3.2", else "wxstd"
}

bool VintaroDownloaderApp::OnInit() {
    wxString path_var;
    wxGetEnv("PATH", &path_var);
    const fs::path exe = own_executable_path();
    use_german_toolkit_texts(compute_paths(exe).BASE_DIR);
    Startup s = prepare_startup(exe, path_var.utf8_string());
    if (!s.error.empty()) {
        wxMessageBox(wxString::FromUTF8(sanitize_utf8(s.error)), "Vintaro-Downloader", wxOK | wxICON_ERROR);
        return false;  // wxEntry then returns a non-zero status
    }
    SetTopWindow(new MainFrame(s.context));
    return true;
}

int VintaroDownloaderApp::OnExit() {
    // Nothing keeps writing into the target folder once the window is gone.
    shutdown_children();
    return wxApp::OnExit();
}

}  // namespace vt
