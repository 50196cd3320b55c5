/*
 * Searches the label maps in order; labels without an entry, such as "Beste verfügbare Qualität"
 * or "Keine (manuell/kein Login)", give nullopt.
 */
#include "jobs/tables.h"

namespace vt {

std::optional<std::string> browser_key_for(const std::string& label) {
    for (const auto& e : BROWSER_KEY_MAP)
        if (label == e.label) return std::string(e.key);
    return std::nullopt;
}

std::optional<int> height_for(const std::string& quality_label) {
    for (const auto& e : QUALITY_HEIGHT_MAP)
        if (quality_label == e.label) return e.height;
    return std::nullopt;
}

}  // namespace vt
