// POSIX child processes: posix_spawn into a new process group, both output
// pipes read together with poll() on the calling thread.
#include "engine/process_internal.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace vt {
namespace {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// Close-on-exec from the start, so children spawned concurrently by other
// threads never hold a copy of our pipe ends (which would delay our EOF).
int make_pipe(Fd& read_end, Fd& write_end) {
    int fds[2];
#ifdef __APPLE__
    // No pipe2(); all our spawns hold the registry lock, which is held here too.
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
    Fd out;
    Fd err;
};

// Returns 0 or an errno value. Runs under the registry lock.
int spawn_child(const std::string& program, std::vector<char*>& argv, std::vector<char*>& envp,
                const std::filesystem::path& cwd, bool merge_stderr, Spawned& child) {
    Fd out_r, out_w, err_r, err_w;
    if (int e = make_pipe(out_r, out_w)) return e;
    if (int e = make_pipe(err_r, err_w)) return e;

    posix_spawn_file_actions_t actions;
    if (int e = posix_spawn_file_actions_init(&actions)) return e;
    posix_spawnattr_t attr;
    if (int e = posix_spawnattr_init(&attr)) {
        posix_spawn_file_actions_destroy(&actions);
        return e;
    }

    // Signals the parent blocks or ignores must not carry over.
    sigset_t empty_mask;
    sigemptyset(&empty_mask);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, sig);

    int e = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!e) e = posix_spawn_file_actions_adddup2(&actions, out_w.get(), 1);
    if (!e) e = posix_spawn_file_actions_adddup2(&actions, merge_stderr ? out_w.get() : err_w.get(), 2);
    if (!e && !cwd.empty()) e = posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    if (!e) e = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (!e) e = posix_spawnattr_setpgroup(&attr, 0);
    if (!e) e = posix_spawnattr_setsigmask(&attr, &empty_mask);
    if (!e) e = posix_spawnattr_setsigdefault(&attr, &defaults);
    // glibc reports a failed exec (ENOENT, EACCES, ...) through the return value.
    if (!e) e = posix_spawn(&child.pid, program.c_str(), &actions, &attr, argv.data(), envp.data());

    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (e) return e;
    child.out = std::move(out_r);
    child.err = std::move(err_r);
    return 0;
}

// Reads both streams until end of file. Returns false if polling failed.
bool pump(Spawned& child, detail::LineSplitter& out, detail::LineSplitter& err) {
    pollfd fds[2] = {{child.out.get(), POLLIN, 0}, {child.err.get(), POLLIN, 0}};
    detail::LineSplitter* sinks[2] = {&out, &err};
    Fd* owners[2] = {&child.out, &child.err};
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

std::string Child::start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                         const std::filesystem::path& cwd, bool merge_stderr) {
    std::vector<std::string> args = argv;
    std::vector<char*> c_args = c_strings(args);
    std::vector<std::string> env_strings = child_environment(env);
    std::vector<char*> c_env = c_strings(env_strings);
    int e = spawn_child(argv[0], c_args, c_env, cwd, merge_stderr, impl_->child);
    return e ? std::generic_category().message(e) : std::string();
}

std::function<void()> Child::killer() const {
    pid_t pid = impl_->child.pid;
    return [pid] { kill_group(pid); };
}

void Child::collect(LineSplitter& out, LineSplitter& err, std::uint64_t id, ProcessResult& result) {
    Spawned& child = impl_->child;
    try {
        if (!pump(child, out, err)) kill_group(child.pid);
    } catch (...) {
        kill_group(child.pid);
        child.out.reset();
        child.err.reset();
        reap(child.pid, id);
        throw;
    }
    int status = reap(child.pid, id);
    if (status >= 0 && WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (status >= 0 && WIFSIGNALED(status)) {
        result.exit_code = -1;
        result.term_signal = WTERMSIG(status);
    }
}

}  // namespace detail
}  // namespace vt
