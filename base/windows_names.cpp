/*
 * Cuts the name at its first dot, drops trailing blanks and compares the rest in lower case; the
 * length returned is that of the trimmed stem, so "NUL .Titel" gives 3.
 */
#include "base/windows_names.h"

#include <array>

#include "base/text.h"

namespace vt {

std::size_t windows_device_word(std::string_view name) {
    // Windows drops the extension and then the blanks before it.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    const std::string word = lower(stem);
    static constexpr std::array<std::string_view, 4> devices = {"con", "prn", "aux", "nul"};
    for (std::string_view device : devices)
        if (word == device) return stem.size();
    if (word.size() < 4 || !(word.starts_with("com") || word.starts_with("lpt"))) return 0;
    const std::string_view digit = std::string_view(word).substr(3);
    // One digit must follow, and 0 does not count: "com1" gives 4, "com0" and "com10" give 0.
    if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') return stem.size();
    // U+00B9, U+00B2, U+00B3 in UTF-8.
    if (digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3") return stem.size();
    return 0;
}

}  // namespace vt
