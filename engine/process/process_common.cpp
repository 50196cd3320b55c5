// Platform-neutral part of the child-process layer: run_process() itself,
// the registry of running children that shutdown_children() ends, and line
// splitting. The platform calls sit in detail::Child.
#include "engine/process/process_internal.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace vt {
namespace {

struct Registry {
    std::mutex mutex;
    bool shutting_down = false;
    std::uint64_t next_id = 1;
    struct Child {
        std::function<void()> kill;
        std::shared_ptr<ChildGroup> group;
    };
    // Empty while the child is being started.
    std::unordered_map<std::uint64_t, Child> killers;
};

// Never destroyed: reader threads may still run while statics are torn down
// at exit.
Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

// Whether `group` is `ended_one` or lies within it.
bool part_of(const ChildGroup* group, const ChildGroup* ended_one) {
    for (; group; group = group->within.get())
        if (group == ended_one) return true;
    return false;
}

bool has_ended(const ChildGroup* group) {
    for (; group; group = group->within.get())
        if (group->ended) return true;
    return false;
}

}  // namespace

void shutdown_children() {
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    reg.shutting_down = true;
    for (auto& [id, child] : reg.killers)
        if (child.kill) child.kill();
}

void end_child_group(const std::shared_ptr<ChildGroup>& group) {
    if (!group) return;
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    group->ended = true;
    for (auto& [id, child] : reg.killers)
        if (child.kill && part_of(child.group.get(), group.get())) child.kill();
}

namespace detail {

bool start_registered(const std::function<std::function<void()>()>& start, std::uint64_t& id,
                      const std::shared_ptr<ChildGroup>& group) {
    id = 0;
    Registry& reg = registry();
    {
        // A place is taken before the start, so that a child is either
        // refused here or found by whoever ends its group later.
        std::lock_guard lock(reg.mutex);
        if (reg.shutting_down || has_ended(group.get())) return false;
        id = reg.next_id++;
        reg.killers.emplace(id, Registry::Child{{}, group});
    }
    // Starting takes its time (a fork of a large program, a scanner that
    // looks at the new process): no lock is held meanwhile, so ending a
    // group never waits for another one's start.
    std::function<void()> kill;
    try {
        kill = start();
    } catch (...) {
        std::lock_guard lock(reg.mutex);
        reg.killers.erase(id);
        id = 0;
        throw;
    }
    std::lock_guard lock(reg.mutex);
    if (!kill) {
        reg.killers.erase(id);
        id = 0;
        return true;
    }
    // Ended while it started: it is ended now, and then read and waited for
    // like any other.
    if (reg.shutting_down || has_ended(group.get())) kill();
    reg.killers.at(id).kill = std::move(kill);
    return true;
}

void unregister_child(std::uint64_t id) {
    if (id == 0) return;
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    reg.killers.erase(id);
}

void BlockText::append(const char* data, std::size_t size) {
    size_ += size;
    while (size > 0) {
        if (blocks_.empty() || blocks_.back().size() >= kBlock) {
            blocks_.emplace_back();
            // Short texts (nearly every line) stay one small string; from the
            // second block on, each is allocated once at its full size.
            if (blocks_.size() > 1) blocks_.back().reserve(kBlock);
        }
        std::string& block = blocks_.back();
        const std::size_t n = std::min(size, kBlock - block.size());
        block.append(data, n);
        data += n;
        size -= n;
    }
}

std::string BlockText::take() {
    std::string text;
    if (blocks_.size() == 1) {
        text = std::move(blocks_.front());
    } else if (!blocks_.empty()) {
        text.reserve(size_);
        for (std::string& block : blocks_) {
            text += block;
            std::string().swap(block);
        }
    }
    blocks_.clear();
    size_ = 0;
    return text;
}

void LineSplitter::feed(const char* data, std::size_t size) {
    if (keep_) {
        if (keep_tail_ == 0) {
            if (kept_.size() + size > max_output_) throw OutputTooLarge();
            kept_.append(data, size);
        } else {
            // Trimmed in steps of keep_tail_, so that a flood costs one move
            // per keep_tail_ bytes, not one per read.
            kept_tail_.append(data, size);
            if (kept_tail_.size() > 2 * keep_tail_) kept_tail_.erase(0, kept_tail_.size() - keep_tail_);
        }
    }
    if (!on_line_) return;
    const char* p = data;
    const char* end = data + size;
    while (p < end) {
        const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        const char* piece_end = nl ? static_cast<const char*>(nl) : end;
        if (partial_.size() + static_cast<std::size_t>(piece_end - p) > max_output_) throw OutputTooLarge();
        partial_.append(p, static_cast<std::size_t>(piece_end - p));
        if (!nl) break;
        emit();
        p = piece_end + 1;
    }
}

void LineSplitter::finish() {
    if (on_line_ && !partial_.empty()) emit();
}

std::string LineSplitter::take_kept() {
    if (keep_tail_ == 0) return kept_.take();
    if (kept_tail_.size() > keep_tail_) kept_tail_.erase(0, kept_tail_.size() - keep_tail_);
    return std::move(kept_tail_);
}

void LineSplitter::emit() {
    // Taken before the call so a throwing callback leaves no stale line.
    std::string line = partial_.take();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    on_line_(line);
}

}  // namespace detail

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& opts) {
    ProcessResult result;
    if (argv.empty()) {
        result.end = ChildEnd::not_started_for(std::make_error_code(std::errc::invalid_argument));
        return result;
    }
    detail::Child child;
    std::error_code spawn_error;
    std::uint64_t id = 0;
    bool allowed = detail::start_registered(
        [&]() -> std::function<void()> {
            spawn_error = child.start(argv, opts.env, opts.cwd, opts.merge_stderr, opts.input.get());
            return spawn_error ? std::function<void()>() : child.killer();
        },
        id, opts.group);
    if (!allowed) {
        result.end = ChildEnd::not_started_for(std::make_error_code(std::errc::operation_canceled));
        return result;
    }
    if (spawn_error) {
        result.end = ChildEnd::not_started_for(spawn_error);
        return result;
    }
    detail::LineSplitter out(opts.on_stdout_line, opts.keep_stdout, opts.max_output);
    detail::LineSplitter err(opts.on_stderr_line, opts.keep_stderr, opts.max_output, opts.keep_stderr_tail);
    try {
        child.collect(out, err, id, result);
    } catch (...) {
        if (opts.input) opts.input->close();
        throw;
    }
    if (opts.input) opts.input->close();
    result.std_out = out.take_kept();
    result.std_err = err.take_kept();
    return result;
}

}  // namespace vt
