// The program's settings file: the user's choices as a typed record (the
// file's section and key names live in config.cpp only), loading (the file
// read over the defaults) and an atomic save. Standard library and base/.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "settings/ini.h"

namespace vt {

// The five choices the window remembers, each as the very text the window
// shows (UTF-8): a stored quality is "720p", a stored browser "Firefox".
// Any text is kept as it is; the window decides what a stored text that is
// none of its entries means.
struct Choices {
    std::string output_dir;
    std::string quality;
    std::string format;
    std::string cookie_file;
    std::string cookie_browser;

    friend bool operator==(const Choices&, const Choices&) = default;
};

// The settings file as the program holds it from start to close.
struct Settings {
    Choices choices;
    // Everything else the file held (other keys of the choices' section,
    // other sections, "DEFAULT"), written back unchanged on save.
    IniDocument others;
    // The file was there but could not be read (no access, broken UTF-16,
    // NUL bytes without the choices' section, or not one line of it a
    // section or an entry): the user's own file, which a save must keep
    // rather than replace.
    bool keep_as_backup = false;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// The text of a settings file's bytes: a UTF-8 byte-order mark is dropped,
// UTF-16 LE or BE with a byte-order mark (Notepad's "Unicode") becomes
// UTF-8. nullopt for broken UTF-16.
std::optional<std::string> settings_text(std::string_view bytes);

// A settings file's bytes read over `defaults`: each choice the file holds
// replaces its default. A value that is not valid UTF-8 is read as
// Windows-1252 (a file edited by hand on Windows); every value of the result
// is UTF-8. Bytes that are no settings file leave the defaults alone and set
// keep_as_backup.
Settings read_settings(std::string_view bytes, const Choices& defaults);

// The text a save writes (INI, `eol` ending each line): first "DEFAULT" if
// it holds anything, then the section "settings" with the five choices in
// this order, output_dir, quality, format, cookie_file, cookie_browser,
// followed by the others of that section, then the other sections.
std::string write_settings(const Settings& settings, const std::string& eol);

// Defaults, then the file (if it exists, is a regular file, is no symbolic
// link or junction (is_symbolic_link()), and can be read) read over them. A
// file that cannot be read leaves the defaults alone. A value that is not
// valid UTF-8 is read as Windows-1252 (a file edited by hand on Windows);
// every value of the result is UTF-8. Never throws.
Settings load_config(const std::filesystem::path& config_file, const Choices& defaults);

// The name an unreadable settings file is kept under: "VT-Config.ini.bak".
std::filesystem::path backup_path(const std::filesystem::path& config_file);

// Writes write_settings(settings, platform_eol()) (UTF-8) over config_file
// in one step (replace_file()), so that a crash or full disk can never leave
// a truncated settings file. With `keep_as_backup`, an old config_file is
// first renamed to backup_path(); when that name is taken or the rename
// fails, nothing is written. A config_file that is a symbolic link
// (is_symbolic_link()) is left as it is, and what it points to too: nothing
// is written. Returns false (leaving the old file untouched and removing the
// temp file) on any failure; does not create a missing folder. Never throws.
bool save_config(const Settings& settings, const std::filesystem::path& config_file);

}  // namespace vt
