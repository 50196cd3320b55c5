// Settings file: the choices in the file, loading and atomic saving (see
// config.h).
#include "settings/config.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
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

// The file's names of the choices: the section and, in its order, the keys.
const char* const SECTION = "settings";

struct ChoiceKey {
    const char* key;
    std::string Choices::*field;
};
const ChoiceKey CHOICE_KEYS[] = {
    {"output_dir", &Choices::output_dir},   {"quality", &Choices::quality},
    {"format", &Choices::format},           {"cookie_file", &Choices::cookie_file},
    {"cookie_browser", &Choices::cookie_browser},
};

// The choices as the first section of a document, in the order of the keys.
IniDocument document_of(const Choices& choices) {
    IniDocument doc;
    for (const ChoiceKey& c : CHOICE_KEYS) doc.set(SECTION, c.key, choices.*c.field);
    return doc;
}

// A document that begins as document_of() made it, split into the choices
// and everything else.
Settings settings_of(IniDocument doc) {
    Settings settings;
    IniSection& section = *doc.section(SECTION);
    for (const ChoiceKey& c : CHOICE_KEYS) settings.choices.*c.field = *section.find(c.key);
    std::erase_if(section.entries, [](const auto& entry) {
        return std::any_of(std::begin(CHOICE_KEYS), std::end(CHOICE_KEYS),
                           [&](const ChoiceKey& c) { return entry.first == c.key; });
    });
    settings.others = std::move(doc);
    return settings;
}

}  // namespace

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

Settings read_settings(std::string_view bytes, const Choices& defaults) {
    const std::optional<std::string> text = settings_text(bytes);
    IniDocument found;
    if (text) read_ini(*text, found);
    // NUL bytes are no text; a value of ours may hold one, though, and then
    // the file has our section.
    const bool binary = text && text->find('\0') != std::string::npos && !found.section(SECTION);
    if (!text || binary || (found.sections.empty() && found.defaults.entries.empty() && has_content(*text))) {
        Settings kept = settings_of(document_of(defaults));
        kept.keep_as_backup = true;
        return kept;
    }
    IniDocument doc = document_of(defaults);
    read_ini(*text, doc);
    values_to_utf8(doc);
    return settings_of(std::move(doc));
}

std::string write_settings(const Settings& settings, const std::string& eol) {
    IniDocument doc = document_of(settings.choices);
    doc.defaults = settings.others.defaults;
    for (const IniSection& section : settings.others.sections) {
        if (section.name != SECTION) {
            doc.sections.push_back(section);
            continue;
        }
        for (const auto& [key, value] : section.entries) doc.set(SECTION, key, value);
    }
    return write_ini(doc, eol);
}

Settings load_config(const fs::path& config_file, const Choices& defaults) {
    try {
        // A symbolic link (a junction on Windows) is not the program's
        // file: neither read nor, on saving, replaced.
        std::error_code ec;
        if (is_symbolic_link(config_file) || !fs::is_regular_file(config_file, ec) || ec)
            return settings_of(document_of(defaults));
        const std::optional<std::string> bytes = read_regular_file(config_file, UINT64_MAX);
        if (bytes) return read_settings(*bytes, defaults);
        // A read error: the defaults only, and the file is kept.
        Settings kept = settings_of(document_of(defaults));
        kept.keep_as_backup = true;
        return kept;
    } catch (...) {
        return Settings{defaults, {}, false};
    }
}

fs::path backup_path(const fs::path& config_file) {
    fs::path bak = config_file;
    bak += ".bak";
    return bak;
}

bool save_config(const Settings& settings, const fs::path& config_file) {
    try {
        if (!config_file.has_filename() || is_symbolic_link(config_file)) return false;
        // The user's unreadable file is kept, never replaced; nor is an older
        // backup. Done once the new file is written, so that a full disk
        // leaves the old file where it was.
        const auto keep_old = [&] {
            std::error_code ec;
            if (!settings.keep_as_backup || !fs::exists(fs::symlink_status(config_file, ec))) return true;
            const fs::path bak = backup_path(config_file);
            // A backup that cannot even be looked at counts as there.
            if (fs::symlink_status(bak, ec).type() != fs::file_type::not_found) return false;
            fs::rename(config_file, bak, ec);
            return !ec;
        };
        return replace_file(config_file, write_settings(settings, platform_eol()), keep_old);
    } catch (...) {
        return false;
    }
}

}  // namespace vt
