#include "jobs/run/run_preparation.h"

#include <algorithm>
#include <system_error>

#include "jobs/cookie_file.h"
#include "jobs/run/delivery.h"
#include "jobs/run/target_folder.h"
#include "jobs/texts/run_texts.h"

namespace vt {

namespace fs = std::filesystem;

std::string cookie_file_refusal(const BrowserCookies& browser_cookies, const std::string& cookie_file) {
    const std::string problem = cookie_file_problem(browser_cookies, cookie_file);
    return problem.empty() ? problem : error_text(problem);
}

std::optional<StatusText> request_refusal(const RunRequest& request) {
    if (request.positions.empty()) return message_text(nothing_checked_text());
    if (request.output_dir.empty()) return message_text(no_target_folder_text());
    return std::nullopt;
}

std::variant<DownloadRun, StatusText> prepare_run(const Job& job, const RunRequest& request) {
    if (std::optional<StatusText> refusal = request_refusal(request)) return *refusal;
    // Taken literally, and a relative folder lies in the program's root.
    const fs::path out = resolve_target_folder(request.output_dir, request.root_dir);
    if (std::string refusal = target_folder_refusal(request.output_dir, out); !refusal.empty())
        return important_text(refusal);
    if (std::string refusal = ffmpeg_refusal(request.ffmpeg, request.search_path); !refusal.empty())
        return important_text(refusal);
    // The first checker starts now, and the run keeps it: one that cannot
    // run is named before anything is downloaded.
    std::vector<std::shared_ptr<CheckerSession>> checkers = make_checkers(request.checker, job.engine.group);
    if (std::string refusal = checker_refusal(*checkers.front()); !refusal.empty()) return important_text(refusal);
    // The engine gets a copy of the cookie file, never the user's own.
    std::variant<CookieCopy, std::string> copied = copy_cookie_file(job, request.browser_cookies, request.cookie_file);
    if (const auto* refusal = std::get_if<std::string>(&copied)) return important_text(error_text(*refusal));
    CookieCopy cookies = std::get<CookieCopy>(std::move(copied));
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec || !fs::is_directory(out)) return important_text(folder_not_made_text(request.output_dir, ec));
    DownloadRun run;
    run.work_folder = job.make_work_folder(out);
    if (!run.work_folder)
        return important_text(folder_not_writable_text(request.output_dir));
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
