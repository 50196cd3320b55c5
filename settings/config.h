// The program's settings file: the record with its defaults, loading (file
// read over the defaults) and an atomic save. Standard library and base/.
#pragma once

#include <filesystem>

#include "settings/ini.h"

namespace vt {

// The five keys of section "settings" in this order with their defaults:
// output_dir = <default_download_dir as UTF-8 string>,
// quality = "Beste verfügbare Qualität", format = "mp4 (Video)",
// cookie_file = "", cookie_browser = "Keine (manuell/kein Login)".
IniDocument default_config(const std::filesystem::path& default_download_dir);

// Defaults, then the file (if it exists, is a regular file and can be read)
// read over them. A file that cannot be read leaves the defaults alone. A
// value that is not valid UTF-8 is read as Windows-1252 (a file edited by
// hand on Windows); every value of the result is UTF-8.
// Never throws.
IniDocument load_config(const std::filesystem::path& config_file,
                        const std::filesystem::path& default_download_dir);

// Writes write_ini(doc, platform_eol()) to a temp file beside config_file
// (same folder), flushes it, and renames it over config_file, so that a
// crash or full disk can never leave a truncated settings file. Returns false
// (leaving the old file untouched and removing the temp file) on any
// failure; does not create a missing folder. Never throws.
bool save_config(const IniDocument& doc, const std::filesystem::path& config_file);

}  // namespace vt
