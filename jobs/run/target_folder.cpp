/*
 * Decides whether a target folder can be used, by its text first and the disk last.
 * target_folder_refusal() applies the text rules to what the user wrote and to the path
 * resolve_target_folder() made of it, and asks the file system only when they pass. Under POSIX
 * rules the text check refuses nothing, which leaves the disk check alone.
 */
#include "jobs/run/target_folder.h"

#include <cctype>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/utf8.h"
#include "base/windows_names.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

bool is_separator(char c, PathRules rules) { return c == '/' || (rules == PathRules::windows && c == '\\'); }

bool is_drive_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// "C:Videos": Windows takes it inside whatever folder was last current on
// drive C:, which the user cannot see and the program does not control.
bool is_drive_relative(std::string_view text) {
    // "C:" alone counts as well; "C:\Videos" does not, as a separator follows the colon.
    return text.size() >= 2 && is_drive_letter(text[0]) && text[1] == ':' &&
           (text.size() == 2 || (text[2] != '\\' && text[2] != '/'));
}

// The loop runs one step past the end to close the last part, and empty parts are dropped:
// "C:\a\\b" gives "C:", "a" and "b". The parts are views into `text`, which must outlive them.
std::vector<std::string_view> parts_of(std::string_view text, PathRules rules) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !is_separator(text[i], rules)) continue;
        if (i > start) parts.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    return parts;
}

}  // namespace

fs::path resolve_target_folder(const std::string& text, const fs::path& root_dir) {
    fs::path p = u8path_of(text);
    return p.is_absolute() ? p : root_dir / p;
}

std::optional<FolderRefusal> target_folder_text_refusal(const std::string& text, const fs::path& resolved,
                                                        PathRules rules) {
    if (rules != PathRules::windows) return std::nullopt;
    if (is_drive_relative(text)) return FolderRefusal{FolderRefusal::Kind::drive_relative};
    for (std::string_view part : parts_of(text, rules)) {
        // "C:" itself and the "\\?\" and "\\.\" prefixes are no names.
        if (part.size() == 2 && part[1] == ':') continue;
        if (is_reserved_windows_name(part))
            return FolderRefusal{FolderRefusal::Kind::reserved_name, std::string(part)};
    }
    // Separators at the end do not count towards the length: 233 units pass, 234 are refused.
    std::string path = u8string_of(resolved);
    while (path.size() > 1 && is_separator(path.back(), rules)) path.pop_back();
    if (utf16_length(path) > MAX_TARGET_FOLDER_LENGTH)
        return FolderRefusal{FolderRefusal::Kind::too_long};
    return std::nullopt;
}

std::optional<FolderRefusal> target_folder_refusal(const std::string& text, const fs::path& resolved) {
    if (auto refusal = target_folder_text_refusal(text, resolved)) return refusal;
    std::error_code ec;
    // A folder that does not exist yet passes.
    const fs::file_status status = fs::status(resolved, ec);
    if (fs::exists(status) && !fs::is_directory(status))
        return FolderRefusal{FolderRefusal::Kind::is_a_file};
    return std::nullopt;
}

}  // namespace vt
