// One thread running the posted jobs in order.
#include "tools/orldbg/dap/job_queue.h"

#include <pthread.h>

#include <csignal>

namespace orldbg::dap {

JobQueue::JobQueue() : thread_([this] { loop(); }) {}

JobQueue::~JobQueue() { finish(); }

void JobQueue::post(std::function<void()> job) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (finishing_) return;
        jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
}

void JobQueue::dropPending() {
    const std::lock_guard<std::mutex> lock(mutex_);
    jobs_.clear();
}

void JobQueue::finish() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        finishing_ = true;
    }
    ready_.notify_one();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void JobQueue::interrupt(int signal) {
    // Joined only by finish, so the thread's handle stays valid until then.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        ::pthread_kill(thread_.native_handle(), signal);
}

void JobQueue::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [this] { return finishing_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // finishing, and nothing is left
            job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
        }
        try {
            job();
        } catch (...) {
            // A job answers its own failures; nothing may end this thread but finish.
        }
        busy_ = false;
    }
}

}  // namespace orldbg::dap
