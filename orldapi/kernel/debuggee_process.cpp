// Starting, reaping and killing the debuggee, and the thread that carries its output.
#include "orldapi/kernel/debuggee_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <system_error>

namespace orl::kernel {
namespace {

// Descriptors below this are targets in the child (0-2 and the channel); a source that has
// one of these numbers in the host is moved above them first, so that no dup2 of the child
// overwrites a source still to be copied, and dup2 never meets a descriptor with itself
// (which would leave its close-on-exec flag set).
constexpr int kFirstFreeFd = kChannelFd + 1;

bool movedAbove(UniqueFd& fd) {
    if (fd.get() >= kFirstFreeFd) return true;
    const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, kFirstFreeFd);
    if (moved < 0) return false;
    fd.reset(moved);
    return true;
}

bool makePipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    readEnd.reset(ends[0]);
    writeEnd.reset(ends[1]);
    return movedAbove(readEnd) && movedAbove(writeEnd);
}

// A borrowed descriptor of the caller, as a copy of our own above the child's targets.
bool copyAbove(int fd, UniqueFd& copy) {
    const int duplicate = ::fcntl(fd, F_DUPFD_CLOEXEC, kFirstFreeFd);
    if (duplicate < 0) return false;
    copy.reset(duplicate);
    return true;
}

class SpawnActions {
public:
    SpawnActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnActions() {
        if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    bool dup2(int from, int to) {
        return ok_ && ::posix_spawn_file_actions_adddup2(&actions_, from, to) == 0;
    }
    bool closeFrom(int first) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        return ok_ && ::posix_spawn_file_actions_addclosefrom_np(&actions_, first) == 0;
#else
        // Without closefrom every descriptor of ours is close-on-exec all the same.
        (void)first;
        return ok_;
#endif
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
    bool ok_ = false;
};

// Default dispositions for every signal and an empty mask, whatever the host changed, and a
// process group of the debuggee's own: a CTRL-C at the host's terminal goes to the host's
// group only, so it never kills the debuggee behind the front end's back (the front end
// decides: a stop, say). The Tervix runtime reads no terminal input, so a debuggee outside the
// terminal's foreground group is never stopped for reading it.
class SpawnAttributes {
public:
    SpawnAttributes() {
        initialized_ = ::posix_spawnattr_init(&attributes_) == 0;
        if (!initialized_) return;
        sigset_t all;
        sigset_t none;
        sigfillset(&all);
        sigemptyset(&none);
        ok_ = ::posix_spawnattr_setsigdefault(&attributes_, &all) == 0 &&
              ::posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
              ::posix_spawnattr_setpgroup(&attributes_, 0) == 0 &&
              ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF |
                                                           POSIX_SPAWN_SETSIGMASK |
                                                           POSIX_SPAWN_SETPGROUP) == 0;
    }
    ~SpawnAttributes() {
        if (initialized_) ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    bool ok() const { return ok_; }
    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
    bool initialized_ = false;
    bool ok_ = false;
};

std::vector<char*> pointersOf(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A descriptor of the process itself (Linux 5.3 on; waiting through it 5.4 on); -1 without.
int openProcessDescriptor(pid_t pid) {
#if defined(SYS_pidfd_open)
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd < 0) return -1;
    // Waiting through it needs 5.4: a system that cannot do that keeps to the process id.
    siginfo_t info{};
    if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(fd), &info,
                 WEXITED | WNOHANG | WNOWAIT) != 0 &&
        errno == EINVAL) {
        ::close(static_cast<int>(fd));
        return -1;
    }
    return static_cast<int>(fd);
#else
    (void)pid;
    return -1;
#endif
}

bool sendSignal(int pidfd, pid_t pid, int signal) {
#if defined(SYS_pidfd_send_signal)
    if (pidfd >= 0) return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
#endif
    return ::kill(pid, signal) == 0;
}

// The wait status waitpid would have given for what waitid told.
int waitStatusOf(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED) return (info.si_status & 0xff) << 8;
    if (info.si_code == CLD_DUMPED) return (info.si_status & 0x7f) | 0x80;
    return info.si_status & 0x7f;
}

// The state letter of /proc/<pid>/stat ("R", "S", "T", ...); 0 when it cannot be read.
char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    // The name in parentheses may hold anything, parentheses and blanks too: the state
    // follows the last closing one.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return 0;
    return text[close + 2];
}

void setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

std::unique_ptr<DebuggeeProcess> DebuggeeProcess::start(const LaunchSpec& launch, OutputSink sink,
                                                        int& error) {
    auto process = std::make_unique<DebuggeeProcess>();
    UniqueFd outWrite;
    UniqueFd errWrite;
    UniqueFd channel;
    UniqueFd input;
    error = 0;
    if (!makePipe(process->outRead_, outWrite) || !makePipe(process->errRead_, errWrite) ||
        !makePipe(process->wakeRead_, process->wakeWrite_) || !copyAbove(launch.channel, channel) ||
        (launch.standardInput >= 0 && !copyAbove(launch.standardInput, input))) {
        error = errno ? errno : EMFILE;
        return nullptr;
    }
    SpawnActions actions;
    SpawnAttributes attributes;
    if (!actions.dup2(outWrite.get(), 1) || !actions.dup2(errWrite.get(), 2) ||
        !actions.dup2(channel.get(), kChannelFd) ||
        (input.valid() && !actions.dup2(input.get(), 0)) || !actions.closeFrom(kFirstFreeFd) ||
        !attributes.ok()) {
        error = ENOMEM;
        return nullptr;
    }

    std::vector<std::string> argv{launch.program};
    argv.insert(argv.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<std::string> envp = launch.environment;
    std::vector<char*> argvPointers = pointersOf(argv);
    std::vector<char*> envpPointers = pointersOf(envp);
    pid_t pid = -1;
    error = ::posix_spawn(&pid, launch.program.c_str(), actions.get(), attributes.get(),
                          argvPointers.data(), envpPointers.data());
    if (error != 0) return nullptr;
    process->pid_ = pid;
    process->reaped_ = false;
    // Right away: the child is not reaped yet, so the id still names it.
    process->pidfd_.reset(openProcessDescriptor(pid));

    // The child holds its own copies now; the reader sees the end of its output once the
    // child and whatever inherited the pipes are gone.
    setNonBlocking(process->outRead_.get());
    setNonBlocking(process->errRead_.get());
    try {
        process->reader_ =
            std::thread([raw = process.get(), sink = std::move(sink)] { raw->readOutput(sink); });
        process->readerStarted_ = true;
    } catch (const std::system_error&) {
        // No thread for its output: the started process is not kept (the destructor kills
        // and reaps it).
        error = EAGAIN;
        return nullptr;
    }
    return process;
}

DebuggeeProcess::~DebuggeeProcess() {
    kill();
    finishOutput(std::chrono::milliseconds(200));
}

bool DebuggeeProcess::reapLocked(bool wait) {
    while (!reaped_ && pidfd_.valid()) {
        siginfo_t info{};
        const int result = ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_.get()),
                                    &info, WEXITED | (wait ? 0 : WNOHANG));
        if (result == 0 && info.si_pid != 0) {
            reaped_ = true;
            status_ = waitStatusOf(info);
        } else if (result < 0 && errno == EINTR) {
            continue;
        } else if (result < 0) {
            // ECHILD: the system reaped it (a host that ignores SIGCHLD); its status is lost.
            reaped_ = true;
        } else {
            return false;  // still running
        }
    }
    while (!reaped_) {
        int status = 0;
        const pid_t result = ::waitpid(pid_, &status, wait ? 0 : WNOHANG);
        if (result == pid_) {
            reaped_ = true;
            status_ = status;
        } else if (result < 0 && errno == EINTR) {
            continue;
        } else if (result < 0) {
            // ECHILD: someone else reaped it (a host that ignores SIGCHLD); its status is lost.
            reaped_ = true;
        } else {
            return false;  // still running
        }
    }
    return true;
}

bool DebuggeeProcess::ended() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return reapLocked(false);
}

bool DebuggeeProcess::waitForEnd(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto pause = std::chrono::microseconds(100);
    for (;;) {
        if (ended()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(5)) pause *= 2;
    }
}

void DebuggeeProcess::kill() {
    {
        const std::lock_guard<std::mutex> lock(readerMutex_);
        killed_ = true;
    }
    readerDone_.notify_all();
    const std::lock_guard<std::mutex> lock(mutex_);
    if (reapLocked(false)) return;
    // Through the process descriptor the signal reaches this process or none. (Without one:
    // the process is not reaped, so its id is still its own unless the system reaps for a
    // host that ignores SIGCHLD, in the moment between the look and the signal.)
    sendSignal(pidfd_.get(), pid_, SIGKILL);
    // The programs it started end with it: it leads its own group, whose id stays its own
    // while the leader is not reaped or a member lives. A stopped process dies of SIGKILL too.
    ::kill(-pid_, SIGKILL);
    reapLocked(true);
}

std::optional<int> DebuggeeProcess::stopSignal() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (reapLocked(false)) return std::nullopt;
    // 'T': stopped by a signal; 't': held by a tracer.
    const char state = processState(pid_);
    if (state != 'T' && state != 't') return std::nullopt;
    siginfo_t info{};
    const int result =
        pidfd_.valid() ? ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_.get()),
                                  &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT)
                       : ::waitid(P_PID, static_cast<id_t>(pid_), &info,
                                  WEXITED | WSTOPPED | WNOHANG | WNOWAIT);
    // An end found now: the state read was of the ending process (or, without a descriptor,
    // of another one with its number); it is not stopped.
    if (result == 0 && info.si_pid != 0 &&
        (info.si_code == CLD_EXITED || info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED))
        return std::nullopt;
    if (result == 0 && info.si_pid != 0 &&
        (info.si_code == CLD_STOPPED || info.si_code == CLD_TRAPPED))
        return info.si_status;
    // Stopped, but its stop was already told to someone else (a host's own wait).
    return 0;
}

std::optional<int> DebuggeeProcess::waitStatus() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

void DebuggeeProcess::finishOutput(std::chrono::milliseconds limit) {
    const std::lock_guard<std::mutex> finishing(finishMutex_);
    if (!reader_.joinable()) return;
    {
        std::unique_lock<std::mutex> lock(readerMutex_);
        readerDone_.wait_for(lock, limit, [this] { return readerFinished_; });
    }
    // Whatever still holds the pipes open (a child of the debuggee) keeps no reader waiting.
    const char wake = 1;
    while (::write(wakeWrite_.get(), &wake, 1) < 0 && errno == EINTR) {
    }
    reader_.join();
}

bool DebuggeeProcess::deliverOutput(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(readerMutex_);
    if (!readerStarted_) return true;
    std::uint64_t target[2] = {0, 0};
    const int fds[2] = {outRead_.get(), errRead_.get()};
    for (int i = 0; i < 2; ++i) {
        int pending = 0;
        if (::ioctl(fds[i], FIONREAD, &pending) != 0 || pending < 0) pending = 0;
        target[i] = taken_[i] + static_cast<std::uint64_t>(pending);
    }
    return readerDone_.wait_for(lock, limit, [&] {
        return readerFinished_ || killed_ ||
               (delivered_[0] >= target[0] && delivered_[1] >= target[1]);
    });
}

void DebuggeeProcess::readOutput(OutputSink sink) {
    // The host's signals go to its own threads; and a host whose stdout is a closed pipe
    // gets EPIPE from the default copy, not a SIGPIPE that would end it.
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    struct Stream {
        int fd;
        int number;
        bool open;
    };
    Stream streams[2] = {{outRead_.get(), 1, true}, {errRead_.get(), 2, true}};
    char buffer[16 * 1024];
    // Reads what a stream holds now; false at its end.
    const auto drain = [&](Stream& stream) {
        const int index = stream.number - 1;
        for (;;) {
            ssize_t n = 0;
            {
                // Counted under the lock that deliverOutput looks at the pipes under, so that
                // every byte is either still in its pipe or counted as taken.
                const std::lock_guard<std::mutex> lock(readerMutex_);
                n = ::read(stream.fd, buffer, sizeof buffer);
                if (n > 0) taken_[index] += static_cast<std::uint64_t>(n);
            }
            if (n > 0) {
                if (sink) sink(stream.number, std::string_view(buffer, static_cast<size_t>(n)));
                {
                    const std::lock_guard<std::mutex> lock(readerMutex_);
                    delivered_[index] += static_cast<std::uint64_t>(n);
                }
                readerDone_.notify_all();
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
            return false;
        }
    };
    bool woken = false;
    while ((streams[0].open || streams[1].open) && !woken) {
        pollfd entries[3] = {{streams[0].open ? streams[0].fd : -1, POLLIN, 0},
                             {streams[1].open ? streams[1].fd : -1, POLLIN, 0},
                             {wakeRead_.get(), POLLIN, 0}};
        const int ready = ::poll(entries, 3, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        for (int i = 0; i < 2; ++i)
            if (streams[i].open && entries[i].revents != 0) streams[i].open = drain(streams[i]);
        if (entries[2].revents != 0) woken = true;
    }
    // Woken: what the pipes hold already is still delivered.
    for (Stream& stream : streams)
        if (stream.open) drain(stream);
    const std::lock_guard<std::mutex> lock(readerMutex_);
    readerFinished_ = true;
    readerDone_.notify_all();
}

}  // namespace orl::kernel
