// yt-dlp's version, the one reader of it. The version is the release's date,
// a nightly build adds the time it was built:
//   version.py, 2023.03.04 to 2026.08.19: "__version__ = '2026.08.19'";
//   a nightly build's: "__version__ = '2025.09.05.232909'".
// `--version` prints it and a line end (options.py, all versions:
// "version=__version__" with optparse's action='version'); Windows ends the
// line in CR LF. Pure; no German.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vt {

struct EngineVersion {
    std::string text;  // "2026.08.19", "2026.08.19.123456"
    int year = 0;
    unsigned month = 0;  // 1..12
    unsigned day = 0;    // 1..31, a day the month has
};

// The version in `text`: its first line with something on it, blanks and
// line ends around it ignored, is a version and nothing else ("YYYY.MM.DD",
// optionally ".HHMMSS", a real day). nullopt for anything else.
std::optional<EngineVersion> read_engine_version(std::string_view text);

}  // namespace vt
