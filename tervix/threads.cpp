// The interpreter lock, switches at safe points, waits without the lock, and the end of the
// program's threads.
#include <cmath>

#include "tervix/debug/agent.h"
#include "tervix/errors.h"
#include "tervix/thread_system.h"

namespace tvx {

void destroyThreadSystem(ThreadSystem* ts) { delete ts; }

std::unique_ptr<ThreadSystem, ThreadSystemDeleter> makeThreadSystem(Runtime& rt) {
    return std::unique_ptr<ThreadSystem, ThreadSystemDeleter>(new ThreadSystem(rt));
}

void ThreadSystem::acquire(Thread& th) {
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
        // A disabled thread does not queue, so it never holds up the others.
        events.wait(lock, [&] { return !th.disabled.load() || ending; });
        if (!held && waiters.empty()) {
            held = true;
        } else {
            Waiter me;
            waiters.push_back(&me);
            while (!me.granted) {
                if (waiters.front() != &me) {
                    me.cv.wait(lock);  // the one before it wakes it when it becomes the first
                    continue;
                }
                if (me.cv.wait_for(lock, kSwitchInterval) == std::cv_status::timeout &&
                    !me.granted) {
                    // Waited a whole interval: the holder gives the lock up at its next safe
                    // point.
                    switchWanted.store(true);
                    rt.attention.store(true);
                }
            }
            // releaseLocked() took it out of the queue and left `held` set for it.
        }
        // Disabled by the debugger while it waited in the queue: the lock goes straight on,
        // and it waits until it is enabled (or the program ends).
        if (!th.disabled.load() || ending) return;
        releaseLocked();
    }
}

void ThreadSystem::releaseLocked() {
    if (waiters.empty()) {
        held = false;
        return;
    }
    Waiter* next = waiters.front();
    waiters.pop_front();
    next->granted = true;
    next->cv.notify_one();
    if (!waiters.empty()) waiters.front()->cv.notify_one();  // now first: it watches the time
}

void ThreadSystem::release() {
    const std::lock_guard<std::mutex> lock(m);
    releaseLocked();
}

void ThreadSystem::checkEnd(Thread& th) {
    if (!endWanted.load()) return;
    if (&th == rt.main) {
        MainOrder order;
        {
            const std::lock_guard<std::mutex> lock(m);
            order = mainOrder;
            mainOrder = MainOrder::None;  // obeyed once: the EXIT procedures run after QUIT
        }
        if (order == MainOrder::Quit) throw QuitSignal{};
        if (order == MainOrder::End) throw ThreadEnd{};
        return;
    }
    bool end;
    {
        const std::lock_guard<std::mutex> lock(m);
        end = ending;
    }
    if (end) throw ThreadEnd{};
}

bool inDebuggerEvaluation(const Thread& th) { return th.budgetOn || th.resolver; }

void threadSafePoint(Thread& th) {
    // The debugger evaluates in a stopped thread: every other thread stays stopped, and the
    // end or a switch waits for the evaluation to be over.
    if (inDebuggerEvaluation(th)) return;
    ThreadSystem& ts = *th.rt.threading;
    if (ts.switchWanted.exchange(false) || th.disabled.load()) {
        ts.release();
        ts.acquire(th);
    }
    ts.checkEnd(th);
}

void sleepUnlocked(Thread& th, double seconds) {
    if (inDebuggerEvaluation(th)) {
        // Keeps the lock: the program stays stopped while the debugger's Sleep waits.
        if (seconds > 0) debug::sleep(std::min(seconds, 1e6));
        return;
    }
    ThreadSystem& ts = *th.rt.threading;
    ts.release();
    // The end of the program (or of this thread) wakes it early.
    const auto told = [&] {
        return &th == th.rt.main ? ts.mainOrder != ThreadSystem::MainOrder::None : ts.ending;
    };
    const auto duration = std::chrono::duration<double>(std::min(seconds, 1e6));
    if (seconds > 0 && debug::agentActive) {
        // A debugger's stop request, when no thread runs to take it, wakes one sleeping
        // thread, whose Sleep ends early. It waits in slices so that the end of the program
        // is seen too.
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(duration);
        for (;;) {
            {
                const std::lock_guard<std::mutex> lock(ts.m);
                if (told()) break;
            }
            const auto left = end - Clock::now();
            if (left <= Clock::duration::zero()) break;
            const auto slice = std::min<Clock::duration>(left, std::chrono::milliseconds(100));
            if (debug::sleepUnlessStopped(th, std::chrono::duration<double>(slice).count())) break;
        }
    } else if (seconds > 0) {
        std::unique_lock<std::mutex> lock(ts.m);
        ts.events.wait_for(lock, duration, told);
    }
    ts.acquire(th);
    ts.checkEnd(th);
}

int endOtherThreads(Runtime& rt) {
    ThreadSystem& ts = *rt.threading;
    for (;;) {
        std::map<std::uint32_t, std::unique_ptr<ThreadRecord>> records;
        {
            const std::lock_guard<std::mutex> lock(ts.m);
            ts.ending = true;
            ts.endWanted = true;
            records.swap(ts.records);
        }
        ts.events.notify_all();
        // Once the end is told no thread runs Tervix code again (each sees the end as it
        // takes the lock), so none starts another; the loop only makes sure.
        if (records.empty()) break;
        // Each thread takes the lock in turn, sees the end and unwinds; then joins.
        ts.release();
        for (auto& [id, r] : records)
            if (r->os.joinable()) r->os.join();
        ts.acquire(*rt.main);
    }
    const std::lock_guard<std::mutex> lock(ts.m);
    ts.mainOrder = ThreadSystem::MainOrder::None;
    return ts.exitCode;
}

bool setThreadDisabled(Runtime& rt, std::uint32_t id, bool disabled) {
    // Runtime::threads changes only under the interpreter lock, which the agent holds.
    for (auto& th : rt.threads) {
        if (th->id != id) continue;
        th->disabled.store(disabled);
        if (disabled) rt.attention.store(true);  // a running thread gives the lock up
        { const std::lock_guard<std::mutex> lock(rt.threading->m); }
        rt.threading->events.notify_all();
        return true;
    }
    return false;
}

}  // namespace tvx
