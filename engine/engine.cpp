/*
 * Runs the executable in exe as one child process per call and turns the way it ended into a
 * result. probe and download both go through run, which puts the executable before the arguments,
 * sets the environment and the group, and sorts failures into kinds. probe then parses the
 * collected output, while download passes lines on as they arrive and words a failure afterwards.
 * run_plain goes past run and hands back the plain ProcessResult.
 */
#include "engine/engine.h"

#include "base/utf8.h"
#include "engine/ytdlp_args.h"

namespace vt {

EngineResult Engine::run(std::vector<std::string> args, ProcessOptions po, ProcessResult& pr) const {
    EngineResult r;
    args.insert(args.begin(), u8string_of(exe));
    po.env = env;
    po.group = group;
    try {
        pr = run_process(args, po);
    } catch (const OutputTooLarge&) {
        r.message = TOO_LARGE_MESSAGE;
        r.failure = EngineFailure::too_large;
        return r;
    }
    // An exit code says something only about a process that ran, so a failed start is told apart
    // first.
    if (!pr.started) {
        r.message = pr.start_error;
        r.failure = EngineFailure::not_started;
    } else if (pr.exit_code != 0) {
        r.message = failure_message(pr.std_err, pr.exit_code, pr.term_signal);
        r.failure = has_engine_message(pr.std_err) ? EngineFailure::engine_error : EngineFailure::exited;
    } else {
        r.ok = true;
    }
    return r;
}

ProcessResult Engine::run_plain(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{u8string_of(exe)};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions po;
    po.env = env;
    po.group = group;
    po.merge_stderr = true;
    // A few lines are expected; anything near the limit is not an answer.
    po.max_output = std::size_t(1) << 20;
    try {
        return run_process(argv, po);
    } catch (const OutputTooLarge&) {
        // The overflow is reported as if it were the engine's output, so a caller that shows
        // std_out shows this text.
        ProcessResult pr;
        pr.started = true;
        pr.std_out = TOO_LARGE_MESSAGE;
        return pr;
    }
}

EngineResult Engine::probe(const std::string& url, const EngineOptions& opts, const KeepMember& keep) const {
    ProcessResult pr;
    EngineResult r = run(probe_args(opts, url), {}, pr);
    if (!r.ok) return r;
    ProbeAnswer a = parse_probe_output(pr.std_out, keep);
    r.ok = a.ok;
    r.message = a.message;
    // run left the failure at none, because the process itself ended with 0.
    if (!a.ok) r.failure = EngineFailure::bad_answer;
    r.info = std::move(a.info);
    return r;
}

EngineResult Engine::download(const std::vector<std::string>& urls, const EngineOptions& opts,
                              const EngineEventCallback& on_event, const std::filesystem::path& work_dir) const {
    ProcessOptions po;
    po.keep_stdout = false;
    po.merge_stderr = true;
    po.cwd = work_dir;
    // The lines that are no marker, for the process's own failure message
    // (the last 64 KiB, as for standard error).
    std::string others;
    po.on_stdout_line = [&on_event, &others, limit = po.keep_stderr_tail](const std::string& line) {
        EngineEvent e = parse_download_line(line);
        if (e.kind == EngineEvent::Kind::Error || e.kind == EngineEvent::Kind::Other) {
            others.append(line).push_back('\n');
            // Cutting at twice the limit, not at each line, spreads the cost of erase: with 64 KiB
            // it cuts above 128 KiB and keeps the last 64 KiB.
            if (others.size() > 2 * limit) others.erase(0, others.size() - limit);
        }
        if (on_event) on_event(e);
    };
    ProcessResult pr;
    EngineResult r = run(download_args(opts, urls), std::move(po), pr);
    // Standard error came through the output pipe: the message is among the
    // other lines.
    if (r.failure == EngineFailure::exited || r.failure == EngineFailure::engine_error) {
        // run judged pr.std_err, so text and kind are both worked out again; not_started and
        // too_large keep what run set.
        r.message = failure_message(others, pr.exit_code, pr.term_signal);
        r.failure = has_engine_message(others) ? EngineFailure::engine_error : EngineFailure::exited;
    }
    return r;
}

}  // namespace vt
