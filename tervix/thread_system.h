// The interpreter lock and the records of started threads (threads.h says how they are used).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "tervix/threads.h"

namespace tvx {

// How long a thread waits for the lock before it asks the holder to give it up. Long enough
// that switching costs little, short enough that output of several threads interleaves.
inline constexpr std::chrono::milliseconds kSwitchInterval{5};

// One started thread. `thread` is null once the Tervix thread has ended.
struct ThreadRecord {
    std::uint32_t id = 0;
    Thread* thread = nullptr;
    bool ended = false;
    long systemId = 0;  // the system's thread id, once the thread runs (the debugger shows it)
    std::thread os;
};

struct ThreadSystem {
    explicit ThreadSystem(Runtime& r) : rt(r) {}

    // Takes the interpreter lock for `th` (first come, first served); a disabled thread waits
    // until it is enabled (or the program ends). Returns with the lock held.
    void acquire(Thread& th);
    // Gives the lock up; the caller must hold it.
    void release();
    // The same with `m` locked: hands the lock straight to the first waiting thread.
    void releaseLocked();
    // Throws what ends this thread when the program is ending (the lock held).
    void checkEnd(Thread& th);

    Runtime& rt;
    // A thread waiting for the lock: woken alone when the lock is handed to it, so a release
    // wakes one thread, however many wait.
    struct Waiter {
        std::condition_variable cv;
        bool granted = false;
    };

    std::mutex m;  // guards everything below and hands the lock over
    // A thread ended, the program ends, a thread was enabled: for Sleep, synchronize and
    // disabled threads.
    std::condition_variable events;
    bool held = true;             // the main thread holds the lock from the start
    std::deque<Waiter*> waiters;  // in the order they asked; only the first watches the time
    std::atomic<bool> switchWanted{false};  // a thread has waited kSwitchInterval for the lock
    std::map<std::uint32_t, std::unique_ptr<ThreadRecord>> records;  // by ThreadID
    std::uint32_t lastId = 1;                                        // the main thread is 1
    // The program is ending: other threads end at their next safe point or wait.
    bool ending = false;
    // Raised with `ending` or `mainOrder`, so the safe point's check costs one load.
    std::atomic<bool> endWanted{false};
    // What the main thread must do at its next safe point: nothing, QUIT, or end (a thread
    // failed, exitCode says how).
    enum class MainOrder { None, Quit, End } mainOrder = MainOrder::None;
    int exitCode = 0;
};

}  // namespace tvx
