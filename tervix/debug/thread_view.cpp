// The program's threads as the debugger sees them: the thread records of _DBGGETALLTHREADS,
// the kernel's thread numbers, the focus, disabling and enabling, and which waiting thread
// takes a stop when no thread runs.
//
// A record: the marker "*" on the thread that stopped (a blank on the others), then three
// fixed-width fields, each followed by blanks up to its width: the ThreadID in two
// characters (its last two digits beyond 99), the kernel's thread number in four (the
// ThreadID while it fits, else a free number; the number the thread operations take) and the
// system's thread id modulo 10000 in four. Then the state words:
//   SUSPENDED  on every thread but the one that stopped: at a stop the others are held (the
//              stopped thread keeps the interpreter lock), so the stopped thread is the one
//              running thread, which is what the session's current thread reads;
//   DISABLED   kept from running by _DBGDISABLETHREAD;
//   NOFOCUS    on every thread but the focus thread (the one reads answer for).
// A record changes only when one of these changes.
#include <algorithm>
#include <set>

#include "tervix/debug/agent_state.h"
#include "tervix/thread_system.h"

namespace tvx::debug {
namespace {

constexpr std::uint32_t kMaxThreadHandle = 9999;

std::string padded(long long n, std::size_t width) {
    std::string s = std::to_string(n);
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

}  // namespace

Thread* Agent::threadById(std::uint32_t id) const {
    if (id == 0) return nullptr;
    for (const auto& th : rt.threads)
        if (th->id == id) return th.get();
    return nullptr;
}

Thread& Agent::reported() const {
    if (Thread* focus = threadById(focusId)) return *focus;
    if (Thread* followed = threadById(followedId)) return *followed;
    if (stopped) return *stopped;
    return main;
}

void Agent::stoppedIn(Thread& th) {
    stopped = &th;
    // The automatic focus follows the stop; without it the focus stays where it was, as
    // long as that thread lives.
    if (autoFocus || !threadById(followedId)) followedId = th.id;
}

void Agent::setAutoFocus(bool on) {
    autoFocus = on;
    if (on && stopped) followedId = stopped->id;
}

std::uint32_t Agent::threadHandle(const Thread& th) {
    if (th.id <= kMaxThreadHandle) return th.id;
    if (auto it = bigThreadHandles.find(th.id); it != bigThreadHandles.end()) return it->second;
    // ThreadIDs are never reused, so once they pass 9999 the small numbers of threads that
    // ended are free; numbers given to threads that ended are free again.
    std::set<std::uint32_t> used;
    for (const auto& t : rt.threads)
        if (t->id <= kMaxThreadHandle) used.insert(t->id);
    for (auto it = bigThreadHandles.begin(); it != bigThreadHandles.end();) {
        if (threadById(it->first)) {
            used.insert(it->second);
            ++it;
        } else {
            it = bigThreadHandles.erase(it);
        }
    }
    for (std::uint32_t h = 1; h <= kMaxThreadHandle; ++h)
        if (!used.count(h)) return bigThreadHandles[th.id] = h;
    return 0;  // 9999 threads alive at once: this one has no number
}

Thread* Agent::threadOfHandle(const Message& handle) {
    // (NaN fails both comparisons.)
    if (!handle.isNumber() || !(handle.asNumber() >= 1 && handle.asNumber() <= kMaxThreadHandle))
        return nullptr;
    const auto wanted = static_cast<std::uint32_t>(handle.asInteger());
    for (const auto& th : rt.threads)
        if (threadHandle(*th) == wanted) return th.get();
    return nullptr;
}

Message Agent::threadRecords() {
    std::map<std::uint32_t, long> systemIds;
    {
        ThreadSystem& ts = *rt.threading;
        const std::lock_guard<std::mutex> lock(ts.m);
        for (const auto& [id, record] : ts.records) systemIds[id] = record->systemId;
    }
    const Thread& focus = reported();
    const Thread* current = stopped ? stopped : &main;
    Message list = Message::array();
    for (const auto& th : rt.threads) {
        const long systemId = th.get() == &main ? mainSystemId : systemIds[th->id];
        std::string text = th.get() == current ? "*" : " ";
        text += padded(th->id <= 99 ? th->id : th->id % 100, 2);
        text += padded(threadHandle(*th), 4);
        text += padded(systemId % 10000, 4);
        if (th.get() != current) text += " SUSPENDED";
        if (th->disabled.load()) text += " DISABLED";
        if (th.get() != &focus) text += " NOFOCUS";
        list.append(text);
    }
    return list;
}

std::pair<bool, int> Agent::threadOperation(const std::string& f, const Message& handle) {
    Thread* th = threadOfHandle(handle);
    if (!th) return {false, kErrorInvalidHandle};
    if (f == "_DBGDISABLETHREAD") {
        // The last thread that may run is not disabled: the program could never go on, and
        // no stop could reach it.
        const bool another = std::any_of(rt.threads.begin(), rt.threads.end(), [&](const auto& t) {
            return t.get() != th && !t->disabled.load();
        });
        if (!another && !th->disabled.load()) return {false, 0};
        setThreadDisabled(rt, th->id, true);
        return {true, 0};
    }
    if (f == "_DBGENABLETHREAD") {
        setThreadDisabled(rt, th->id, false);
        return {true, 0};
    }
    if (f == "_DBGSETTHREADFOCUS") {
        if (focusId != th->id) selectedFrame = 0;
        focusId = th->id;
        return {true, 0};
    }
    // _DBGREMOVETHREADFOCUS: the focus goes back to following the stops. The thread the
    // focus follows keeps it: it cannot be taken away (some thread must answer the reads).
    if (focusId == th->id) {
        focusId = 0;
        selectedFrame = 0;
        return {true, 0};
    }
    if (focusId == 0 && th == &reported()) return {false, 0};
    return {true, 0};  // it had no focus
}

void Agent::threadEnded(const Thread& th) {
    if (stopped == &th) stopped = nullptr;  // the reads fall back to the main thread
    if (focusId == th.id) {
        focusId = 0;
        selectedFrame = 0;
    }
    // A step in a thread that ends goes on in whichever thread runs next.
    if (stepThreadId == th.id) stepThreadId = 0;
}

bool Agent::claimStop(const Thread& th) {
    if (th.disabled.load()) return false;
    const std::lock_guard<std::mutex> lock(sleepMutex);
    if (!stopRequested || stopClaimed || finished) return false;
    {
        ThreadSystem& ts = *rt.threading;
        const std::lock_guard<std::mutex> held(ts.m);
        if (ts.held) return false;  // the thread that holds the lock takes the stop
    }
    stopClaimed = true;
    return true;
}

}  // namespace tvx::debug
