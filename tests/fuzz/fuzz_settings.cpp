// libFuzzer target for the settings reader: whatever file it reads, it must
// not crash or hang, and writing the settings and reading them back must
// give the same choices and the same rest of the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "jobs/tables.h"
#include "settings/config.h"

namespace {
const vt::Choices kDefaults = {"/ziel/downloads", vt::QUALITIES[0], vt::FORMATS[0], "", vt::BROWSERS[0]};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const vt::Settings settings = vt::read_settings(bytes, kDefaults);
    if (settings.keep_as_backup && !(settings.choices == kDefaults)) std::abort();
    for (const char* eol : {"\n", "\r\n"}) {
        const vt::Settings again = vt::read_settings(vt::write_settings(settings, eol), kDefaults);
        if (again.keep_as_backup || !(again.choices == settings.choices) || !(again.others == settings.others))
            std::abort();
    }
    return 0;
}
