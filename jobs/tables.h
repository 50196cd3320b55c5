// The fixed choice tables the window offers and the maps that turn a chosen
// label into an engine value. Labels are the keys everywhere: the window shows
// them, the settings file stores them, the maps translate them.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace vt {

inline constexpr std::array<const char*, 5> QUALITIES = {
    "Beste verfügbare Qualität", "1080p", "720p", "480p", "360p"};
inline constexpr std::array<const char*, 2> FORMATS = {"mp4 (Video)", "mp3 (nur Audio)"};
inline constexpr std::array<const char*, 7> BROWSERS = {
    "Keine (manuell/kein Login)", "Chrome", "Firefox", "Edge", "Brave", "Opera", "Vivaldi"};

struct BrowserKey { const char* label; const char* key; };
inline constexpr std::array<BrowserKey, 6> BROWSER_KEY_MAP = {{
    {"Chrome", "chrome"}, {"Firefox", "firefox"}, {"Edge", "edge"},
    {"Brave", "brave"}, {"Opera", "opera"}, {"Vivaldi", "vivaldi"}}};

struct QualityHeight { const char* label; int height; };
inline constexpr std::array<QualityHeight, 4> QUALITY_HEIGHT_MAP = {{
    {"1080p", 1080}, {"720p", 720}, {"480p", 480}, {"360p", 360}}};

// Exact, case-sensitive lookups; a label without an entry yields nothing.
std::optional<std::string> browser_key_for(const std::string& label);
std::optional<int> height_for(const std::string& quality_label);

}  // namespace vt
