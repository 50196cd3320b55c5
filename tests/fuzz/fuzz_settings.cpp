// libFuzzer target for the settings reader: whatever file it reads, it must
// not crash or hang, the five choices must stay, and writing the record and
// reading it back must give the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/config.h"
#include "settings/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vt::IniDocument doc = vt::default_config("/ziel/downloads");
    vt::read_ini(text, doc);
    for (const char* key : {"output_dir", "quality", "format", "cookie_file", "cookie_browser"})
        if (!doc.get("settings", key)) std::abort();

    for (const char* eol : {"\n", "\r\n"}) {
        vt::IniDocument again = vt::default_config("/ziel/downloads");
        vt::read_ini(vt::write_ini(doc, eol), again);
        if (!(again == doc)) std::abort();
    }
    return 0;
}
