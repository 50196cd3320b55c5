// Checks a target folder before a run creates anything in it: whether the
// text names a folder Windows can hold, and start a program in, at all.
// Each refusal is a typed value that names the true cause
// (jobs/texts/outcome_texts.h says it); none means the folder may be used.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vt {

// Which file system's rules apply: those of the platform the program runs
// on, or, for tests, the other's.
enum class PathRules { posix, windows };
#ifdef _WIN32
inline constexpr PathRules HOST_PATH_RULES = PathRules::windows;
#else
inline constexpr PathRules HOST_PATH_RULES = PathRules::posix;
#endif

// The longest target folder, in UTF-16 units, a run accepts on Windows. The
// engine is started in its work folder inside the target folder
// ("\.vintaro-arbeit-1234abcd", 25 units more), and Windows starts a program
// only in a current folder of at most MAX_PATH - 2 = 258 units, whatever
// the program declares about long paths.
inline constexpr std::size_t MAX_TARGET_FOLDER_LENGTH = 258 - 25;

// Why a target folder cannot be used.
struct FolderRefusal {
    enum class Kind {
        drive_relative,  // "C:Videos": inside a folder the user cannot see
        reserved_name,   // a part is a name Windows keeps for a device (`part`)
        too_long,        // longer than MAX_TARGET_FOLDER_LENGTH UTF-16 units
        is_a_file,       // an existing file
    };
    Kind kind = Kind::drive_relative;
    std::string part = {};
    bool operator==(const FolderRefusal&) const = default;
};

// The target folder as the user wrote it, taken literally: "~", "$NAME" and
// "%NAME%" are plain characters; a relative folder lies in `root_dir`.
std::filesystem::path resolve_target_folder(const std::string& text, const std::filesystem::path& root_dir);

// Pure: `text` is the target folder as the user wrote it, `resolved` the
// path a run uses for it (relative folders already inside the program's
// root). Refuses, under Windows rules, a drive-relative folder ("C:Videos"),
// a part of the path that is a device name (is_reserved_windows_name(): CON,
// "NUL .tar.gz", "COM¹") and a resolved path longer than
// MAX_TARGET_FOLDER_LENGTH UTF-16 units.
std::optional<FolderRefusal> target_folder_text_refusal(const std::string& text, const std::filesystem::path& resolved,
                                                        PathRules rules = HOST_PATH_RULES);

// target_folder_text_refusal(), then the disk: a target folder that is an
// existing file.
std::optional<FolderRefusal> target_folder_refusal(const std::string& text, const std::filesystem::path& resolved);

}  // namespace vt
