#include "engine/engine.h"

#include "app/utf8.h"
#include "engine/process.h"
#include "engine/ytdlp_args.h"
#include "engine/ytdlp_output.h"

namespace vt {

static std::vector<std::string> with_program(const std::filesystem::path& exe, std::vector<std::string> args) {
    args.insert(args.begin(), u8string_of(exe));
    return args;
}

EngineResult Engine::probe(const std::string& url, const EngineOptions& opts, const KeepMember& keep) const {
    EngineResult r;
    ProcessOptions po;
    po.env = env;
    po.group = group;
    ProcessResult pr = run_process(with_program(exe, probe_args(opts, url)), po);
    if (!pr.started) {
        r.message = pr.start_error;
        return r;
    }
    if (pr.exit_code != 0) {
        r.message = failure_message(pr.std_err, pr.exit_code, pr.term_signal);
        return r;
    }
    ProbeAnswer a = parse_probe_output(pr.std_out, keep);
    r.ok = a.ok;
    r.message = a.message;
    r.info = std::move(a.info);
    return r;
}

EngineResult Engine::download(const std::string& url, const EngineOptions& opts) const {
    EngineResult r;
    ProcessOptions po;
    po.env = env;
    po.group = group;
    po.keep_stdout = false;
    const auto* hooks = opts.get<std::vector<ProgressHook>>("progress_hooks");
    po.on_stdout_line = [hooks](const std::string& line) {
        if (!hooks || hooks->empty()) return;
        if (auto report = parse_progress_line(line))
            for (const auto& hook : *hooks)
                if (hook) hook(*report);
    };
    ProcessResult pr = run_process(with_program(exe, download_args(opts, url)), po);
    if (!pr.started) {
        r.message = pr.start_error;
        return r;
    }
    if (pr.exit_code != 0) {
        r.message = failure_message(pr.std_err, pr.exit_code, pr.term_signal);
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace vt
