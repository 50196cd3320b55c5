// Reading and writing of the settings record (see ini.h). The standard
// library and base/text only; works on bytes, so invalid UTF-8 is carried
// through unchanged.
#include "settings/ini.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "base/text.h"

namespace vt {

namespace {

// "Blanks": space and tab, plus form feed and vertical tab.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

std::string_view strip_left(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && is_blank(s[i])) ++i;
    return s.substr(i);
}

std::string_view strip_right(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && is_blank(s[n - 1])) --n;
    return s.substr(0, n);
}

std::string_view strip(std::string_view s) {
    return strip_right(strip_left(s));
}

// Sets key (already lower case) and returns the index of its entry.
std::size_t set_at(IniSection& sec, const std::string& key, std::string_view value) {
    for (std::size_t i = 0; i < sec.entries.size(); ++i) {
        if (sec.entries[i].first == key) {
            sec.entries[i].second.assign(value);
            return i;
        }
    }
    sec.entries.emplace_back(key, std::string(value));
    return sec.entries.size() - 1;
}

// The section to fill for a header: "DEFAULT" is held apart, a repeated
// section merges into the first one of that name, a new one goes to the end.
IniSection& section_for_header(IniDocument& doc, const std::string& name) {
    if (IniSection* s = doc.section(name)) return *s;
    doc.sections.push_back(IniSection{name, {}});
    return doc.sections.back();
}

// Hash indexes over a document while a file is read into it, so that each
// header and each entry line is found in constant time: a file written by
// hand (or by anything else) may hold tens of thousands of keys, and a scan
// of the section for every line would take seconds before the window opens.
// The document keeps its plain vectors, and with them their order; the
// index only mirrors them and lives for one read_ini call.
class ReadIndex {
public:
    explicit ReadIndex(IniDocument& doc) : doc_(doc) {
        // The first section of a name is the one a header fills, as
        // IniDocument::section finds it.
        for (std::size_t i = 0; i < doc.sections.size(); ++i) sections_.emplace(doc.sections[i].name, i);
    }

    // As section_for_header: the section's position, 0 for "DEFAULT" and
    // 1 + i for sections[i] (a position stays valid while sections grow).
    std::size_t section_for_header(const std::string& name) {
        if (name == "DEFAULT") return 0;
        const auto [it, added] = sections_.emplace(name, doc_.sections.size());
        if (added) doc_.sections.push_back(IniSection{name, {}});
        return it->second + 1;
    }

    IniSection& section_at(std::size_t pos) { return pos == 0 ? doc_.defaults : doc_.sections[pos - 1]; }

    // As set_at on the section at pos.
    std::size_t set(std::size_t pos, const std::string& key, std::string_view value) {
        IniSection& sec = section_at(pos);
        auto& keys = keys_of(pos, sec);
        const auto [it, added] = keys.emplace(key, sec.entries.size());
        if (added)
            sec.entries.emplace_back(key, std::string(value));
        else
            sec.entries[it->second].second.assign(value);
        return it->second;
    }

private:
    using KeyIndex = std::unordered_map<std::string, std::size_t>;

    // Built on first use from what the section already holds (the defaults
    // the file is read over); of equal keys the first counts, as in set_at.
    KeyIndex& keys_of(std::size_t pos, const IniSection& sec) {
        if (pos >= keys_.size()) keys_.resize(pos + 1);
        std::optional<KeyIndex>& keys = keys_[pos];
        if (!keys) {
            keys.emplace();
            keys->reserve(sec.entries.size());
            for (std::size_t i = 0; i < sec.entries.size(); ++i) keys->emplace(sec.entries[i].first, i);
        }
        return *keys;
    }

    IniDocument& doc_;
    std::unordered_map<std::string, std::size_t> sections_;
    std::vector<std::optional<KeyIndex>> keys_;
};

// Appends a value as written: every line break ("\n", and for safety also
// "\r\n" or a lone "\r", which a value read from a file never holds) becomes
// eol followed by a tab, so the next line reads back as a continuation.
void append_value(std::string& out, const std::string& value, const std::string& eol) {
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
            out += eol;
            out += '\t';
        } else {
            out += c;
        }
    }
}

void append_section(std::string& out, const std::string& name, const IniSection& sec,
                    const std::string& eol) {
    out += '[';
    out += name;
    out += ']';
    out += eol;
    for (const auto& [key, value] : sec.entries) {
        out += key;
        out += " = ";
        append_value(out, value, eol);
        out += eol;
    }
    out += eol;
}

}  // namespace

// ---------------------------------------------------------------------------
// IniSection / IniDocument
// ---------------------------------------------------------------------------

// Keys are held in lower case; look-ups and sets lower-case the given key too,
// so that "Quality" and "quality" are one key, as in the file.
const std::string* IniSection::find(const std::string& key) const {
    const std::string k = lower(key);
    for (const auto& [ek, ev] : entries) {
        if (ek == k) return &ev;
    }
    return nullptr;
}

void IniSection::set(const std::string& key, const std::string& value) {
    set_at(*this, lower(key), value);
}

// Section names are exact (case and blanks count). "DEFAULT" names the
// section held apart in `defaults`.
IniSection* IniDocument::section(const std::string& name) {
    if (name == "DEFAULT") return &defaults;
    for (IniSection& s : sections) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

const IniSection* IniDocument::section(const std::string& name) const {
    if (name == "DEFAULT") return &defaults;
    for (const IniSection& s : sections) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

const std::string* IniDocument::get(const std::string& section_name, const std::string& key) const {
    const IniSection* s = section(section_name);
    return s ? s->find(key) : nullptr;
}

void IniDocument::set(const std::string& section_name, const std::string& key, const std::string& value) {
    section_for_header(*this, section_name).set(key, value);
}

bool IniDocument::operator==(const IniDocument& other) const {
    return defaults == other.defaults && sections == other.sections;
}

bool operator==(const IniSection& a, const IniSection& b) {
    return a.name == b.name && a.entries == b.entries;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------
//
// The rules, in the order in which each line is judged:
//  1. Empty (all-blank) lines and lines whose first non-blank character is
//     '#' or ';' are skipped. An empty line while an entry is open is counted;
//     it becomes an empty line of the value only if a continuation line
//     follows (so empty lines after a value's last line are dropped).
//  2. A line indented further (leading blanks, a tab counting as one) than
//     the last entry line continues that entry's value: "\n" + stripped text,
//     never split at '=' or ':'. Only while an entry is open, i.e. one has
//     been read since the last header.
//  3. "[" ... "]" (the last "]") with a non-empty name is a section header;
//     text after the last "]" is ignored. "[]" is no header and falls to 4.
//  4. Otherwise an entry: key = text before the first '=' or ':', right-
//     stripped and ASCII lower-cased (must not be empty); value = text after
//     it, stripped.
//
// Lenient choices where the rules leave things open:
//  - A UTF-8 byte-order mark at the very start is skipped.
//  - An entry before the first section header is skipped; it was never
//    read, so lines indented below it are judged on their own.
//  - A malformed line (no '=' or ':', empty key, or a lone "[]") is skipped
//    and closes the open entry: a malformed line says the file is not what
//    the writer produced, so indented lines after it are not glued onto a
//    value read before it; they are judged as headers/entries of their own.
//    Pending empty lines are dropped with it.
//  - A repeated section merges into the first of that name; a repeated key
//    (also one differing only in case) keeps the later value at the first
//    key's position.
void read_ini(const std::string& text, IniDocument& doc) {
    std::string_view rest(text);
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);

    // What a further-indented line continues.
    enum class Open { none, entry };
    Open open = Open::none;
    ReadIndex index(doc);
    std::optional<std::size_t> current;  // section being filled (ReadIndex position); none before a header
    std::size_t entry_index = 0;     // valid when open == Open::entry
    std::size_t entry_indent = 0;    // indentation of the last entry line
    std::size_t pending_empty = 0;   // empty lines seen inside the open value

    while (!rest.empty()) {
        // Split off one line at LF, CR LF or a lone CR.
        std::size_t end = 0;
        while (end < rest.size() && rest[end] != '\n' && rest[end] != '\r') ++end;
        const std::string_view raw = rest.substr(0, end);
        std::size_t next = end;
        if (next < rest.size()) {
            if (rest[next] == '\r' && next + 1 < rest.size() && rest[next + 1] == '\n') ++next;
            ++next;
        }
        rest.remove_prefix(next);

        std::size_t indent = 0;
        while (indent < raw.size() && is_blank(raw[indent])) ++indent;
        const std::string_view line = strip(raw);

        // Rule 1: empty lines and comments.
        if (line.empty()) {
            if (open == Open::entry) ++pending_empty;
            continue;
        }
        if (line.front() == '#' || line.front() == ';') continue;

        // Rule 2: continuation.
        if (open != Open::none && indent > entry_indent) {
            if (open == Open::entry) {
                std::string& value = index.section_at(*current).entries[entry_index].second;
                value.append(pending_empty, '\n');
                value += '\n';
                value += line;
            }
            pending_empty = 0;
            continue;
        }
        pending_empty = 0;

        // Rule 3: section header.
        if (line.front() == '[') {
            const std::size_t close = line.rfind(']');
            if (close != std::string_view::npos && close > 1) {
                current = index.section_for_header(std::string(line.substr(1, close - 1)));
                open = Open::none;
                continue;
            }
        }

        // Rule 4: entry.
        const std::size_t sep = line.find_first_of("=:");
        const std::string key =
            sep == std::string_view::npos ? std::string() : lower(strip_right(line.substr(0, sep)));
        if (key.empty()) {
            open = Open::none;  // malformed: skipped, closes the open entry
            continue;
        }
        entry_indent = indent;
        if (!current) {
            // Before the first header: skipped, and never "read", so a line
            // indented below it is judged on its own (an indented header
            // still opens its section).
            open = Open::none;
            continue;
        }
        entry_index = index.set(*current, key, strip(line.substr(sep + 1)));
        open = Open::entry;
    }
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

std::string write_ini(const IniDocument& doc, const std::string& eol) {
    std::string out;
    if (!doc.defaults.entries.empty()) append_section(out, "DEFAULT", doc.defaults, eol);
    for (const IniSection& s : doc.sections) append_section(out, s.name, s, eol);
    return out;
}

const char* platform_eol() {
#ifdef _WIN32
    return "\r\n";
#else
    return "\n";
#endif
}

}  // namespace vt
