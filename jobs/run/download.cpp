#include "jobs/run/download.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "base/utf8.h"
#include "jobs/private_options.h"
#include "jobs/run/delivery.h"
#include "jobs/run/file_name.h"
#include "jobs/run/file_take.h"
#include "jobs/run/rising_progress.h"
#include "jobs/run/video_outcomes.h"
#include "jobs/run/video_tracker.h"
#include "jobs/links.h"

namespace vt {

std::size_t checks_at_once() {
    // A check is one request to a checker that stays up for the whole run,
    // so it costs the reading of the file (and, before it, the copy), not a
    // process start; a short clip takes a few milliseconds. Two let one
    // file be copied while another is read, and leave a core to the engine
    // on two cores, which fetches and merges the next video the user waits
    // for. The second checker starts only when a file comes while the first
    // is at work (a long video), so a run of short clips starts one.
    return 2;
}

std::vector<std::shared_ptr<CheckerSession>> make_checkers(const std::filesystem::path& program,
                                                           const std::shared_ptr<ChildGroup>& group) {
    std::vector<std::shared_ptr<CheckerSession>> checkers;
    for (std::size_t k = 0; k < checks_at_once(); ++k)
        checkers.push_back(std::make_shared<CheckerSession>(program, group));
    return checkers;
}

namespace {

RunEvent trouble(const std::exception& e) {
    RunEvent told;
    told.kind = RunEvent::Kind::trouble;
    told.thrown = fault_of(e);
    return told;
}

// The run's own folder in the work folder, where each checked copy waits to
// be placed (see jobs/run/file_take.h). No engine process is told of it.
constexpr const char* kCheckedFolder = "geprueft";

// One engine process for the videos of `batch`: its lines go to the tracker,
// which tells whose they are. Each final file is checked beside the engine
// (checks_at_once() at a time) while the engine goes on with its next video;
// what the run tells and decides (files placed, outcomes, "Lade" and
// "fertig" texts) happens in the order the engine's lines came, each step
// once the checks before it are done, on whichever thread finishes the one
// it waited for. What each step means for a video is VideoOutcomes' to
// decide, and reported here.
class BatchRun {
public:
    BatchRun(const Job& job, const DownloadRun& run, const RunSink& sink, RunResult& result, const Batch& batch)
        : job_(job), run_(run), sink_(sink), result_(result), batch_(batch), links_(links_of(run, batch)),
          password_(run.checked_entries[batch.first].video_password),
          work_dir_(run.work_folder->path()), process_dir_(work_dir_ / std::to_string(batch.first + 1)),
          checked_dir_(work_dir_ / kCheckedFolder), outcomes_(shown_links(links_), job.engine_outdated),

          told_(batch.count, false), without_sound_(batch.count, false) {}
    ~BatchRun() { stop_checks(); }
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    void download(const FfmpegPlace& ffmpeg) {
        // The engine sees only names relative to the work folder, never the
        // user's folder, whose "~", "$" or "%" it would expand. Each engine
        // process has a folder of its own there and each video a numbered
        // folder in that (the numbers start again in every process), so
        // that no video ever meets what another one left behind.
        RunChoices in_work_folder = run_.choices;
        in_work_folder.output_dir = std::filesystem::path(std::to_string(batch_.first + 1)) / "%(autonumber)s";
        EngineOptions opts = build_item_opts(in_work_folder, batch_.playlist_item, ffmpeg);
        opts.set(opt::VideoMarkers{});
        outcomes_.set_cookies_given(opts.get<opt::CookiesFromBrowser>() || opts.get<opt::CookieFile>());
        VideoTracker tracker(links_);
        std::error_code ec;
        std::filesystem::create_directory(checked_dir_, ec);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            announce_up_to(0);
        }
        // One thread for each checker; without any, each file fails as not
        // checked.
        const std::size_t threads = std::max<std::size_t>(run_.checkers.size(), 1);
        busy_.assign(threads, false);
        for (std::size_t k = 0; k < threads; ++k)
            checkers_.emplace_back(
                [this, k] { check_files(k, k < run_.checkers.size() ? run_.checkers[k].get() : nullptr); });
        // A video's password and links with user info reach the engine
        // only through private options, in a folder of this process's own.
        std::unique_ptr<PrivateOptions> secret;
        std::vector<std::string> command_line = links_;
        if (needs_private_options(links_, password_)) {
            secret = PrivateOptions::create(work_dir_, links_, password_);
            if (!secret) {
                then([this] { outcomes_.process_failed({VideoFailure::Kind::private_options_not_made}); });
                then([this, videos = tracker.finish()] { ended(videos); });
                return;
            }
            opts.set(secret->option());
            command_line = secret->links_on_command_line();
        }
        try {
            EngineResult r = job_.engine.download(
                command_line, opts, [&](const EngineEvent& e) { on_event(tracker, e); }, work_dir_);
            secret.reset();
            r.engine_text = without_secrets(std::move(r.engine_text));
            if (!r.ok)
                then([this, r, exe = u8string_of(job_.engine.exe)] { outcomes_.process_failed(r, exe); });
        } catch (const std::exception& e) {
            // The engine has been ended; its videos not told yet fail.
            VideoFailure failure{VideoFailure::Kind::thrown};
            failure.thrown = fault_of(e);
            then([this, failure] { outcomes_.process_failed(failure); });
        }
        if (job_.was_ended()) return;  // the checks end with the run
        then([this, videos = tracker.finish()] { ended(videos); });
        // The last video's check, and whatever waits for it: each check ends
        // within its budget, at once when the user ends the run (its checker
        // goes with the job's children), and wakes this thread when it is
        // applied.
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return steps_.empty(); });
    }

private:
    // A final file the engine named for video `index`, and what its check
    // found.
    struct Check {
        std::size_t index = 0;
        std::string named;
        std::size_t number = 0;  // its place among the files of this process
        bool done = false;       // guarded by mutex_
        // Set by the check, read once it is done:
        std::optional<std::filesystem::path> copy;  // the checked copy, when it counts
        std::filesystem::path engine_file;
        std::string numbered;  // the numbered folder it came from
        FileFailure failure;   // why it does not count
        bool without_sound = false;
    };
    // What the run does next, in the order of the engine's lines: place a
    // checked file, or `apply`.
    struct Step {
        std::function<void()> apply;
        std::shared_ptr<Check> check;
    };

    // An engine line as texts may quote it: without the links' user info.
    std::string without_secrets(std::string text) const {
        for (const std::string& link : links_) text = without_user_info_of(std::move(text), link);
        return text;
    }

    // The links as texts may name them: without user info.
    static std::vector<std::string> shown_links(std::vector<std::string> links) {
        for (std::string& link : links) link = without_user_info(link);
        return links;
    }

    static std::vector<std::string> links_of(const DownloadRun& run, const Batch& batch) {
        std::vector<std::string> links;
        for (std::size_t i = 0; i < batch.count; ++i)
            links.push_back(download_link(run.checked_entries[batch.first + i], run.source_url));
        return links;
    }

    void on_event(VideoTracker& tracker, const EngineEvent& e) {
        switch (e.kind) {
        case EngineEvent::Kind::Progress:
            if (auto i = tracker.current()) {
                std::lock_guard<std::mutex> lock(mutex_);
                // Shown once the video has been announced (its "Lade" text
                // comes after the previous video's "fertig"); the later
                // videos of a list whose first file made it "fertig" do not
                // take its gauge back.
                if (told_[*i] || announced_ <= *i) break;
                const int pos = position(*i);
                // Only "downloading" reports give a text, and a video's
                // percentage only rises.
                if (auto u = progress_update(e.report, pos, total()); u && rising_.admit(pos, u->percent)) {
                    RunEvent progress = event(RunEvent::Kind::progress, *i);
                    progress.progress = std::move(*u);
                    sink_.told(progress);
                }
            }
            break;
        case EngineEvent::Kind::VideoStart: {
            auto videos = tracker.start(e.url);
            then([this, videos, now = tracker.current()] {
                ended(videos);
                if (now) announce_up_to(*now);
            });
            break;
        }
        case EngineEvent::Kind::FinalFile:
            // The file is complete: it is checked and goes into place, and
            // the video is finished once it is there.
            if (auto i = tracker.file(e.url)) {
                if (i == tracker.current()) tracker.file_named();
                check(*i, e.path);
            }
            break;
        case EngineEvent::Kind::VideoEnd:
            then([this, videos = tracker.end(e.url)] { ended(videos); });
            break;
        case EngineEvent::Kind::ListEnd:
            then([this, videos = tracker.list_end(e.url)] { ended(videos); });
            break;
        case EngineEvent::Kind::Error:
            tracker.error(without_secrets(e.text));
            break;
        case EngineEvent::Kind::Other:
            break;
        }
    }

    // ---- In order, behind the checks ----------------------------------------

    void then(std::function<void()> apply) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            steps_.push_back({std::move(apply), nullptr});
        }
        apply_ready();
    }

    // Applies the steps whose checks are done, in order, under the lock.
    void apply_ready() {
        std::lock_guard<std::mutex> lock(mutex_);
        while (!steps_.empty() && (!steps_.front().check || steps_.front().check->done)) {
            Step step = std::move(steps_.front());
            steps_.pop_front();
            try {
                if (step.check) place(*step.check);
                else step.apply();
            } catch (const std::exception& e) {
                // Only a programming error gets here; the run goes on.
                sink_.told(trouble(e));
            }
        }
        wake_.notify_all();
    }

    // A checked file goes into the target folder under the title the user
    // heard. A file moved just before the user's Escape still counts;
    // after it, nothing is moved.
    void place(const Check& c) {
        if (job_.was_ended()) return;
        const std::size_t i = c.index;
        if (!c.copy) return refuse(i, c.failure);
        // A numbered folder is the video's that first delivered from it.
        if (owner_.emplace(c.numbered, i).first->second != i) return refuse(i, {FileProblem::outside_work_folder});
        Placed placed = move_into_place(*c.copy, run_.choices.output_dir, final_file_name(entry(i), without_user_info(links_[i]), c.engine_file));
        if (!placed.ok()) return refuse(i, placed.failure);
        if (!told_[i]) without_sound_[i] = c.without_sound;
        if (sink_.delivered) sink_.delivered(list_item(i), placed.path);
        tell(outcomes_.file_placed(i));
    }

    // A file that did not count leaves its video checked: the next run
    // tries it again (file_step() says what helps).
    void refuse(std::size_t i, const FileFailure& failure) { tell(outcomes_.file_refused(i, failure)); }

    void ended(const std::vector<VideoTracker::Ended>& videos) {
        // A failure now is the user's Escape, not the video's.
        for (const auto& v : videos)
            if (!job_.was_ended()) tell(outcomes_.video_ended(v.index, v.errors));
    }

    void tell(const std::vector<VideoOutcomes::Event>& events) {
        for (const auto& e : events) {
            told_[e.index] = true;
            switch (e.kind) {
            case VideoOutcomes::Event::Kind::Fertig: {
                // In the target folder: it counts, even if the user has just
                // ended the run.
                ++result_.done;
                if (job_.was_ended()) break;
                announce_up_to(e.index);
                RunEvent finished = event(RunEvent::Kind::finished, e.index);
                finished.progress.gauge = finished_gauge(finished.position, total());
                finished.without_sound = without_sound_[e.index];
                sink_.told(finished);
                break;
            }
            case VideoOutcomes::Event::Kind::TakenBack:
                --result_.done;
                [[fallthrough]];
            case VideoOutcomes::Event::Kind::Failed:
                ++result_.failed;
                announce_up_to(e.index);
                if (!e.failure.retry) result_.not_retried.push_back(list_item(e.index));
                if (e.password != PasswordAsk::none) {
                    result_.need_password.push_back(list_item(e.index));
                    result_.wrong_password = result_.wrong_password || e.password == PasswordAsk::wrong;
                }
                RunEvent failed = event(RunEvent::Kind::failed, e.index);
                failed.failure = e.failure;
                sink_.told(failed);
                break;
            }
        }
    }

    // "Lade n von N" for each video up to `i` not announced yet. A video is
    // announced when the engine gets to it (its start, or its failure), not
    // at the end of the one before: the previous video's "fertig" must not
    // be followed at once by the next text, which a screen reader would
    // speak instead.
    void announce_up_to(std::size_t i) {
        for (; announced_ <= i && announced_ < links_.size() && !job_.was_ended(); ++announced_)
            sink_.told(event(RunEvent::Kind::loading, announced_));
    }

    // ---- Beside the engine ---------------------------------------------------

    // Reading thread: a final file the engine named for video `i` is checked
    // once, whatever spelling of its path the engine used.
    void check(std::size_t i, const std::string& named) {
        if (job_.was_ended() || !checked_.insert(file_key(named)).second) return;  // the same file again
        auto c = std::make_shared<Check>();
        c->index = i;
        c->named = named;
        c->number = checked_.size();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            steps_.push_back({nullptr, c});
            to_check_.push_back(c);
        }
        wake_.notify_all();
    }

    // Whether every checking thread before the `k`-th is at work.
    bool busy_before(std::size_t k) const {
        return std::all_of(busy_.begin(), busy_.begin() + static_cast<std::ptrdiff_t>(k), [](bool b) { return b; });
    }

    // The body of the `k`-th checking thread, with its own checker (the
    // run's first one has started with the run, the others start with
    // their first file). A thread takes a file only while those before it
    // are at work: the files of a run of short clips, each read in a few
    // milliseconds, all go to the first checker, and no other is started.
    void check_files(std::size_t k, CheckerSession* checker) {
        for (;;) {
            std::shared_ptr<Check> c;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this, k] { return stopping_ || (!to_check_.empty() && busy_before(k)); });
                if (stopping_) return;
                c = std::move(to_check_.front());
                to_check_.pop_front();
                busy_[k] = true;
            }
            // A file still waiting goes to the next thread.
            wake_.notify_all();
            try {
                check_one(*c, checker);
            } catch (const std::exception& e) {
                c->copy.reset();
                c->failure = {FileProblem::thrown};
                c->failure.thrown = fault_of(e);
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                c->done = true;
                busy_[k] = false;
            }
            apply_ready();
        }
    }

    // A final file counts only where the engine was told to write it,
    // taken over as it was checked (jobs/run/file_take.h), and complete.
    // Nothing the engine named is ever followed; its name goes from our
    // folder once the file is taken, the work folder as a whole at the end.
    void check_one(Check& c, CheckerSession* checker) {
        if (job_.was_ended()) return;
        const auto file = confined_file(work_dir_, process_dir_, c.named, c.numbered);
        if (!file) {
            c.failure = {never_written(c.named) ? FileProblem::not_found : FileProblem::outside_work_folder};
            return;
        }
        c.engine_file = *file;
        const bool audio = is_audio_format(run_.choices.format_label);
        if (c.failure = check_final_file(*file, audio); c.failure) return;
        const std::filesystem::path copy =
            checked_dir_ / u8path_of(std::to_string(batch_.first + 1) + "-" + std::to_string(c.number) +
                                     u8string_of(file->extension()));
        const Taken taken = take_file(work_dir_, {process_dir_.filename(), u8path_of(c.numbered), file->filename()},
                                      copy, job_.ended.get());
        if (!taken.ok()) {
            c.failure = take_failure(taken);
            return;
        }
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(copy, ec);
        // A check that takes a while is said on the line, that the run does
        // not seem to stand still after the engine has finished.
        auto slow = [this, i = c.index] {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!job_.was_ended() && !told_[i])
                sink_.told(event(RunEvent::Kind::checking, i));
        };
        const CheckTimes& times = run_.check_times;
        const Verdict verdict =
            checker ? check_complete(copy, audio, *checker, times.budget(ec ? 0 : size), slow, times.slow_after)
                    : Verdict{{FileProblem::checker_not_running}, false};
        if (verdict.failure) {
            c.failure = verdict.failure;
            return;
        }
        c.without_sound = !audio && !verdict.has_sound;
        c.copy = copy;
    }

    // Ends the checks: those not begun are dropped, a checker reading a file
    // has been ended with the job's children (or answers soon), a copy stops.
    void stop_checks() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            to_check_.clear();
        }
        wake_.notify_all();
        for (std::thread& t : checkers_) t.join();
        checkers_.clear();
    }

    // The same file whichever way the engine spelt it: relative, absolute,
    // or by the real path of its folder.
    std::string file_key(const std::string& named) {
        std::filesystem::path p = u8path_of(named);
        p = (p.is_absolute() ? p : work_dir_ / p).lexically_normal();
        if (real_process_dir_.empty()) {
            std::error_code ec;
            real_process_dir_ = std::filesystem::canonical(process_dir_, ec);
        }
        for (const std::filesystem::path& base : {process_dir_.lexically_normal(), real_process_dir_}) {
            if (base.empty()) continue;
            const std::filesystem::path rel = p.lexically_relative(base);
            if (!rel.empty() && *rel.begin() != ".." && std::distance(rel.begin(), rel.end()) == 2)
                return u8string_of(rel);
        }
        return u8string_of(p);
    }

    // A name inside this process's folder where nothing is.
    bool never_written(const std::string& named) const {
        std::filesystem::path p = u8path_of(named);
        p = (p.is_absolute() ? p : work_dir_ / p).lexically_normal();
        const std::filesystem::path rel = p.lexically_relative(process_dir_);
        std::error_code ec;
        return !rel.empty() && *rel.begin() != ".." &&
               std::filesystem::symlink_status(p, ec).type() == std::filesystem::file_type::not_found;
    }

    int total() const { return result_.total; }
    int position(std::size_t i) const { return static_cast<int>(batch_.first + i) + 1; }
    const VideoEntry& entry(std::size_t i) const { return run_.checked_entries[batch_.first + i]; }
    // What the run tells of video `i`.
    RunEvent event(RunEvent::Kind kind, std::size_t i) const {
        RunEvent e;
        e.kind = kind;
        e.position = position(i);
        e.total = total();
        e.list_item = list_item(i);
        e.title = entry(i).title;
        e.id = entry(i).id;
        return e;
    }
    int list_item(std::size_t i) const {
        return run_.positions.size() > batch_.first + i ? run_.positions[batch_.first + i]
                                                         : static_cast<int>(batch_.first + i);
    }

    const Job& job_;
    const DownloadRun& run_;
    const RunSink& sink_;
    RunResult& result_;
    Batch batch_;
    std::vector<std::string> links_;  // as the engine gets them
    const std::string password_;      // the videos' password, or none
    const std::filesystem::path work_dir_;
    const std::filesystem::path process_dir_;  // this process's folder in the work folder
    const std::filesystem::path checked_dir_;

    // The reading thread's own.
    std::set<std::string> checked_;            // the files sent to be checked
    std::filesystem::path real_process_dir_;
    RisingProgress rising_;                    // (under mutex_ too, with the texts)

    // Guarded by mutex_: what the steps decide and tell, and the queues.
    std::mutex mutex_;
    std::condition_variable wake_;  // a check to do, or the end; a step applied
    VideoOutcomes outcomes_;
    std::vector<bool> told_;           // videos whose outcome has been told
    std::vector<bool> without_sound_;  // ... and whose file has no sound
    std::map<std::string, std::size_t> owner_;  // numbered folder -> its video
    std::size_t announced_ = 0;        // videos whose "Lade" text has been shown
    std::deque<Step> steps_;
    std::deque<std::shared_ptr<Check>> to_check_;
    std::vector<bool> busy_;  // each checking thread: at work on a file
    bool stopping_ = false;
    std::vector<std::thread> checkers_;
};

}  // namespace

std::vector<Batch> batches_of(const DownloadRun& run) {
    std::vector<Batch> batches;
    for (std::size_t i = 0; i < run.checked_entries.size(); ++i) {
        const VideoEntry& e = run.checked_entries[i];
        std::optional<int> item = playlist_item_for(e);
        // A password is given to a whole engine process.
        if (!item && !batches.empty() && !batches.back().playlist_item &&
            run.checked_entries[batches.back().first].video_password == e.video_password)
            ++batches.back().count;
        else
            batches.push_back({i, 1, item});
    }
    return batches;
}

RunResult run_downloads(const Job& job, const DownloadRun& run, const FfmpegPlace& ffmpeg, const RunSink& sink) {
    RunResult result;
    result.total = static_cast<int>(run.checked_entries.size());
    for (const Batch& batch : batches_of(run)) {
        if (job.was_ended()) break;
        try {
            BatchRun(job, run, sink, result, batch).download(ffmpeg);
        } catch (const std::exception& e) {
            // Only a programming error gets here; the run goes on.
            sink.told(trouble(e));
        }
    }
    result.ended = job.was_ended();
    run.work_folder->remove();
    return result;
}

}  // namespace vt
