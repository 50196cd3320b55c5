#include "base/utf8.h"

#include "base/text.h"

namespace vt {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Calls `f(c, at)` for each code point `c` of `s` that starts at byte `at`;
// an invalid byte is one U+FFFD (of length 0) and is stepped over alone.
template <class F>
void each_code_point(std::string_view s, F&& f) {
    for (std::size_t i = 0; i < s.size();) {
        const CodePoint c = decode_utf8_at(s, i);
        f(c, i);
        i += c.len == 0 ? 1 : c.len;
    }
}

// UTF-16's surrogates: a high one (D800..DBFF) then a low one (DC00..DFFF)
// make one code point beyond U+FFFF.
constexpr bool is_high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool is_low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
constexpr char32_t joined_surrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

}  // namespace

// The lead byte gives the length and the top bits, and each continuation byte adds six more: C3 BC
// starts with 3 and becomes (3 << 6) | 0x3C = 0xFC, "ü".
CodePoint decode_utf8_at(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return {c, 1};
    std::size_t len = 0;
    char32_t cp = 0;
    // C0 and C1 could only start overlong forms, and F5 and above only values beyond U+10FFFF, so
    // they match no range and len stays 0.
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
    if (len == 0 || i + len > s.size()) return {kReplacement, 0};
    for (std::size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return {kReplacement, 0};
        cp = (cp << 6) | (cc & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 has the right shape but decodes to 0,
    // which is overlong.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return {kReplacement, 0};
    return {cp, len};
}

// Picks the shortest form by value: U+20AC takes three bytes, E2 82 AC. The caller must pass no
// surrogate and nothing above U+10FFFF, since either would be written as invalid UTF-8.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool is_control_or_direction(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) ||                    // C0, DEL, C1
           cp == 0x200E || cp == 0x200F || cp == 0x061C ||                // direction marks
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);  // embeddings, overrides, isolates
}

std::size_t utf16_length(std::string_view utf8) {
    std::size_t units = 0;
    each_code_point(utf8, [&](CodePoint c, std::size_t) { units += c.cp >= 0x10000 ? 2 : 1; });  // a surrogate pair
    return units;
}

namespace {

// The classes of code points that decide a cut, a simple approximation of
// the extended grapheme clusters of Unicode (UAX #29):
//   extend     - combining marks (U+0300..036F, 1AB0..1AFF, 1DC0..1DFF,
//                20D0..20FF, FE20..FE2F), variation selectors (FE00..FE0F,
//                E0100..E01EF), emoji skin tones (1F3FB..1F3FF), tag
//                characters of subdivision flags (E0020..E007F): they belong
//                to the character before them;
//   joiner     - U+200D: the emoji after it belongs to the one before;
//   regional   - U+1F1E6..1F1FF: two of them are one flag;
//   pictograph - emoji (U+2600..27BF, 1F000..1FAFF) after a joiner.
// Scripts with spacing marks or conjuncts (Devanagari and the like) may
// still be cut between a consonant and its vowel sign.
enum class CutClass { other, extend, joiner, regional, pictograph };

CutClass cut_class(char32_t c) {
    // The order of the tests matters: skin tones and regional indicators also lie inside the
    // pictograph range 1F000..1FAFF, so they must be recognised before it.
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
        (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0xFE00 && c <= 0xFE0F) ||
        (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F))
        return CutClass::extend;
    if (c == 0x200D) return CutClass::joiner;
    if (c >= 0x1F1E6 && c <= 0x1F1FF) return CutClass::regional;
    if ((c >= 0x2600 && c <= 0x27BF) || (c >= 0x1F000 && c <= 0x1FAFF)) return CutClass::pictograph;
    return CutClass::other;
}

}  // namespace

namespace {

// Calls `at(i)` for every byte offset i <= last where a grapheme of `text`
// begins, in order (0 first for a text that is not empty).
template <class At>
void each_grapheme_start(std::string_view text, std::size_t last, At&& at) {
    CutClass before = CutClass::other;
    std::size_t regionals = 0;  // regional indicators in a row before this one
    for (std::size_t i = 0; i <= last && i < text.size();) {
        const CodePoint c = decode_utf8_at(text, i);
        const CutClass now = cut_class(c.cp);
        const bool joined = now == CutClass::extend || now == CutClass::joiner ||
                            (before == CutClass::joiner && now == CutClass::pictograph) ||
                            (before == CutClass::regional && now == CutClass::regional && regionals % 2 == 1) ||
                            (i > 0 && text[i - 1] == '\r' && text[i] == '\n');
        if (!joined) at(i);
        regionals = now == CutClass::regional ? regionals + 1 : 0;
        before = now;
        i += c.len == 0 ? 1 : c.len;
    }
}

}  // namespace

std::size_t grapheme_cut(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text.size();
    std::size_t cut = 0;
    each_grapheme_start(text, max_bytes, [&](std::size_t i) { cut = i; });
    return cut;
}

std::vector<std::size_t> grapheme_starts(std::string_view text) {
    std::vector<std::size_t> starts;
    each_grapheme_start(text, text.size(), [&](std::size_t i) { starts.push_back(i); });
    return starts;
}

std::string sanitize_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    each_code_point(s, [&](CodePoint c, std::size_t at) {
        if (c.len == 0) append_utf8(out, kReplacement);
        else out.append(s.substr(at, c.len));
    });
    return out;
}

bool is_valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {  // the common case, and a value may be 100 MB
            ++i;
            continue;
        }
        const std::size_t len = decode_utf8_at(s, i).len;
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string windows1252_to_utf8(std::string_view s) {
    // 0x80..0x9F; the rest of the upper half is Latin-1, code point = byte.
    // Undefined bytes keep their own value (C1 controls).
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
    };
    std::string out;
    // Half as much again is only a first guess: an upper-half byte becomes two or three bytes, and
    // the string grows if needed.
    out.reserve(s.size() + s.size() / 2);
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        append_utf8(out, c >= 0x80 && c <= 0x9F ? kHigh[c - 0x80] : c);
    }
    return out;
}

std::wstring utf8_to_wide(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    each_code_point(text, [&](CodePoint c, std::size_t) {
        char32_t cp = c.cp;
        if constexpr (sizeof(wchar_t) == 2) {
            if (cp >= 0x10000) {
                cp -= 0x10000;
                out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
                out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
                return;
            }
        }
        out.push_back(static_cast<wchar_t>(cp));
    });
    return out;
}

std::string wide_to_utf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto cp = static_cast<char32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            cp &= 0xFFFF;
            if (is_high_surrogate(cp) && i + 1 < text.size()) {
                const auto low = static_cast<char32_t>(text[i + 1]) & 0xFFFF;
                if (is_low_surrogate(low)) {
                    cp = joined_surrogates(cp, low);
                    ++i;
                }
            }
        }
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
        append_utf8(out, cp);
    }
    return out;
}

std::string clean_title(std::string_view text) {
    // Colour sequences must go while their ESC is still there; dropping controls first would leave
    // "[31m" in the title. Removing them keeps the text valid UTF-8, so d.len below is never 0 and
    // the loop advances.
    const std::string valid = strip_ansi(sanitize_utf8(text));
    const std::string_view s(valid);
    std::string out;
    out.reserve(s.size());
    // Looks at what was written, not at what was read, so blanks with a dropped control between
    // them still give one blank, and none is written at the start.
    auto blank = [&out] {
        if (!out.empty() && out.back() != ' ') out.push_back(' ');
    };
    for (std::size_t i = 0; i < s.size();) {
        const CodePoint d = decode_utf8_at(s, i);
        const char32_t cp = d.cp;
        i += d.len;
        if (cp == '\t' || cp == '\n' || cp == '\r' || cp == '\v' || cp == '\f' || cp == ' ') {
            blank();
        } else if (!is_control_or_direction(cp)) {
            append_utf8(out, cp);
        }
    }
    std::size_t begin = 0;
    while (begin < out.size() && out[begin] == ' ') ++begin;
    while (out.size() > begin && out.back() == ' ') out.pop_back();
    return out.substr(begin);
}

std::optional<std::string> utf16_to_utf8(std::string_view bytes, bool big_endian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return big_endian ? (char32_t(a) << 8 | b) : (char32_t(b) << 8 | a);
    };
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t cp = unit(i);
        if (is_low_surrogate(cp)) return std::nullopt;
        if (is_high_surrogate(cp)) {
            if (i + 2 >= bytes.size()) return std::nullopt;
            const char32_t low = unit(i + 2);
            if (!is_low_surrogate(low)) return std::nullopt;
            cp = joined_surrogates(cp, low);
            i += 2;
        }
        append_utf8(out, cp);
    }
    return out;
}

}  // namespace vt
