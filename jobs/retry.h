// After a run, the videos whose files are in the target folder are
// unchecked and those that failed or were not reached stay checked, so that
// "&Download starten" (Alt+D) once more tries exactly these; the final text
// says so while any stays checked.
#pragma once

#include <string>

namespace vt {

inline constexpr const char* RETRY_HINT = " Nicht geladene Videos bleiben ausgewählt; Alt+D versucht sie erneut.";

inline std::string with_retry_hint(const std::string& final_text, bool any_still_checked) {
    return any_still_checked ? final_text + RETRY_HINT : final_text;
}

}  // namespace vt
