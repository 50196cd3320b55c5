#include "jobs/run/delivery.h"

#include <regex>
#include <system_error>

#include "base/files.h"
#include "base/utf8.h"
#include "engine/ytdlp/locate.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

fs::path locate_beside_ffmpeg(const char* name, const FfmpegPlace& ffmpeg, const std::string& path_var) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(ffmpeg.flag, ec))) return locate_program(name, ffmpeg.dir, "");
    return locate_program(name, {}, path_var);
}

bool is_number(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

fs::path locate_ffprobe(const FfmpegPlace& ffmpeg, const std::string& path_var) {
    return locate_beside_ffmpeg("ffprobe", ffmpeg, path_var);
}

bool ffmpeg_available(const FfmpegPlace& ffmpeg, const std::string& path_var) {
    return !locate_beside_ffmpeg("ffmpeg", ffmpeg, path_var).empty() && !locate_ffprobe(ffmpeg, path_var).empty();
}

bool checker_did_not_run(const ProcessResult& r, CheckerTrouble& reason) {
    reason = CheckerTrouble::unknown;
    if (!r.end.started()) return true;
    // 127 and 126: the system's loader, not the checker, ended it ("error while
    // loading shared libraries"). Windows, where the loader's failure reads as
    // an exception: STATUS_DLL_NOT_FOUND, STATUS_ENTRYPOINT_NOT_FOUND (a DLL
    // of another build), and STATUS_INVALID_IMAGE_FORMAT.
    const bool crashed = r.end.kind == ChildEnd::Kind::crashed;
    const unsigned code = r.end.crash_code;
    if (r.end.exited_with(127) || (crashed && (code == 0xC0000135u || code == 0xC0000139u))) {
        reason = CheckerTrouble::libraries_missing;
        return true;
    }
    if (r.end.exited_with(126) || (crashed && code == 0xC000007Bu)) {
        reason = CheckerTrouble::not_a_program;
        return true;
    }
    return false;
}

namespace {

// Why the checker did not get to work, as the refusal and the failure say.
CheckerTrouble not_started_reason(const CheckerAnswer& a) {
    if (a.no_answer) return CheckerTrouble::no_answer;
    if (a.not_ours) return CheckerTrouble::not_ours;
    if (a.other_version) return CheckerTrouble::other_version;
    CheckerTrouble reason;
    checker_did_not_run(a.process, reason);
    return reason;
}

FileFailure failure_of(FileProblem problem) { return {problem}; }

FileFailure checker_not_running(CheckerTrouble why) {
    FileFailure f{FileProblem::checker_not_running};
    f.checker = why;
    return f;
}

}  // namespace

std::optional<CheckerTrouble> checker_start_trouble(CheckerSession& checker) {
    const std::optional<CheckerAnswer> failed = checker.start();
    if (!failed) return std::nullopt;
    return not_started_reason(*failed);
}

NextStep file_step(const FileFailure& f) {
    switch (f.problem) {
    case FileProblem::none: return {};
    case FileProblem::not_placed:
    case FileProblem::no_free_name: return {Step::choose_other_folder, Key::TargetFolder};
    case FileProblem::checker_not_running: return {Step::place_checker};
    // Nothing of the engine's is at fault: the video is tried again as it
    // was, and the run's last text says so.
    case FileProblem::not_downloaded: return {};
    default: break;
    }
    return {Step::try_again, Key::Download};
}

FileFailure take_failure(const Taken& t) {
    switch (t.failure) {
    case TakeFailure::none:
    case TakeFailure::stopped: return {};
    case TakeFailure::outside: return failure_of(FileProblem::outside_work_folder);
    case TakeFailure::not_found: return failure_of(FileProblem::not_found);
    case TakeFailure::empty: return failure_of(FileProblem::empty);
    case TakeFailure::linked: return failure_of(FileProblem::linked);
    case TakeFailure::changed: return failure_of(FileProblem::changed);
    case TakeFailure::in_use: return failure_of(FileProblem::in_use);
    case TakeFailure::system: break;
    }
    FileFailure f{FileProblem::not_placed};
    f.error = t.error;
    return f;
}

std::optional<fs::path> confined_file(const fs::path& work_dir, const fs::path& process_dir, const std::string& named,
                                      std::string& numbered) {
    fs::path p = u8path_of(named);
    if (!p.is_absolute()) p = work_dir / p;
    p = p.lexically_normal();
    std::error_code ec;
    const fs::path real = fs::canonical(process_dir, ec);
    for (const fs::path& base : {process_dir.lexically_normal(), real}) {
        if (base.empty()) continue;
        const fs::path rel = p.lexically_relative(base);
        std::vector<fs::path> parts(rel.begin(), rel.end());
        if (parts.size() != 2 || !is_number(u8string_of(parts[0]))) continue;
        const std::string name = u8string_of(parts[1]);
        if (name.empty() || name == "." || name == "..") continue;
        // Our own folders, checked link by link from the work folder down:
        // the engine could have put a symbolic link (or a junction) in place
        // of any of them, or of the file.
        const fs::path folder = base / parts[0];
        if (!is_real_folder(work_dir) || !is_real_folder(process_dir) || !is_real_folder(folder))
            return std::nullopt;
        const fs::path file = folder / parts[1];
        if (is_link(file) || fs::symlink_status(file, ec).type() != fs::file_type::regular) return std::nullopt;
        numbered = u8string_of(parts[0]);
        return file;
    }
    return std::nullopt;
}

FileFailure check_final_file(const fs::path& file, bool audio) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(file, ec))) return failure_of(FileProblem::not_found);
    if (fs::file_size(file, ec) == 0 || ec) return failure_of(FileProblem::empty);
    if (file.extension() != (audio ? ".mp3" : ".mp4")) {
        FileFailure f{FileProblem::wrong_kind};
        f.audio = audio;
        return f;
    }
    // A video whose picture and sound were not merged leaves its streams as
    // "Titel.f137.mp4" and "Titel.f140.m4a".
    static const std::regex stream(R"(.*\.f[0-9]+)");
    if (!audio && std::regex_match(u8string_of(file.stem()), stream))
        return failure_of(FileProblem::streams_not_merged);
    return {};
}

Verdict answer_verdict(const check::Answer& a, bool audio) {
    using check::Defect;
    switch (a.defect) {
    case Defect::unreadable:
    case Defect::out_of_memory:
    case Defect::impossible_claims:
    case Defect::lost_samples:
    case Defect::trailing_junk: return {failure_of(FileProblem::damaged), false};
    case Defect::short_of_duration:
    case Defect::none: break;
    }
    if (audio ? !a.has_sound : !a.has_picture)
        return {failure_of(audio ? FileProblem::without_sound : FileProblem::without_picture), false};
    if (a.defect == Defect::short_of_duration) return {failure_of(FileProblem::shorter), false};
    return {{}, a.has_sound};
}

std::chrono::milliseconds check_budget(std::uintmax_t bytes) {
    constexpr std::uintmax_t per_step = std::uintmax_t(100) << 20;
    return std::chrono::seconds(60) + std::chrono::seconds(10) * static_cast<long long>(bytes / per_step);
}

Verdict check_complete(const fs::path& file, bool audio, CheckerSession& checker, std::chrono::milliseconds budget,
                       const std::function<void()>& on_slow, std::chrono::milliseconds slow_after) {
    const CheckerAnswer a = checker.check(file, budget, on_slow, slow_after);
    switch (a.kind) {
    case CheckerAnswer::Kind::answered: return answer_verdict(a.answer, audio);
    case CheckerAnswer::Kind::ended: {
        // A checker the system could not load again is not the file's fault.
        CheckerTrouble reason;
        if (checker_did_not_run(a.process, reason)) return {checker_not_running(reason), false};
        return {failure_of(FileProblem::checker_ended_on_file), false};
    }
    case CheckerAnswer::Kind::timed_out: return {failure_of(FileProblem::check_timed_out), false};
    case CheckerAnswer::Kind::protocol_fault: return {failure_of(FileProblem::check_out_of_turn), false};
    case CheckerAnswer::Kind::not_started: break;
    }
    return {checker_not_running(not_started_reason(a)), false};
}

fs::path free_name(const fs::path& dir, const fs::path& name) {
    std::error_code ec;
    fs::path candidate = dir / name;
    const std::string stem = u8string_of(name.stem());
    const std::string ext = u8string_of(name.extension());
    for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n)
        candidate = dir / u8path_of(stem + " (" + std::to_string(n) + ")" + ext);
    return candidate;
}

Placed move_into_place(const fs::path& file, const fs::path& dir, const fs::path& name) {
    Placed placed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        placed.path = free_name(dir, name);
        std::error_code ec;
        // A hard link fails when the name is taken, so nothing is ever
        // replaced, even by a file that appeared since free_name() looked.
        fs::create_hard_link(file, placed.path, ec);
        if (!ec) {
            fs::remove(file, ec);
            return placed;
        }
        if (fs::exists(fs::symlink_status(placed.path, ec))) continue;  // taken meanwhile: the next name
        // File systems without hard links (FAT, some network shares): a
        // rename, right after making sure the name is still free.
        fs::rename(file, placed.path, ec);
        if (!ec) return placed;
        placed.failure = {FileProblem::not_placed};
        placed.failure.error = ec;
        placed.path.clear();
        return placed;
    }
    placed.path.clear();
    placed.failure = failure_of(FileProblem::no_free_name);
    return placed;
}

}  // namespace vt
