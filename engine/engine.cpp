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
        return r;
    }
    if (!pr.started) {
        r.message = pr.start_error;
    } else if (pr.exit_code != 0) {
        r.message = failure_message(pr.std_err, pr.exit_code, pr.term_signal);
        r.engine_message = has_engine_message(pr.std_err);
    } else {
        r.ok = true;
    }
    return r;
}

EngineResult Engine::probe(const std::string& url, const EngineOptions& opts, const KeepMember& keep) const {
    ProcessResult pr;
    EngineResult r = run(probe_args(opts, url), {}, pr);
    if (!r.ok) return r;
    ProbeAnswer a = parse_probe_output(pr.std_out, keep);
    r.ok = a.ok;
    r.message = a.message;
    r.info = std::move(a.info);
    return r;
}

EngineResult Engine::download(const std::string& url, const EngineOptions& opts, const ProgressCallback& on_progress,
                              const std::filesystem::path& work_dir) const {
    ProcessOptions po;
    po.keep_stdout = false;
    po.cwd = work_dir;
    std::vector<std::string> files;
    po.on_stdout_line = [&on_progress, &files](const std::string& line) {
        if (auto report = parse_progress_line(line)) {
            if (on_progress) on_progress(*report);
        } else if (auto file = parse_final_file_line(line)) {
            files.push_back(std::move(*file));
        }
    };
    ProcessResult pr;
    EngineResult r = run(download_args(opts, url), std::move(po), pr);
    r.final_files = std::move(files);
    return r;
}

}  // namespace vt
