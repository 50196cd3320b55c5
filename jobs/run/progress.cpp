/*
 * Turns the engine's JSON reports into whole-number values for the bar. progress_update() reads
 * the percent text through percent_value(), where text that is no number counts as 0, and
 * drop_fraction() makes the int for it and for finished_gauge().
 */
#include "jobs/run/progress.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/text.h"

namespace vt {

double percent_value(const std::string& percent_text) {
    std::string t;
    for (char c : percent_text)
        if (c != '%') t.push_back(c);
    t = trim(t);
    if (t.empty()) return 0;
    // A decimal number with a dot, whatever the locale; the whole text must
    // be the number.
    const char* first = t.data();
    // from_chars() takes no leading plus sign; t is not empty here, so reading its first character
    // is valid.
    if (*first == '+') ++first;
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), v);
    if (ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(v)) return 0;
    return v;
}

// The limits come before the cast, as converting a double outside int's range is undefined.
static int drop_fraction(double v) {
    if (!std::isfinite(v)) return 0;
    if (v > 1e9) return 1000000000;
    if (v < -1e9) return -1000000000;
    return static_cast<int>(v);  // truncates toward zero
}

std::optional<ProgressUpdate> progress_update(const nlohmann::json& d, int pos, int total) {
    if (!d.is_object() || total <= 0) return std::nullopt;
    auto st = d.find("status");
    if (st == d.end() || !st->is_string() || st->get<std::string>() != "downloading") return std::nullopt;
    ProgressUpdate u;
    u.percent_text = "0%";
    auto it = d.find("_percent_str");
    if (it != d.end()) u.percent_text = it->is_string() ? it->get<std::string>() : it->dump();
    u.percent_text = trim(u.percent_text);
    u.percent = percent_value(u.percent_text);
    // Video 2 of 4 at 42.3 %: (100 + 42.3) / 4 = 35.575, so 35.
    u.gauge = drop_fraction(((pos - 1) * 100.0 + u.percent) / total);
    return u;
}

int finished_gauge(int pos, int total) { return drop_fraction(pos * 100.0 / std::max(total, 1)); }

}  // namespace vt
