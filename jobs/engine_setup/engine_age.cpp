/*
 * Reads a version's year, month and day as a calendar date and judges age by the whole days
 * between two dates.
 */
#include "jobs/engine_setup/engine_age.h"

#include <chrono>

namespace vt {

namespace {

std::chrono::year_month_day ymd(const CivilDate& d) {
    return std::chrono::year{d.year} / std::chrono::month{d.month} / std::chrono::day{d.day};
}

}  // namespace

CivilDate release_date(const EngineVersion& version) { return {version.year, version.month, version.day}; }

std::optional<CivilDate> engine_release_date(const std::string& version_output) {
    const std::optional<EngineVersion> version = read_engine_version(version_output);
    if (!version) return std::nullopt;
    return release_date(*version);
}

bool engine_outdated(const CivilDate& release, const CivilDate& today) {
    using std::chrono::sys_days;
    // sys_days counts real days across months: 2025-01-01 to 2025-04-01 is 90, still false; one
    // day later is true. A release after today gives a negative count, so false.
    return (sys_days(ymd(today)) - sys_days(ymd(release))).count() > 90;
}

}  // namespace vt
