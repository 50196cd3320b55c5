#include "app/app.h"

wxIMPLEMENT_APP(vt::VintaroDownloaderApp);
