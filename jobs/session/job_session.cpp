#include "jobs/session/job_session.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "engine/ytdlp/locate.h"
#include "jobs/archive.h"
#include "jobs/engine_options.h"
#include "jobs/links_summary.h"
#include "jobs/session/local_system.h"
#include "jobs/texts/analysis_texts.h"
#include "jobs/texts/engine_fetch_texts.h"
#include "jobs/texts/engine_update_texts.h"
#include "jobs/texts/links.h"
#include "jobs/texts/outcome_texts.h"
#include "jobs/texts/run_texts.h"
#include "jobs/workers.h"

namespace vt {

// Each job's thread holds copies of the post and the road, never the view;
// it reaches the session only inside calls it posts, which the closed
// queue of a closing window drops.

namespace {

// A sink's function that hands its arguments, copied, to `call` on the UI
// thread.
template <class... Args, class Call>
std::function<void(Args...)> on_ui(const Post& post, Call call) {
    return [post, call](Args... args) {
        post([call, ... args = std::decay_t<Args>(std::forward<Args>(args))]() mutable { call(std::move(args)...); });
    };
}

}  // namespace

JobSession::JobSession(SessionSetup setup, SessionView& view, std::shared_ptr<StatusRoad> road, Post post)
    : view_(view),
      road_(std::move(road)),
      post_(std::move(post)),
      paths_(setup.paths),
      search_path_(setup.surroundings->search_path()),
      release_(setup.surroundings->engine_release()),
      today_(setup.today ? std::move(setup.today) : Today(local_today)),
      jobs_(std::move(setup.engine), std::move(setup.private_parent)),
      held_version_(held_release(paths_.BASE_DIR)) {}

JobSession::~JobSession() { jobs_.shutdown(); }

void JobSession::start() {
    // "&Weiter" stays usable: the engine is looked for again at every job.
    if (!jobs_.engine_available())
        road_->post(important_text(engine_missing_text()));
    else
        _ask_engine_version();
}

void JobSession::_enter(SessionState state) {
    state_ = state;
    view_.show_state(state);
}

std::string JobSession::_search_path() const { return search_path_ ? *search_path_ : process_search_path(); }

Job JobSession::_job() {
    Job job = jobs_.start_job();
    job.engine_outdated = engine_outdated_;
    return job;
}

void JobSession::_engine_found(const std::filesystem::path& exe) {
    const bool had_engine = jobs_.engine_available();
    jobs_.set_engine_exe(exe);
    if (!had_engine && jobs_.engine_available()) _ask_engine_version();  // one put in place since: how old is it?
}

void JobSession::_ended_with(const StatusText& text) {
    _enter(SessionState::idle);
    road_->post(text);
}

void JobSession::end_job() {
    // The job's engine ends at once; its thread then reports the end.
    if (state_ != SessionState::idle) jobs_.end_job();
}

void JobSession::shutdown() {
    // The window is the program: an engine still running (and the ffmpeg it
    // started) must not go on writing into the target folder, and a run
    // starts no further video.
    jobs_.shutdown();
}

// ---- Link analysis -----------------------------------------------------------

void JobSession::analyse(const std::string& typed, const std::string& browser_label, const std::string& cookie_file) {
    if (state_ != SessionState::idle) return;
    _enter(SessionState::analysing);
    const BrowserCookies browser_cookies = cookies_from_browser_label(browser_label);
    // The links, the engine along the PATH and the cookie file (read up to
    // its limit) are looked at here, on the job's thread.
    std::thread([this, job = _job(), typed, browser_cookies, cookie_file, base = paths_.BASE_DIR,
                 search = _search_path(), ffmpeg = ffmpeg_place(paths_), archive = archive_file(paths_), post = post_,
                 road = road_]() mutable {
        auto refuse = [&](StatusText text) { post([this, text] { _ended_with(text); }); };
        const auto completed = complete_links(typed);
        if (const auto* refused = std::get_if<LinkRefused>(&completed)) return refuse(important_text(link_refused_text(*refused)));
        std::vector<std::string> links = std::get<std::vector<std::string>>(completed);
        if (links.empty()) return refuse(message_text(no_link_text()));
        job.engine.exe = engine_for_job(job.engine.exe, base, search);
        post([this, exe = job.engine.exe] { _engine_found(exe); });
        if (job.engine.exe.empty()) return refuse(important_text(engine_missing_text()));
        if (std::optional<CookieRefusal> refusal = cookie_file_problem(browser_cookies, cookie_file))
            return refuse(important_text(error_text(cookie_refusal_text(*refusal))));
        post([this, first = links.front(), single = links.size() == 1] {
            source_url_ = first;
            entries_.clear();
            view_.show_list({}, {});
            if (single) road_->post(message_text(analysing_text()));
        });
        AnalysisSink sink{
            on_ui<std::vector<VideoEntry>, std::vector<bool>, LinksSummary>(
                post, [this](auto entries, auto known, auto summary) {
                    _listed(std::move(entries), std::move(known), summary);
                }),
            on_ui<const AnalysisFailure&>(post, [this](auto why) { _ended_with(important_text(analysis_failed_text(why))); }),
            on_ui<>(post, [this] { _ended_with(important_text(analysis_ended_text())); }),
            [road](std::size_t index, std::size_t count) { road->post(message_text(reading_link_text(index, count))); },
            on_ui<const std::string&, bool, AnalysisSink::PasswordAnswer>(
                post, [this](auto link, auto wrong, auto answer) {
                    answer(view_.ask_password(password_question(link, wrong)));
                })};
        analysis_job(job, ffmpeg, links, browser_cookies, cookie_file, archive, sink);
    }).detach();
}

void JobSession::_listed(std::vector<VideoEntry> entries, std::vector<bool> known, const LinksSummary& summary) {
    entries_ = std::move(entries);
    known.resize(entries_.size(), false);
    // Videos delivered already are listed unchecked, and say so.
    std::vector<bool> checked(entries_.size());
    std::vector<std::string> reasons(entries_.size());
    std::size_t known_count = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        checked[i] = !known[i];
        if (known[i]) reasons[i] = KNOWN_REASON;
        known_count += known[i];
    }
    view_.show_list(checked, reasons);
    _enter(SessionState::idle);
    if (summary.links > 1) {
        UserText text = links_found_text(summary, entries_.size(), known_count);
        road_->post(summary.failures.empty() ? message_text(std::move(text)) : important_text(std::move(text)));
    } else if (!entries_.empty()) {
        road_->post(message_text(found_status_with_note(entries_.size(), known_count, summary.logged)));
    } else {
        road_->post(message_text(no_videos_found_text()));
    }
}

// ---- Download run --------------------------------------------------------------

void JobSession::download(const std::vector<int>& checked, const DownloadChoices& choices) {
    if (state_ != SessionState::idle) return;
    password_asks_ = 0;
    run_choices_ = choices;
    std::vector<int> positions = checked;
    std::sort(positions.begin(), positions.end());
    _run(positions);
}

void JobSession::_run(const std::vector<int>& positions) {
    RunRequest request;
    for (int i : positions) {
        request.positions.push_back(i);
        if (i >= 0 && static_cast<std::size_t>(i) < entries_.size()) request.checked_entries.push_back(entries_[i]);
    }
    request.source_url = source_url_;
    request.output_dir = run_choices_.output_dir;
    request.root_dir = paths_.ROOT_DIR;
    request.quality_label = run_choices_.quality_label;
    request.format_label = run_choices_.format_label;
    request.cookie_file = run_choices_.cookie_file;
    request.browser_cookies = cookies_from_browser_label(run_choices_.browser_label);
    request.ffmpeg = ffmpeg_place(paths_);
    request.search_path = _search_path();
    request.checker = paths_.CHECKER;
    if (std::optional<RunRefusal> refusal = request_refusal(request)) {
        road_->post(run_refusal_status(*refusal));
        return;
    }
    _enter(SessionState::downloading);
    // The engine is looked for on the job's thread; the checks that read
    // the disk, the target folder and the work folder (with its sweep of a
    // killed run's leftovers) are the job's too (prepare_run).
    std::thread([this, job = _job(), request = std::move(request), base = paths_.BASE_DIR,
                 archive = archive_file(paths_), post = post_, road = road_]() mutable {
        job.engine.exe = engine_for_job(job.engine.exe, base, request.search_path);
        post([this, exe = job.engine.exe] { _engine_found(exe); });
        if (job.engine.exe.empty()) {
            post([this] { _ended_with(important_text(engine_missing_text())); });
            return;
        }
        // The run's texts and its rows' outcomes go through the status
        // line, in their order.
        DownloadSink sink{
            on_ui<const RunRefusal&>(post, [this](auto refusal) { _ended_with(run_refusal_status(refusal)); }),
            [road, this, positions = request.positions] {
                // The rows of this run get its outcomes; every other row
                // keeps why it is unchecked ("fertig" from an earlier run,
                // "schon geladen").
                road->after_texts([this, positions] {
                    view_.set_gauge(0);
                    for (int i : positions) view_.show_outcome(i, "");
                });
            },
            rendered_run_sink([road](StatusText text) { road->post(std::move(text)); },
                              [road, this](int position, const UserText& outcome) {
                                  road->after_texts(
                                      [this, position, outcome] { view_.show_outcome(position, outcome.str()); });
                              }),
            on_ui<const RunResult&, const std::vector<int>&>(
                post, [this](auto result, auto delivered) { _run_finished(result, delivered); })};
        download_job(job, request, archive, sink);
    }).detach();
}

RunEnd after_run(const RunResult& result, const std::vector<int>& delivered, std::size_t rows, int asked) {
    RunEnd end;
    for (const std::vector<int>* done : {&delivered, &result.not_retried})
        for (int position : *done)
            if (position >= 0 && static_cast<std::size_t>(position) < rows) end.unchecked.push_back(position);
    end.sound = !result.ended;
    end.ask_password = !result.ended && !result.need_password.empty() && asked < 2 &&
                       result.need_password.front() >= 0 &&
                       static_cast<std::size_t>(result.need_password.front()) < rows;
    return end;
}

void JobSession::_run_finished(const RunResult& result, const std::vector<int>& delivered) {
    _enter(SessionState::idle);
    if (!result.ended) view_.set_gauge(100);
    const RunEnd end = after_run(result, delivered, entries_.size(), password_asks_);
    view_.uncheck_rows(end.unchecked);
    road_->post(important_text(with_retry_hint(run_finished_text(result), !view_.checked_rows().empty())));
    if (end.sound) view_.play_done_sound();
    if (!end.ask_password) return;
    // Asked on the next turn, with the run's texts on the line; "Abbrechen"
    // leaves the videos failed.
    ++password_asks_;
    post_([this, positions = result.need_password, wrong = result.wrong_password] {
        const int first = positions.front();
        if (state_ != SessionState::idle || static_cast<std::size_t>(first) >= entries_.size()) return;
        const std::optional<std::string> password =
            view_.ask_password(password_question(entry_title(entries_[first]), wrong));
        if (!password) return;
        for (int position : positions)
            if (position >= 0 && static_cast<std::size_t>(position) < entries_.size())
                entries_[position].video_password = *password;
        _run(positions);
    });
}

// ---- The engine's age and its renewal ------------------------------------------

void JobSession::_ask_engine_version() {
    const unsigned question = ++version_question_;
    std::thread(version_job, jobs_.start_query(), [post = post_, this, question](const std::optional<EngineVersion>& version) {
        post([this, answer = version ? version->text : std::string(), question] {
            if (question != version_question_) return;  // a renewal came in between and knows better
            _learn_version(answer);
            if (engine_outdated_ && state_ == SessionState::idle)
                view_.show_age_note(message_text(engine_age_note(*engine_released_)));
        });
    }).detach();
}

void JobSession::_learn_version(const std::string& answer) {
    const std::optional<EngineVersion> version = read_engine_version(answer);
    engine_version_ = version ? version->text : std::string();
    engine_released_ = version ? std::optional<CivilDate>(release_date(*version)) : std::nullopt;
    // A system the release holds to an older version is not sent to Alt+M.
    engine_outdated_ = engine_released_ && vt::engine_outdated(*engine_released_, today_()) &&
                       (held_version_.empty() || engine_version_ != held_version_);
}

void JobSession::renew_engine() {
    if (state_ != SessionState::idle) return;
    _enter(SessionState::renewing_engine);
    // The engine's file may be replaced (Windows: not while it runs): no
    // other engine process may hold it then, and the answer of a question
    // asked before no longer counts.
    jobs_.end_query();
    ++version_question_;
    road_->post(message_text(engine_fetch_start_text()));
    view_.set_gauge(0);
    // Every percentage moves the gauge; the status road speaks the quarters.
    auto progress = [road = road_, stream = engine_fetch_progress(++engine_fetches_)](int percent) {
        StatusText text(engine_fetch_progress_text(percent), StatusKind::progress);
        text.stream = stream;
        text.percent = percent;
        text.gauge = percent;
        road->post(std::move(text));
    };
    // Every renewal is the same verified fetch: the engine never replaces
    // itself. An engine put in place since the window opened is the one
    // the program uses until the fetched one is there.
    std::thread([this, job = _job(), base = paths_.BASE_DIR, search = _search_path(), release = release_,
                 progress = std::move(progress), post = post_]() mutable {
        job.engine.exe = engine_for_job(job.engine.exe, base, search);
        post([this, exe = job.engine.exe] { jobs_.set_engine_exe(exe); });
        engine_fetch_job(job, release, base, progress,
                         on_ui<const EngineFetchResult&>(post, [this](auto result) { _fetched(result); }));
    }).detach();
}

void JobSession::_fetched(const EngineFetchResult& result) {
    _enter(SessionState::idle);
    if (result.ok()) held_version_ = result.held ? result.tag : std::string();
    if (result.placed || result.current) {
        // From now on the engine in the program's folder.
        jobs_.set_engine_exe(result.engine);
        if (!result.version.empty())
            _learn_version(result.version);
        else
            _ask_engine_version();
    }
    road_->post(important_text(engine_fetch_outcome_text(result)));
}

}  // namespace vt
