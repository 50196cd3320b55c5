// libFuzzer target for the settings reader: whatever file it reads, it must
// not crash or hang, the five choices must stay, and writing the record and
// reading it back must give the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "settings/config.h"
#include "jobs/tables.h"
#include "settings/ini.h"

namespace {
const vt::ConfigDefaults kDefaults = {"/ziel/downloads", vt::QUALITIES[0], vt::FORMATS[0], vt::BROWSERS[0]};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The file's bytes as the loader takes them: UTF-16 with a byte-order
    // mark becomes UTF-8, and what is no text is not read at all.
    const std::optional<std::string> decoded = vt::settings_text(bytes);
    const std::string& text = decoded ? *decoded : bytes;
    vt::IniDocument doc = vt::default_config(kDefaults);
    vt::read_ini(text, doc);
    for (const char* key : {"output_dir", "quality", "format", "cookie_file", "cookie_browser"})
        if (!doc.get("settings", key)) std::abort();

    for (const char* eol : {"\n", "\r\n"}) {
        vt::IniDocument again = vt::default_config(kDefaults);
        vt::read_ini(vt::write_ini(doc, eol), again);
        if (!(again == doc)) std::abort();
    }
    return 0;
}
