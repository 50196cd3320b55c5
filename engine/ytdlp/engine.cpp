#include "engine/ytdlp/engine.h"

#include "base/utf8.h"
#include "engine/ytdlp/ytdlp_args.h"

namespace vt {

namespace {

// A failed run: the engine's own line when it printed one, else its exit.
void set_exit_failure(EngineResult& r, const ProcessResult& pr, const std::string& said) {
    r.engine_text = failure_message(said);
    r.failure = r.engine_text.empty() ? EngineFailure::exited : EngineFailure::engine_error;
    r.end = pr.end;
}

}  // namespace

EngineResult Engine::run(std::vector<std::string> args, ProcessOptions po, ProcessResult& pr) const {
    EngineResult r;
    args.insert(args.begin(), u8string_of(exe));
    po.env = env;
    po.group = group;
    try {
        pr = run_process(args, po);
    } catch (const OutputTooLarge&) {
        r.failure = EngineFailure::too_large;
        return r;
    }
    r.end = pr.end;
    if (!pr.end.started()) {
        r.failure = EngineFailure::not_started;
    } else if (!pr.end.exited_with(0)) {
        set_exit_failure(r, pr, pr.std_err);
    } else {
        r.ok = true;
    }
    return r;
}

Engine::PlainResult Engine::run_plain(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{u8string_of(exe)};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions po;
    po.env = env;
    po.group = group;
    po.merge_stderr = true;
    // A few lines are expected; anything near the limit is not an answer.
    po.max_output = std::size_t(1) << 20;
    PlainResult pr;
    try {
        static_cast<ProcessResult&>(pr) = run_process(argv, po);
    } catch (const OutputTooLarge&) {
        // The child was ended for it.
        pr.end.kind = ChildEnd::Kind::ended;
        pr.too_large = true;
    }
    return pr;
}

EngineResult Engine::probe(const std::string& url, const EngineOptions& opts, const KeepMember& keep) const {
    ProcessResult pr;
    EngineResult r = run(probe_args(opts, url), {}, pr);
    // YoutubeDL.py 2026.08.19, trouble(): with the command line's default
    // ignoreerrors='only_download' an error that is logged, not raised, only
    // sets `self._download_retcode = 1`; the engine goes on, prints its whole
    // answer and exits 1 (cookies.py: `logger.error(f'secretstorage not
    // available {_SECRETSTORAGE_UNAVAILABLE_REASON}')`). The answer decides:
    // a complete object is the result, the line is kept beside it.
    if (!r.ok && r.failure == EngineFailure::engine_error && pr.end.exited_with(1) &&
        !pr.std_out.empty()) {
        ProbeAnswer a = parse_probe_output(pr.std_out, keep);
        if (a.ok && a.info && a.info->is_object()) {
            EngineResult answered;
            answered.ok = true;
            answered.info = std::move(a.info);
            answered.logged_error = r.engine_text;
            return answered;
        }
        return r;
    }
    if (!r.ok) return r;
    ProbeAnswer a = parse_probe_output(pr.std_out, keep);
    r.ok = a.ok;
    r.failure = a.failure;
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
            if (others.size() > 2 * limit) others.erase(0, others.size() - limit);
        }
        if (on_event) on_event(e);
    };
    ProcessResult pr;
    EngineResult r = run(download_args(opts, urls), std::move(po), pr);
    // Standard error came through the output pipe: the message is among the
    // other lines.
    if (r.failure == EngineFailure::exited || r.failure == EngineFailure::engine_error)
        set_exit_failure(r, pr, others);
    return r;
}

}  // namespace vt
