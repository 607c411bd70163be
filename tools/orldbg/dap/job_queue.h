// The thread that handles the session's requests, one after another in the order they came,
// so that the thread reading the stream stays free for the requests that must be answered at
// once (pause, terminate, disconnect) and for the signals, however long an evaluation takes
// or however wedged the debuggee is.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace orldbg::dap {

class JobQueue {
public:
    JobQueue();
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Runs `job` after those posted before it; dropped once the queue has finished.
    void post(std::function<void()> job);
    // Forgets the jobs that have not started.
    void dropPending();
    // Runs what was posted, then ends the thread. Safe to call more than once.
    void finish();
    // Sends `signal` to the thread, so that a system call the running job waits in returns
    // (EINTR or a part written): a write to a client that reads nothing. The signal's handler
    // must not restart calls (no SA_RESTART).
    void interrupt(int signal);
    // A job is running now.
    bool busy() const { return busy_; }

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    bool finishing_ = false;
    std::atomic<bool> busy_{false};
    std::thread thread_;  // last: it starts once the members above are made
};

}  // namespace orldbg::dap
