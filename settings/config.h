// The program's settings file: the record with its defaults, loading (file
// read over the defaults) and an atomic save. Standard library and base/.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "settings/ini.h"

namespace vt {

// The defaults of the choices, given by the layers above that know the
// choice tables (the first entry of each).
struct ConfigDefaults {
    std::filesystem::path output_dir;
    std::string quality;
    std::string format;
    std::string cookie_browser;
};

// The five keys of section "settings" in this order with their defaults:
// output_dir (as UTF-8), quality, format, cookie_file = "", cookie_browser.
IniDocument default_config(const ConfigDefaults& defaults);

// The text of a settings file's bytes: a UTF-8 byte-order mark is dropped,
// UTF-16 LE or BE with a byte-order mark (Notepad's "Unicode") becomes
// UTF-8. nullopt for broken UTF-16.
std::optional<std::string> settings_text(std::string_view bytes);

struct LoadedConfig {
    IniDocument doc;
    // The file was there but could not be read (no access, broken UTF-16,
    // NUL bytes without a section "settings", or not one line of it a
    // section or an entry): the user's own file, which a save must keep
    // rather than replace.
    bool keep_as_backup = false;
};

// Defaults, then the file (if it exists, is a regular file, is no symbolic
// link or junction (is_symbolic_link()), and can be read) read over them. A
// file that cannot be read leaves the defaults alone. A
// value that is not valid UTF-8 is read as Windows-1252 (a file edited by
// hand on Windows); every value of the result is UTF-8.
// Never throws.
LoadedConfig load_config_file(const std::filesystem::path& config_file, const ConfigDefaults& defaults);

// The name an unreadable settings file is kept under: "VT-Config.ini.bak".
std::filesystem::path backup_path(const std::filesystem::path& config_file);

// Writes write_ini(doc, platform_eol()) (UTF-8) over config_file in one step
// (replace_file()), so that a crash or full disk can never leave a truncated
// settings file. With
// `keep_old_as_backup`, an old config_file is first renamed to backup_path();
// when that name is taken or the rename fails, nothing is written. A
// config_file that is a symbolic link (is_symbolic_link()) is left as it is,
// and what it points to too: nothing is written. Returns
// false (leaving the old file untouched and removing the temp file) on any
// failure; does not create a missing folder. Never throws.
bool save_config(const IniDocument& doc, const std::filesystem::path& config_file, bool keep_old_as_backup = false);

}  // namespace vt
