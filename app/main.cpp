/*
 * Prepares the environment before wxEntry, because the toolkit reads it while starting.
 */
#include <wx/app.h>

#include "app/app.h"

wxIMPLEMENT_APP_NO_MAIN(vt::VintaroDownloaderApp);

int main(int argc, char** argv) {
    vt::prepare_toolkit_environment();
    return wxEntry(argc, argv);
}
