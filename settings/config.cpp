// Settings file: defaults, loading and atomic saving (see config.h).
#include "settings/config.h"

#include <cstdint>
#include <string>
#include <system_error>

#include "base/files.h"
#include "base/utf8.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

// The file is UTF-8 as this program writes it, but one edited by hand on
// Windows is often in the editor's code page, Windows-1252. Decided value by
// value: a value that is valid UTF-8 stays as it is (Windows-1252 text with
// umlauts is practically never valid UTF-8: that would take pairs such as
// "Ã¼"), any other is read as Windows-1252, so
// "Gr\xF6\xDFe" becomes "Größe" and is written back as UTF-8. Keys and
// section names stay bytes: the program's own are ASCII, and converting
// others could make two keys of one section equal.
void values_to_utf8(IniSection& section) {
    for (auto& entry : section.entries)
        if (!is_valid_utf8(entry.second)) entry.second = windows1252_to_utf8(entry.second);
}

void values_to_utf8(IniDocument& doc) {
    values_to_utf8(doc.defaults);
    for (IniSection& section : doc.sections) values_to_utf8(section);
}

}  // namespace

IniDocument default_config(const ConfigDefaults& defaults) {
    IniDocument doc;
    doc.set("settings", "output_dir", u8string_of(defaults.output_dir));
    doc.set("settings", "quality", defaults.quality);
    doc.set("settings", "format", defaults.format);
    doc.set("settings", "cookie_file", "");
    doc.set("settings", "cookie_browser", defaults.cookie_browser);
    return doc;
}

std::optional<std::string> settings_text(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    else if (bytes.starts_with("\xFF\xFE")) return utf16_to_utf8(bytes.substr(2), false);
    else if (bytes.starts_with("\xFE\xFF")) return utf16_to_utf8(bytes.substr(2), true);
    return std::string(bytes);
}

namespace {

// Whether any line of `text` is more than a blank line or a comment.
bool has_content(const std::string& text) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        const size_t first = text.find_first_not_of(" \t\f\v", pos);
        if (first < end && text[first] != '#' && text[first] != ';') return true;
        pos = end + 1;
    }
    return false;
}

}  // namespace

LoadedConfig load_config_file(const fs::path& config_file, const ConfigDefaults& defaults) {
    LoadedConfig result;
    try {
        result.doc = default_config(defaults);
        // A symbolic link (a junction on Windows) is not the program's
        // file: neither read nor, on saving, replaced.
        std::error_code ec;
        if (is_symbolic_link(config_file) || !fs::is_regular_file(config_file, ec) || ec) return result;

        const std::optional<std::string> read = read_regular_file(config_file, UINT64_MAX);
        // A read error: keep the defaults only, and the file.
        result.keep_as_backup = !read;
        if (result.keep_as_backup) return result;
        const std::string& bytes = *read;

        const std::optional<std::string> text = settings_text(bytes);
        IniDocument found;
        if (text) read_ini(*text, found);
        // NUL bytes are no text; a value of ours may hold one, though, and
        // then the file has our section.
        const bool binary = text && text->find('\0') != std::string::npos && !found.section("settings");
        if (!text || binary || (found.sections.empty() && found.defaults.entries.empty() && has_content(*text))) {
            result.keep_as_backup = true;
            return result;
        }
        IniDocument merged = result.doc;  // read into a copy so a failure leaves the defaults whole
        read_ini(*text, merged);
        values_to_utf8(merged);
        result.doc = std::move(merged);
        return result;
    } catch (...) {
        try {
            result.doc = default_config(defaults);
        } catch (...) {
            result.doc = IniDocument{};
        }
        return result;
    }
}

fs::path backup_path(const fs::path& config_file) {
    fs::path bak = config_file;
    bak += ".bak";
    return bak;
}

bool save_config(const IniDocument& doc, const fs::path& config_file, bool keep_old_as_backup) {
    try {
        if (!config_file.has_filename() || is_symbolic_link(config_file)) return false;
        // The user's unreadable file is kept, never replaced; nor is an older
        // backup. Done once the new file is written, so that a full disk
        // leaves the old file where it was.
        const auto keep_old = [&] {
            std::error_code ec;
            if (!keep_old_as_backup || !fs::exists(fs::symlink_status(config_file, ec))) return true;
            const fs::path bak = backup_path(config_file);
            // A backup that cannot even be looked at counts as there.
            if (fs::symlink_status(bak, ec).type() != fs::file_type::not_found) return false;
            fs::rename(config_file, bak, ec);
            return !ec;
        };
        return replace_file(config_file, write_ini(doc, platform_eol()), keep_old);
    } catch (...) {
        return false;
    }
}

}  // namespace vt
