// Starting, reaping and killing the debuggee, and the thread that carries its output.
#include "orldapi/kernel/debuggee_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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

    // The child holds its own copies now; the reader sees the end of its output once the
    // child and whatever inherited the pipes are gone.
    setNonBlocking(process->outRead_.get());
    setNonBlocking(process->errRead_.get());
    try {
        process->reader_ =
            std::thread([raw = process.get(), sink = std::move(sink)] { raw->readOutput(sink); });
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
    const std::lock_guard<std::mutex> lock(mutex_);
    if (reapLocked(false)) return;
    // The process is not reaped yet, so its id cannot have been given to another process.
    ::kill(pid_, SIGKILL);
    reapLocked(true);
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
        for (;;) {
            const ssize_t n = ::read(stream.fd, buffer, sizeof buffer);
            if (n > 0) {
                if (sink) sink(stream.number, std::string_view(buffer, static_cast<size_t>(n)));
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
