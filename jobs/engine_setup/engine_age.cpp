#include "jobs/engine_setup/engine_age.h"

#include <chrono>
#include <regex>

namespace vt {

namespace {

std::chrono::year_month_day ymd(const CivilDate& d) {
    return std::chrono::year{d.year} / std::chrono::month{d.month} / std::chrono::day{d.day};
}

}  // namespace

std::optional<CivilDate> engine_release_date(const std::string& version_output) {
    // The first line with something on it; Windows ends it in CR LF.
    static const std::regex version(R"(^\s*(\d{4})\.(\d{2})\.(\d{2})(\.\d{6})?\s*$)");
    size_t start = version_output.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return std::nullopt;
    size_t end = version_output.find('\n', start);
    const std::string line = version_output.substr(start, end == std::string::npos ? end : end - start);
    std::smatch m;
    if (!std::regex_match(line, m, version)) return std::nullopt;
    CivilDate d{std::stoi(m[1]), static_cast<unsigned>(std::stoul(m[2])), static_cast<unsigned>(std::stoul(m[3]))};
    if (!ymd(d).ok()) return std::nullopt;
    return d;
}

bool engine_outdated(const CivilDate& release, const CivilDate& today) {
    using std::chrono::sys_days;
    return (sys_days(ymd(today)) - sys_days(ymd(release))).count() > 90;
}

}  // namespace vt
