// Windows child processes: CreateProcessW into a kill-on-close Job Object.
// Anonymous pipes cannot be waited on together, so a helper thread reads
// each and hands the bytes to the calling thread, which splits the lines
// and calls the callbacks, as on POSIX.
#include "base/windows_api.h"

#include "base/utf8.h"
#include "base/windows_handle.h"
#include "engine/process/process_internal.h"
#include "engine/process/win_args.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cwchar>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace vt {
struct ChildInput::Impl : detail::InputEnd<WindowsHandle> {};

ChildInput::ChildInput() : impl_(std::make_unique<Impl>()) {}
ChildInput::~ChildInput() { close(); }

bool ChildInput::write(const std::string& bytes) {
    const WindowsHandle own = impl_->copy([](const WindowsHandle& end) {
        HANDLE copy = nullptr;
        if (!::DuplicateHandle(::GetCurrentProcess(), end.get(), ::GetCurrentProcess(), &copy, 0, FALSE,
                               DUPLICATE_SAME_ACCESS))
            return WindowsHandle();
        return WindowsHandle(copy);
    });
    if (!own) return false;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        DWORD wrote = 0;
        const DWORD n = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 20));
        // ERROR_BROKEN_PIPE or ERROR_NO_DATA: the child has gone.
        if (!::WriteFile(own.get(), p, n, &wrote, nullptr) || wrote == 0) return false;
        p += wrote;
        left -= wrote;
    }
    return true;
}

void ChildInput::close() { impl_->close(); }

namespace {

// Variable names compare case-insensitively on Windows.
int compare_names(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                  TRUE);
}

std::wstring environment_block(const std::map<std::string, std::string>& extra) {
    std::vector<std::pair<std::wstring, std::wstring>> vars;  // name, "name=value"
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p; p += std::wcslen(p) + 1) {
            std::wstring entry(p);
            // Per-drive directories look like "=C:=C:\dir": the name starts with '='.
            std::wstring name = entry.substr(0, entry.find(L'=', 1));
            vars.emplace_back(std::move(name), std::move(entry));
        }
        ::FreeEnvironmentStringsW(block);
    }
    for (const auto& [key, value] : extra) {
        std::wstring name = utf8_to_wide(key);
        std::wstring entry = name + L"=" + utf8_to_wide(value);
        auto same = std::find_if(vars.begin(), vars.end(),
                                 [&](const auto& v) { return compare_names(v.first, name) == CSTR_EQUAL; });
        if (same != vars.end()) *same = {std::move(name), std::move(entry)};
        else vars.emplace_back(std::move(name), std::move(entry));
    }
    // CreateProcess expects the block sorted by name.
    std::stable_sort(vars.begin(), vars.end(), [](const auto& a, const auto& b) {
        return compare_names(a.first, b.first) == CSTR_LESS_THAN;
    });
    std::wstring out;
    for (const auto& v : vars) {
        out += v.second;
        out.push_back(L'\0');
    }
    if (vars.empty()) out.push_back(L'\0');
    out.push_back(L'\0');
    return out;
}

// Returns 0 or a Windows error code. Only the child's end may be
// inherited: the write end for its output, the read end for its input.
DWORD make_pipe(WindowsHandle& read_end, WindowsHandle& write_end, bool child_reads = false) {
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE r = nullptr;
    HANDLE w = nullptr;
    if (!::CreatePipe(&r, &w, &sa, 0)) return ::GetLastError();
    read_end.reset(r);
    write_end.reset(w);
    if (!::SetHandleInformation(child_reads ? w : r, HANDLE_FLAG_INHERIT, 0)) return ::GetLastError();
    return 0;
}

struct Spawned {
    WindowsHandle process;
    WindowsHandle job;
    WindowsHandle out;
    WindowsHandle err;
};

// Returns 0 or a Windows error code.
DWORD spawn_child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                  const std::filesystem::path& cwd, bool merge_stderr, Spawned& child, WindowsHandle* input) {
    WindowsHandle out_r, out_w, err_r, err_w, in_r, in_w;
    if (DWORD e = make_pipe(out_r, out_w)) return e;
    if (DWORD e = make_pipe(err_r, err_w)) return e;
    if (input) {
        if (DWORD e = make_pipe(in_r, in_w, true)) return e;
    } else {
        SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
        in_r.reset(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0,
                                 nullptr));
        if (!in_r) return ::GetLastError();
    }

    WindowsHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job) return ::GetLastError();
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits)))
        return ::GetLastError();

    // Inherit exactly these three handles, not whatever other threads have
    // made inheritable at the moment.
    HANDLE inherited[3] = {in_r.get(), out_w.get(), err_w.get()};  // err_w unused when merged
    SIZE_T list_size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<char> list_storage(list_size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &list_size)) return ::GetLastError();
    if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof(inherited),
                                     nullptr, nullptr)) {
        DWORD e = ::GetLastError();
        ::DeleteProcThreadAttributeList(list);
        return e;
    }

    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof(si);
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = in_r.get();
    si.StartupInfo.hStdOutput = out_w.get();
    si.StartupInfo.hStdError = merge_stderr ? out_w.get() : err_w.get();
    si.lpAttributeList = list;

    std::vector<std::wstring> wide_args;
    for (const std::string& a : argv) wide_args.push_back(utf8_to_wide(a));
    std::wstring command_line = windows_command_line(wide_args);
    std::wstring env_block = environment_block(env);

    PROCESS_INFORMATION pi{};
    BOOL ok = ::CreateProcessW(wide_args[0].c_str(), command_line.data(), nullptr, nullptr, TRUE,
                               CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED |
                                   EXTENDED_STARTUPINFO_PRESENT,
                               env_block.data(), cwd.empty() ? nullptr : cwd.c_str(), &si.StartupInfo, &pi);
    DWORD create_error = ok ? 0 : ::GetLastError();
    ::DeleteProcThreadAttributeList(list);
    if (!ok) return create_error;

    WindowsHandle process(pi.hProcess);
    WindowsHandle thread(pi.hThread);
    // Into the job before it runs, so everything it starts is in the job too.
    if (!::AssignProcessToJobObject(job.get(), process.get())) {
        DWORD e = ::GetLastError();
        ::TerminateProcess(process.get(), 1);
        return e;
    }
    if (::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        DWORD e = ::GetLastError();
        ::TerminateJobObject(job.get(), 1);
        return e;
    }
    child.process = std::move(process);
    child.job = std::move(job);
    child.out = std::move(out_r);
    child.err = std::move(err_r);
    if (input) *input = std::move(in_w);
    return 0;  // our copies of the write ends close here, so EOF can arrive
}

// The exit code the program ends a child's job with. A child that ends by
// itself with this very code after the program decided to end it reads as
// ended too, which is what was meant.
constexpr UINT kEndedByProgram = 0x56540E0Du;

// Whether an exit code is an exception's (an NTSTATUS of error severity,
// 0xC0000005 an access violation, 0xC0000409 a stack buffer overrun ...):
// the process died of it rather than ending itself.
bool is_exception_code(DWORD code) { return (code & 0xF0000000u) == 0xC0000000u; }

// What the readers hand to the calling thread.
class Chunks {
public:
    struct Chunk {
        int stream = 0;  // 0 standard output, 1 standard error
        std::vector<char> bytes;
        bool end = false;
    };

    // On a reader thread: reads `pipe` until it breaks. Holds back while
    // the calling thread has a few chunks of this stream still to take, as
    // a full pipe holds back the child.
    void read(HANDLE pipe, int stream) {
        for (;;) {
            std::vector<char> buffer(64 * 1024);
            DWORD got = 0;
            const bool ok = ::ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr);
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopped_ || waiting_[stream] < kMaxWaiting; });
            if (stopped_) return;
            if (!ok) {
                queue_.push_back({stream, {}, true});
                changed_.notify_all();
                return;
            }
            if (got == 0) continue;
            buffer.resize(got);
            queue_.push_back({stream, std::move(buffer), false});
            ++waiting_[stream];
            changed_.notify_all();
        }
    }

    // On the calling thread: the next chunk, waiting for one.
    Chunk take() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !queue_.empty(); });
        Chunk c = std::move(queue_.front());
        queue_.pop_front();
        if (!c.end) --waiting_[c.stream];
        changed_.notify_all();
        return c;
    }

    // The calling thread takes no more; the readers end.
    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

private:
    static constexpr int kMaxWaiting = 4;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Chunk> queue_;
    int waiting_[2] = {0, 0};
    bool stopped_ = false;
};

}  // namespace

namespace detail {

struct Child::Impl {
    Spawned child;
};

Child::Child() : impl_(std::make_unique<Impl>()) {}
Child::~Child() = default;

std::error_code Child::start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                             const std::filesystem::path& cwd, bool merge_stderr, ChildInput* input) {
    WindowsHandle in_w;
    DWORD e = spawn_child(argv, env, cwd, merge_stderr, impl_->child, input ? &in_w : nullptr);
    if (!e && input) input->impl().hand_over(std::move(in_w));
    return e ? std::error_code(static_cast<int>(e), std::system_category()) : std::error_code();
}

std::function<void()> Child::killer() const {
    HANDLE job = impl_->child.job.get();
    return [job, ended = ended_] {
        ended->store(true);
        ::TerminateJobObject(job, kEndedByProgram);
    };
}

void Child::collect(LineSplitter& out, LineSplitter& err, std::uint64_t id, ProcessResult& result) {
    Spawned& child = impl_->child;
    Chunks chunks;
    std::thread out_reader([&] { chunks.read(child.out.get(), 0); });
    std::thread err_reader([&] { chunks.read(child.err.get(), 1); });
    std::exception_ptr failure;
    try {
        LineSplitter* sinks[2] = {&out, &err};
        for (int open = 2; open > 0;) {
            Chunks::Chunk c = chunks.take();
            if (c.end) {
                sinks[c.stream]->finish();
                --open;
            } else {
                sinks[c.stream]->feed(c.bytes.data(), c.bytes.size());
            }
        }
    } catch (...) {
        failure = std::current_exception();
        // Ends the writers, so that the readers' pipes break.
        killer()();
        chunks.stop();
    }
    out_reader.join();
    err_reader.join();

    ::WaitForSingleObject(child.process.get(), INFINITE);
    DWORD code = 0;
    if (!::GetExitCodeProcess(child.process.get(), &code)) code = kEndedByProgram;
    if (ended_->load() && code == kEndedByProgram) {
        result.end.kind = ChildEnd::Kind::ended;
    } else if (is_exception_code(code)) {
        result.end.kind = ChildEnd::Kind::crashed;
        result.end.crash_code = code;
    } else {
        result.end = ChildEnd::exit(static_cast<int>(code));
    }
    unregister_child(id);  // before the job handle closes
    child.job.reset();

    if (failure) std::rethrow_exception(failure);
}

}  // namespace detail
}  // namespace vt
