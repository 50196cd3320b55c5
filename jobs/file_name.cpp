/*
 * Builds a file name from a title in one pass and then repairs the result as a whole. next_char()
 * decodes one character at a time, and safe_file_name() drops it, writes "_" for it or copies its
 * bytes. Trimming, the device name check and the length cut follow in that order, since each works
 * on what the step before left. final_file_name() uses the result unless the title is a
 * placeholder or nothing of it remains.
 */
#include "jobs/file_name.h"

#include <algorithm>
#include <cstdint>

#include "base/utf8.h"

namespace vt {

namespace {

constexpr std::size_t kMaxNameBytes = 150;

// The next character of `s` from `i` (advanced past it); a byte that does
// not begin a valid sequence is returned as 0xFFFD and skipped alone.
char32_t next_char(std::string_view s, std::size_t& i, std::size_t& length) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    // The high bits of the first byte give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
    // stray continuation byte such as 0xA4 matches no case and gives 0.
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
        length = 1;
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the payload bits of the first byte. For 0xC3 0xA4, n is 2 and 0xFF >> 3 is
    // 0x1F, which leaves 3; the loop then makes (3 << 6) | 0x24 = 0xE4.
    char32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            length = 1;
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    length = n;
    i += n;
    return c;
}

bool dropped(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) ||  // C0, DEL, C1
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||  // embeddings, overrides, isolates
           c == 0x200E || c == 0x200F || c == 0x061C;                        // direction marks
}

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

std::string upper_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool is_reserved(const std::string& base) {
    const std::string u = upper_ascii(base);
    if (u == "CON" || u == "PRN" || u == "AUX" || u == "NUL") return true;
    return u.size() == 4 && (u.compare(0, 3, "COM") == 0 || u.compare(0, 3, "LPT") == 0) && u[3] >= '1' &&
           u[3] <= '9';
}

}  // namespace

std::string safe_file_name(std::string_view title) {
    std::string out;
    for (std::size_t i = 0, length = 0; i < title.size();) {
        const std::size_t from = i;
        const char32_t c = next_char(title, i, length);
        // A genuine U+FFFD in the title goes too, as it looks the same as a broken byte here.
        if (dropped(c) || c == 0xFFFD) continue;
        if (forbidden(c)) {
            out.push_back('_');
            continue;
        }
        out.append(title.substr(from, length));
    }
    out = trimmed(out);
    // Windows takes "CON.Titel.mp4" as the device too: the part before the
    // first dot counts.
    const std::size_t dot = out.find('.');
    // Without a dot, substr(0, npos) checks the whole name: "NUL" becomes "NUL_", "con.Titel"
    // becomes "con_.Titel".
    if (is_reserved(out.substr(0, dot))) out.insert(dot == std::string::npos ? out.size() : dot, "_");
    // Cut between characters: never before a continuation byte.
    if (out.size() > kMaxNameBytes) {
        // out[cut] is the first byte to go. If a two-byte character lies at 149 and 150, out[150]
        // is a continuation byte and cut falls back to 149, so the character goes whole.
        std::size_t cut = kMaxNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        // The cut can leave a blank or dot at the new end, hence the second trim.
        out = trimmed(out.substr(0, cut));
    }
    return out;
}

std::filesystem::path final_file_name(const VideoEntry& entry, const std::string& link,
                                      const std::filesystem::path& engine_file) {
    const std::string& t = entry.title;
    // Compared before cleaning, which would turn the slashes of a link into "_" and hide the
    // match.
    if (t.empty() || t == "NA" || t == link || t == entry.webpage_url || t == entry.url) return engine_file.filename();
    const std::string safe = safe_file_name(t);
    if (safe.empty()) return engine_file.filename();
    return u8path_of(safe + u8string_of(engine_file.extension()));
}

}  // namespace vt
