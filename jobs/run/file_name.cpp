/*
 * Turns a video's title into the name of its finished file. final_file_name() falls back to the
 * engine's name if the title is missing, is only a link, or has nothing left after
 * safe_file_name(), which filters by code point, trims, guards device words and cuts, in that
 * order.
 */
#include "jobs/run/file_name.h"

#include "base/utf8.h"
#include "base/windows_names.h"

namespace vt {

namespace {

bool forbidden(char32_t c) {
    return c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' || c == '|' || c == '?' || c == '*';
}

std::string trimmed(std::string s) {
    const auto edge = [](char c) { return c == ' ' || c == '.'; };
    while (!s.empty() && edge(s.back())) s.pop_back();
    std::size_t first = 0;
    while (first < s.size() && edge(s[first])) ++first;
    return s.substr(first);
}

}  // namespace

std::string safe_file_name(std::string_view title) {
    std::string out;
    for (std::size_t i = 0; i < title.size();) {
        const CodePoint c = decode_utf8_at(title, i);
        const std::size_t from = i;
        // A length of 0 marks an undecodable byte; stepping over one byte keeps the loop moving.
        i += c.len == 0 ? 1 : c.len;
        if (c.len == 0 || c.cp == 0xFFFD || is_control_or_direction(c.cp)) continue;
        if (forbidden(c.cp)) {
            out.push_back('_');
            continue;
        }
        out.append(title.substr(from, c.len));
    }
    out = trimmed(out);
    // Windows takes "CON.Titel.mp4" and "NUL .Titel.mp4" as the device too:
    // "_" after the device word makes it a name.
    if (const std::size_t word = windows_device_word(out)) out.insert(word, "_");
    // The cut follows the insertion because "_" adds a byte, and it can leave a blank or dot at
    // the end, hence the second trim.
    if (out.size() > FILE_TITLE_BYTES) out = trimmed(out.substr(0, grapheme_cut(out, FILE_TITLE_BYTES)));
    return out;
}

std::filesystem::path final_file_name(const VideoEntry& entry, const std::string& link,
                                      const std::filesystem::path& engine_file) {
    const std::string& t = entry.title;
    if (t.empty() || t == "NA" || t == link || t == entry.webpage_url || t == entry.url) return engine_file.filename();
    const std::string safe = safe_file_name(t);
    if (safe.empty()) return engine_file.filename();
    // The extension comes after the cut: 150 bytes plus ".mp4" gives 154.
    return u8path_of(safe + u8string_of(engine_file.extension()));
}

}  // namespace vt
