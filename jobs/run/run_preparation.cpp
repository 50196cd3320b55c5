#include "jobs/run/run_preparation.h"

#include <algorithm>
#include <system_error>

#include "jobs/cookie_file.h"
#include "jobs/run/delivery.h"
#include "jobs/run/target_folder.h"
#include "base/utf8.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

RunRefusal refusal(RunRefusal::Kind kind, const RunRequest& request) {
    RunRefusal r;
    r.kind = kind;
    r.folder_text = request.output_dir;
    return r;
}

}  // namespace

std::optional<RunRefusal> request_refusal(const RunRequest& request) {
    if (request.positions.empty()) return refusal(RunRefusal::Kind::nothing_checked, request);
    if (request.output_dir.empty()) return refusal(RunRefusal::Kind::no_target_folder, request);
    return std::nullopt;
}

std::variant<DownloadRun, RunRefusal> prepare_run(const Job& job, const RunRequest& request) {
    if (std::optional<RunRefusal> refused = request_refusal(request)) return *refused;
    // Taken literally, and a relative folder lies in the program's root.
    const fs::path out = resolve_target_folder(request.output_dir, request.root_dir);
    if (std::optional<FolderRefusal> folder = target_folder_refusal(request.output_dir, out)) {
        RunRefusal r = refusal(RunRefusal::Kind::target_folder, request);
        r.folder = *folder;
        return r;
    }
    if (!ffmpeg_available(request.ffmpeg, request.search_path)) return refusal(RunRefusal::Kind::ffmpeg_missing, request);
    // The first checker starts now, and the run keeps it: one that cannot
    // run is named before anything is downloaded.
    std::vector<std::shared_ptr<CheckerSession>> checkers = make_checkers(request.checker, job.engine.group);
    if (std::optional<CheckerTrouble> trouble = checker_start_trouble(*checkers.front())) {
        RunRefusal r = refusal(RunRefusal::Kind::checker, request);
        r.checker = *trouble;
        r.program = u8string_of(checkers.front()->program());
        return r;
    }
    // The engine gets a copy of the cookie file, never the user's own.
    std::variant<CookieCopy, CookieRefusal> copied =
        copy_cookie_file(job, request.browser_cookies, request.cookie_file);
    if (const auto* cookies = std::get_if<CookieRefusal>(&copied)) {
        RunRefusal r = refusal(RunRefusal::Kind::cookie_file, request);
        r.cookies = *cookies;
        return r;
    }
    CookieCopy cookies = std::get<CookieCopy>(std::move(copied));
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec || !fs::is_directory(out)) {
        RunRefusal r = refusal(RunRefusal::Kind::folder_not_made, request);
        r.error = ec;
        return r;
    }
    DownloadRun run;
    run.work_folder = job.make_work_folder(out);
    if (!run.work_folder) return refusal(RunRefusal::Kind::folder_not_writable, request);
    run.checkers = std::move(checkers);
    // Each video with its list item; an item without a video (never so in
    // a list the analysis made) is left out.
    run.checked_entries = request.checked_entries;
    run.positions = request.positions;
    run.positions.resize(std::min(run.positions.size(), run.checked_entries.size()));
    run.source_url = request.source_url;
    run.choices.output_dir = out;
    run.choices.quality_label = request.quality_label;
    run.choices.format_label = request.format_label;
    run.choices.cookie_file = cookies.file;
    run.cookie_folder = std::move(cookies.folder);
    run.choices.browser_cookies = request.browser_cookies;
    return run;
}

}  // namespace vt
