// The settings record: an in-memory INI document with the reading and writing
// rules of the program's settings file. Pure text in, text out; the file
// functions add only reading and an atomic replace on write.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vt {

struct IniSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;  // keys in lower case

    const std::string* find(const std::string& key) const;
    // Replaces an existing key's value in place, else appends it.
    void set(const std::string& key, const std::string& value);
};

struct IniDocument {
    IniSection defaults{"DEFAULT", {}};   // the "DEFAULT" section, held apart
    std::vector<IniSection> sections;     // every other section, in order

    IniSection* section(const std::string& name);
    const IniSection* section(const std::string& name) const;
    // Value of section/key, or nullptr.
    const std::string* get(const std::string& section_name, const std::string& key) const;
    // Sets section/key, creating the section at the end if needed.
    void set(const std::string& section_name, const std::string& key, const std::string& value);

    bool operator==(const IniDocument&) const;
};
bool operator==(const IniSection& a, const IniSection& b);

// Reads INI text over an existing document (keys found replace values in
// place; new keys and sections are appended).
void read_ini(const std::string& text, IniDocument& doc);

// Writes the whole document; eol is the line ending ("\n" or "\r\n").
std::string write_ini(const IniDocument& doc, const std::string& eol);

// The platform's text line ending: "\r\n" on Windows, "\n" elsewhere.
const char* platform_eol();

}  // namespace vt
