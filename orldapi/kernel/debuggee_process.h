// The debuggee as a process of its own: started with posix_spawn, its standard output and
// error read by a thread of its own and handed to a sink, waited for by its own process id
// only (the host's other children are none of its business), and never left a zombie: the
// destructor kills what still runs and reaps it.
//
// A process descriptor (pidfd) taken right after the spawn names the process itself, not its
// number: waits, signals and looks at its state go through it, so that a host which lets the
// system reap its children (SIGCHLD ignored) never signals or waits for another process that
// was given the same number after the debuggee's end. A kill ends the debuggee's process
// group with it (the programs it started). Without process descriptors (Linux before 5.4)
// the process id serves as before.
//
// In the child: descriptor 0 is the host's standard input or the one given, 1 and 2 are
// pipes to the host, kChannelFd is the agent's end of the channel, and every other
// descriptor is closed. Signal dispositions and the signal mask start at their defaults, and
// the debuggee leads a process group of its own (a CTRL-C at the host's terminal is not its).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "orldapi/kernel/unique_fd.h"

namespace orl::kernel {

// The descriptor number of the channel in the debuggee (also given in TERVIX_DEBUG_FD).
inline constexpr int kChannelFd = 3;

// Standard output is stream 1, standard error stream 2.
using OutputSink = std::function<void(int stream, std::string_view bytes)>;

struct LaunchSpec {
    std::string program;                   // the file started (no PATH search)
    std::vector<std::string> arguments;    // after the program's own name
    std::vector<std::string> environment;  // every "NAME=value" of the debuggee
    int standardInput = -1;                // -1: the host's own
    int channel = -1;                      // the agent's end, placed at kChannelFd
};

class DebuggeeProcess {
public:
    // Starts the program. On failure: nullptr, and `error` holds the system's error number.
    static std::unique_ptr<DebuggeeProcess> start(const LaunchSpec& launch, OutputSink sink,
                                                  int& error);
    DebuggeeProcess() = default;  // no process yet: start makes one
    ~DebuggeeProcess();
    DebuggeeProcess(const DebuggeeProcess&) = delete;
    DebuggeeProcess& operator=(const DebuggeeProcess&) = delete;

    pid_t pid() const { return pid_; }

    // True once the process ended; reaps it when it just did. Never waits.
    bool ended();
    // Waits up to `limit` for the process to end by itself; true when it did.
    bool waitForEnd(std::chrono::milliseconds limit);
    // Kills the process and its process group unless it ended, and reaps it. Safe from any
    // thread, any number of times. An output wait (deliverOutput) in another thread returns.
    void kill();
    // While the process is stopped by a signal (SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, or held by
    // a tracer): that signal, 0 when it cannot be told; nullopt while it runs or once it ended.
    std::optional<int> stopSignal();
    // The status waitpid gave, once reaped; nullopt before, or when the status was lost
    // (a host that lets the system reap its children).
    std::optional<int> waitStatus();

    // After the end: waits up to `limit` until the output reader has delivered everything
    // the process wrote, then stops the reader.
    void finishOutput(std::chrono::milliseconds limit);
    // Waits up to `limit` until the sink has been given every byte that is in the output
    // pipes now (and every byte the reader took from them before): what the debuggee wrote
    // before an answer it sent is delivered once this returns. False when the limit passed
    // first. Returns early once the process is killed or the reader ended.
    bool deliverOutput(std::chrono::milliseconds limit);

private:
    bool reapLocked(bool wait);
    bool exitedLocked();
    void readOutput(OutputSink sink);

    pid_t pid_ = -1;
    UniqueFd pidfd_;  // the process itself; invalid where the system has none
    std::mutex mutex_;
    bool reaped_ = true;  // until a process was started: nothing to wait for
    std::optional<int> status_;

    UniqueFd outRead_;
    UniqueFd errRead_;
    UniqueFd wakeRead_;
    UniqueFd wakeWrite_;
    std::thread reader_;
    bool readerStarted_ = false;  // set once before the process is handed out
    std::mutex finishMutex_;      // one finishOutput at a time: the reader is joined once
    std::mutex readerMutex_;
    std::condition_variable readerDone_;  // also told when bytes were delivered
    bool readerFinished_ = false;
    bool killed_ = false;  // guarded by readerMutex_, like the counts
    // Bytes of each stream (1, 2) the reader took from its pipe, and those the sink got.
    std::uint64_t taken_[2] = {0, 0};
    std::uint64_t delivered_[2] = {0, 0};
};

}  // namespace orl::kernel
