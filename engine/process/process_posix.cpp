// POSIX child processes: fork and exec into a new process group (on Linux
// behind a guard that ends the group when the program dies), both output
// pipes read together with poll() on the calling thread.
#include "engine/process/process_internal.h"

#include "base/posix_fd.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace vt {

struct ChildInput::Impl : detail::InputEnd<PosixFd> {};

ChildInput::ChildInput() : impl_(std::make_unique<Impl>()) {}
ChildInput::~ChildInput() { close(); }

bool ChildInput::write(const std::string& bytes) {
    const PosixFd own =
        impl_->copy([](const PosixFd& end) { return PosixFd(::fcntl(end.get(), F_DUPFD_CLOEXEC, 0)); });
    if (!own.valid()) return false;
    // A child that has gone raises SIGPIPE at the writer: held back on this
    // thread for the write, and taken away again if the write raised it.
    sigset_t pipe_only, before;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &pipe_only, &before);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(own.get(), p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (!ok && errno == EPIPE && !was_pending) {
        const timespec now{};
        while (::sigtimedwait(&pipe_only, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return ok;
}

void ChildInput::close() { impl_->close(); }

}  // namespace vt

namespace vt {
namespace {


#ifdef __APPLE__
std::mutex& spawn_mutex() {
    static std::mutex* instance = new std::mutex;
    return *instance;
}
#endif

// Close-on-exec from the start, so children spawned concurrently by other
// threads never hold a copy of our pipe ends (which would delay our EOF).
int make_pipe(PosixFd& read_end, PosixFd& write_end) {
    int fds[2];
#ifdef __APPLE__
    // No pipe2(): our own spawns wait while the flags are set.
    std::lock_guard lock(spawn_mutex());
    if (::pipe(fds) != 0) return errno;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
#else
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
#endif
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
    return 0;
}

std::vector<std::string> child_environment(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        std::string name = entry.substr(0, entry.find('='));
        if (extra.count(name) == 0) env.push_back(std::move(entry));
    }
    for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
    return env;
}

std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

void kill_group(pid_t pid) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);  // in case the child left its group
}

struct Spawned {
    pid_t pid = -1;
    PosixFd out;
    PosixFd err;
};

#ifdef __linux__
// The child that stands between the program and the engine (Linux): it dies
// with the thread that started it (PR_SET_PDEATHSIG), also when the program
// is killed with SIGKILL, and then ends its whole process group, the engine
// and the FFmpeg it started included. Otherwise it waits for the engine and
// ends as the engine ended. Only async-signal-safe calls: it is a copy of a
// program with threads.
void end_own_group(int) { ::kill(0, SIGKILL); }

[[noreturn]] void guard_engine(pid_t engine) {
    int status = 0;
    while (::waitpid(engine, &status, 0) < 0) {
        if (errno != EINTR) ::_exit(127);
    }
    if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
    const int sig = WTERMSIG(status);
    // The engine's crash is passed on as the guard's own; a core of the
    // guard (a copy of the whole program) would tell nothing.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(sig, &dfl, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
    ::kill(::getpid(), sig);
    ::_exit(128 + sig);
}
#endif

// In the new child: its own process group, the pipes as its output, the
// working folder, default signals; then the program (or, on Linux, the
// guard with the program as its child). Reports a failure through `report`
// as an errno value.
[[noreturn]] void exec_child(const std::string& program, std::vector<char*>& argv, std::vector<char*>& envp,
                             const std::filesystem::path& cwd, int in_r, int out_w, int err_w, int report) {
    auto fail = [report](int e) {
        while (::write(report, &e, sizeof e) < 0 && errno == EINTR) {
        }
        ::_exit(127);
    };
    ::setpgid(0, 0);
    const int in_fd = in_r >= 0 ? in_r : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in_fd < 0) fail(errno);
    if (::dup2(in_fd, 0) < 0 || ::dup2(out_w, 1) < 0 || ::dup2(err_w, 2) < 0) fail(errno);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) fail(errno);
    // Signals the parent blocks or ignores must not carry over.
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2}) {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        ::sigaction(sig, &dfl, nullptr);
    }
    sigset_t empty_mask;
    sigemptyset(&empty_mask);
#ifdef __linux__
    const pid_t parent = ::getppid();
    struct sigaction on_death {};
    on_death.sa_handler = end_own_group;
    ::sigaction(SIGUSR1, &on_death, nullptr);
    if (::prctl(PR_SET_PDEATHSIG, SIGUSR1) != 0) fail(errno);
    ::sigprocmask(SIG_SETMASK, &empty_mask, nullptr);
    if (::getppid() != parent) end_own_group(0);  // the program died meanwhile
    const pid_t engine = ::fork();
    if (engine < 0) fail(errno);
    if (engine > 0) {
        // Nothing of the program's stays open in the guard: its pipes to
        // the engine, and any file a lock rests on.
        if (::close_range(3, ~0U, 0) != 0)
            for (int fd = 3; fd < 4096; ++fd) ::close(fd);
        ::close(0);
        ::close(1);
        ::close(2);
        guard_engine(engine);
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGUSR1, &dfl, nullptr);
    // The engine dies with its guard too.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#else
    ::sigprocmask(SIG_SETMASK, &empty_mask, nullptr);
#endif
    ::execve(program.c_str(), argv.data(), envp.data());
    fail(errno);
    ::_exit(127);  // not reached
}

// Returns 0 or an errno value.
int spawn_child(const std::string& program, std::vector<char*>& argv, std::vector<char*>& envp,
                const std::filesystem::path& cwd, bool merge_stderr, Spawned& child, PosixFd* input) {
    PosixFd in_r, in_w, out_r, out_w, err_r, err_w, report_r, report_w;
    if (input)
        if (int e = make_pipe(in_r, in_w)) return e;
    if (int e = make_pipe(out_r, out_w)) return e;
    if (int e = make_pipe(err_r, err_w)) return e;
    if (int e = make_pipe(report_r, report_w)) return e;
#ifdef __APPLE__
    std::unique_lock fork_lock(spawn_mutex());
#endif
    const pid_t pid = ::fork();
    if (pid < 0) return errno;
#ifdef __APPLE__
    fork_lock.unlock();
#endif
    if (pid == 0)
        exec_child(program, argv, envp, cwd, in_r.get(), out_w.get(), merge_stderr ? out_w.get() : err_w.get(),
                   report_w.get());
    child.pid = pid;
    ::setpgid(pid, pid);  // at once, so that ending the group never misses it
    // The child reports a failure before its exec (or the guard's fork);
    // the pipe closes on a successful exec.
    report_w.reset();
    int e = 0;
    ssize_t got;
    while ((got = ::read(report_r.get(), &e, sizeof e)) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof e)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        child.pid = -1;
        return e;
    }
    child.out = std::move(out_r);
    child.err = std::move(err_r);
    if (input) *input = std::move(in_w);
    return 0;
}

// Reads both streams until end of file. Returns false if polling failed.
bool pump(Spawned& child, detail::LineSplitter& out, detail::LineSplitter& err) {
    pollfd fds[2] = {{child.out.get(), POLLIN, 0}, {child.err.get(), POLLIN, 0}};
    detail::LineSplitter* sinks[2] = {&out, &err};
    PosixFd* owners[2] = {&child.out, &child.err};
    static constexpr std::size_t kBufferSize = 64 * 1024;
    std::vector<char> buffer(kBufferSize);
    int open = 2;
    while (open > 0) {
        int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t got = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (got > 0) {
                sinks[i]->feed(buffer.data(), static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                owners[i]->reset();
                fds[i].fd = -1;
                --open;
                sinks[i]->finish();
            }
        }
    }
    return true;
}

// Waits for the child, unregistering it before it is reaped: until then its
// pid (and so its process group id) cannot be reused, so
// shutdown_children() never signals a stranger.
int reap(pid_t pid, std::uint64_t id) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    detail::unregister_child(id);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

}  // namespace

namespace detail {

struct Child::Impl {
    Spawned child;
};

Child::Child() : impl_(std::make_unique<Impl>()) {}
Child::~Child() = default;

std::error_code Child::start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                             const std::filesystem::path& cwd, bool merge_stderr, ChildInput* input) {
    std::vector<std::string> args = argv;
    std::vector<char*> c_args = c_strings(args);
    std::vector<std::string> env_strings = child_environment(env);
    std::vector<char*> c_env = c_strings(env_strings);
    PosixFd in_w;
    int e = spawn_child(argv[0], c_args, c_env, cwd, merge_stderr, impl_->child, input ? &in_w : nullptr);
    if (!e && input) input->impl().hand_over(std::move(in_w));
    return e ? std::error_code(e, std::system_category()) : std::error_code();
}

std::function<void()> Child::killer() const {
    pid_t pid = impl_->child.pid;
    return [pid, ended = ended_] {
        ended->store(true);
        kill_group(pid);
    };
}

void Child::collect(LineSplitter& out, LineSplitter& err, std::uint64_t id, ProcessResult& result) {
    Spawned& child = impl_->child;
    try {
        if (!pump(child, out, err)) killer()();
    } catch (...) {
        killer()();
        child.out.reset();
        child.err.reset();
        reap(child.pid, id);
        throw;
    }
    const int status = reap(child.pid, id);
    if (status >= 0 && WIFEXITED(status)) {
        result.end = ChildEnd::exit(WEXITSTATUS(status));
    } else if (status >= 0 && WIFSIGNALED(status) && !ended_->load()) {
        // On Linux the guard passes the engine's signal on as its own.
        result.end.kind = ChildEnd::Kind::crashed;
        result.end.crash_code = static_cast<unsigned>(WTERMSIG(status));
    } else {
        // Ended by the program (or, if waiting failed, treated so: nothing
        // is known of a crash).
        result.end.kind = ChildEnd::Kind::ended;
    }
}

}  // namespace detail
}  // namespace vt
