#include "app/app.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <wx/msgdlg.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include "app/executable_path.h"
#include "base/utf8.h"
#include "engine/ytdlp/locate.h"
#include "engine/process/process.h"
#include "jobs/texts/failures.h"
#include "jobs/program_paths.h"

namespace vt {

namespace fs = std::filesystem;

#ifndef _WIN32
namespace {

bool plain_c_locale(const char* name) {
    return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

// GTK's own texts (a file chooser button's "(Keine)", its dialogs'
// "Abbrechen" and "Öffnen") come through gettext, which takes the language
// from LANGUAGE, but passes over LANGUAGE while the messages locale is "C" or
// "POSIX" (glibc's rule). wxWidgets keeps GTK from setting the locale from
// the environment, so the messages locale is set here, and it must be a
// real one:
// where the environment's is the plain C locale, or names one the system
// does not have, C.UTF-8 (always there on Debian) stands in; number formats
// and the other categories stay as they were.
void german_gettext_environment() {
    wxSetEnv("LANGUAGE", "de");
    const char* all = std::getenv("LC_ALL");
    const bool whole_locale_exists = std::setlocale(LC_ALL, "") != nullptr;
    const char* messages = whole_locale_exists ? std::setlocale(LC_MESSAGES, nullptr) : nullptr;
    const bool plain = plain_c_locale(messages);
    std::setlocale(LC_ALL, "C");
    if (!whole_locale_exists) {
        // A locale the system does not have: setlocale would fail as a whole.
        wxSetEnv("LC_ALL", "C.UTF-8");
    } else if (plain) {
        if (all && *all) {
            // LC_ALL overrides LC_MESSAGES: it becomes LANG, its fallback.
            wxSetEnv("LANG", all);
            wxUnsetEnv("LC_ALL");
        }
        wxSetEnv("LC_MESSAGES", "C.UTF-8");
    }
    // Messages only: numbers and the rest stay in the C locale.
    std::setlocale(LC_MESSAGES, "");
}

}  // namespace
#endif

void prepare_toolkit_environment() {
#ifndef _WIN32
    if (!wxGetEnv("G_FILENAME_ENCODING", nullptr)) wxSetEnv("G_FILENAME_ENCODING", "UTF-8");
    german_gettext_environment();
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
        wxMessageBox(wxString::FromUTF8(s.error.str()), "Vintaro-Downloader", wxOK | wxICON_ERROR);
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
