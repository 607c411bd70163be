// The class THREAD (new, start, active, synchronize) and ThreadObject(), ThreadID(): the
// language side of tervix/threads.h.
//
// Choices:
// - A Thread object runs once: start() on an object that was started before is a THREAD
//   error, as is a first argument that is neither a block nor the name of a function.
// - start() answers the thread object, so `Thread():new():start(...)` keeps it.
// - synchronize() on a thread not started, or on the thread that calls it, answers .F. at
//   once (waiting could never end); synchronize(n) with n <= 0 only looks.
// - Thread numbers are never reused: 1 is the main thread, then 2, 3, ... in start order.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "tervix/builtins/builtins.h"
#include "tervix/debug/agent.h"
#include "tervix/program.h"
#include "tervix/thread_system.h"
#include "tervix/vm.h"

namespace tvx {
namespace {

constexpr std::uint32_t kIdSlot = 0;  // the Thread object's one slot: its ThreadID, NIL before

[[noreturn]] void threadError(NativeContext& c, ErrorCode code, const std::string& what) {
    ErrorSpec s;
    s.code = code;
    s.description = what;
    s.operation = c.name();
    s.subSystem = "THREAD";
    s.args = c.argsArray();
    c.raise(s);
}

InstanceObj* threadSelf(NativeContext& c) {
    const Value& self = c.arg(1);
    if (!self.isObject() || !self.asInstance()->cls->derivesFrom(c.rt().threadClass))
        threadError(c, ErrorCode::Argument, "not a thread object");
    return self.asInstance();
}

// The object's ThreadID slot (a class derived from Thread has it at Thread's offset).
Value& idSlot(NativeContext& c, InstanceObj* o) {
    return o->slots[o->cls->offsetOf(c.rt().threadClass) + kIdSlot];
}

std::uint32_t idOf(NativeContext& c, InstanceObj* o) {
    const Value& v = idSlot(c, o);
    return v.isNumber() ? static_cast<std::uint32_t>(wholeArgument(v.asNumber(), 0, UINT32_MAX))
                        : 0;
}

// The first thread to fail (or QUIT) decides how the program ends; answers whether it is
// this one. Called with the interpreter lock held.
bool claimEnd(ThreadSystem& ts, ThreadSystem::MainOrder order, int code) {
    bool first = false;
    {
        const std::lock_guard<std::mutex> lock(ts.m);
        if (!ts.ending) {
            first = true;
            ts.ending = true;
            ts.endWanted = true;
            ts.mainOrder = order;
            ts.exitCode = code;
        }
    }
    ts.rt.attention.store(true);  // the main thread obeys at its next safe point
    ts.events.notify_all();
    return first;
}

// The operating-system thread of one Tervix thread. The callee (a block, or the function
// name) and the arguments wait on the thread's own stack, so the collector sees them.
void threadMain(Runtime* rt, Thread* th, Symbol* function, std::uint32_t argc,
                ThreadRecord* record) {
    ThreadSystem& ts = *rt->threading;
    {
        // The record lives until this thread is joined.
        const std::lock_guard<std::mutex> lock(ts.m);
        record->systemId = static_cast<long>(::syscall(SYS_gettid));
    }
    ts.acquire(*th);
    try {
        try {
            ts.checkEnd(*th);
            Value* args = th->stack.get() + 1;
            if (!function) {
                callValue(*th, th->stack[0], args, argc);
            } else if (function->routine) {
                callRoutine(*th, function->routine, args, argc, Value());
            } else {
                NativeContext ctx(*th, args, argc, function->name);
                function->native(ctx);
            }
        } catch (RaisedError& e) {
            if (claimEnd(ts, ThreadSystem::MainOrder::End, kExitError))
                reportUnhandled(*rt, e, th->id);
        }
    } catch (QuitSignal&) {
        // QUIT in any thread ends the program as QUIT in the main thread does.
        claimEnd(ts, ThreadSystem::MainOrder::Quit, 0);
    } catch (ThreadEnd&) {
    } catch (std::bad_alloc&) {
        if (claimEnd(ts, ThreadSystem::MainOrder::End, kExitFatal)) {
            rt->flushOut();
            reportFatal("out of memory in thread " + std::to_string(th->id));
        }
    } catch (std::exception& e) {
        if (claimEnd(ts, ThreadSystem::MainOrder::End, kExitFatal)) {
            rt->flushOut();
            reportFatal(std::string(e.what()) + " in thread " + std::to_string(th->id));
        }
    }
    // Still holding the lock: the thread leaves the debugger's view and the runtime's list,
    // then gives the lock up.
    if (debug::agentActive) debug::onThreadEnd(*th);
    std::unique_ptr<Thread> own;
    auto it = std::find_if(rt->threads.begin(), rt->threads.end(),
                           [th](const auto& p) { return p.get() == th; });
    if (it != rt->threads.end()) {
        own = std::move(*it);
        rt->threads.erase(it);
    }
    {
        const std::lock_guard<std::mutex> lock(ts.m);
        if (auto r = ts.records.find(own ? own->id : 0); r != ts.records.end()) {
            r->second->ended = true;
            r->second->thread = nullptr;
        }
        ts.releaseLocked();
    }
    ts.events.notify_all();
}

// Joins the threads that have ended, so a program that starts many keeps few records.
void reapEnded(ThreadSystem& ts) {
    std::vector<std::unique_ptr<ThreadRecord>> done;
    {
        const std::lock_guard<std::mutex> lock(ts.m);
        for (auto it = ts.records.begin(); it != ts.records.end();) {
            if (it->second->ended) {
                done.push_back(std::move(it->second));
                it = ts.records.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& r : done)
        if (r->os.joinable()) r->os.join();  // it has given up the lock: only its exit is left
}

// oThread:start(block | "FuncName", args...)
Value threadStart(NativeContext& c) {
    Runtime& rt = c.rt();
    ThreadSystem& ts = *rt.threading;
    InstanceObj* self = threadSelf(c);
    if (!idSlot(c, self).isNil()) threadError(c, ErrorCode::Argument, "thread already started");
    const Value& callee = c.arg(2);
    Symbol* function = nullptr;
    if (callee.isText()) {
        function = rt.find(callee.text());
        if (!function || (!function->routine && !function->native))
            threadError(c, ErrorCode::UndefinedFunction, "undefined function");
    } else if (!callee.isBlock()) {
        threadError(c, ErrorCode::Argument, "argument error");
    }
    const std::uint32_t argc = c.count() > 2 ? c.count() - 2 : 0;
    reapEnded(ts);

    auto th = std::make_unique<Thread>(rt);
    if (argc + 1 > kStackValues / 2) threadError(c, ErrorCode::Limit, "size limit exceeded");
    th->stack[0] = callee;
    for (std::uint32_t i = 0; i < argc; ++i) th->stack[1 + i] = c.arg(3 + i);
    th->sp = th->stack.get() + 1 + argc;
    th->object = c.arg(1);
    Thread* raw = th.get();
    auto record = std::make_unique<ThreadRecord>();
    record->thread = raw;
    {
        const std::lock_guard<std::mutex> lock(ts.m);
        raw->id = record->id = ++ts.lastId;
    }
    rt.threads.push_back(std::move(th));
    try {
        // It waits for the lock this thread holds.
        record->os = std::thread(threadMain, &rt, raw, function, argc, record.get());
    } catch (std::system_error&) {
        rt.threads.pop_back();
        threadError(c, ErrorCode::Limit, "cannot start a thread");
    }
    idSlot(c, self) = Value::number(raw->id);
    {
        const std::lock_guard<std::mutex> lock(ts.m);
        ts.records.emplace(record->id, std::move(record));
    }
    return c.arg(1);
}

// The record of a started thread's object, looked at under the lock's mutex: ended or not.
bool hasEnded(ThreadSystem& ts, std::uint32_t id) {
    auto it = ts.records.find(id);
    return it == ts.records.end() || it->second->ended;  // joined records have ended
}

Value threadActive(NativeContext& c) {
    const std::uint32_t id = idOf(c, threadSelf(c));
    if (id == 0) return Value::logical(false);
    ThreadSystem& ts = *c.rt().threading;
    const std::lock_guard<std::mutex> lock(ts.m);
    return Value::logical(!hasEnded(ts, id));
}

// oThread:synchronize([seconds]): waits for the thread's end without the lock.
Value threadSynchronize(NativeContext& c) {
    const std::uint32_t id = idOf(c, threadSelf(c));
    const bool timed = c.isGiven(2);
    const double seconds = timed ? c.number(2) : 0;
    Thread& me = c.thread();
    if (id == 0 || id == me.id) return Value::logical(false);
    ThreadSystem& ts = *c.rt().threading;
    {
        const std::lock_guard<std::mutex> lock(ts.m);
        if (hasEnded(ts, id)) return Value::logical(true);
    }
    // Only looks when it may not wait: a debugger's evaluation keeps the lock.
    if ((timed && !(seconds > 0)) || inDebuggerEvaluation(me)) return Value::logical(false);
    ts.release();
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(timed ? std::min(seconds, 1e6) : 0));
    bool ended = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(ts.m);
            const auto done = [&] {
                const bool told =
                    &me == c.rt().main ? ts.mainOrder != ThreadSystem::MainOrder::None : ts.ending;
                return told || hasEnded(ts, id);
            };
            if (debug::agentActive) {
                // Under a debugger it looks now and then whether it is to take a stop request
                // (when every thread waits, one must come to the debugger).
                const auto slice = Clock::now() + std::chrono::milliseconds(50);
                ts.events.wait_until(lock, timed ? std::min(slice, deadline) : slice, done);
            } else if (timed) {
                ts.events.wait_until(lock, deadline, done);
            } else {
                ts.events.wait(lock, done);
            }
            if (done() || (timed && Clock::now() >= deadline)) {
                ended = hasEnded(ts, id);
                break;
            }
        }
        if (debug::claimStop(me)) {
            // The stop stands at the synchronize line; the wait goes on afterwards.
            ts.acquire(me);
            ts.checkEnd(me);
            debug::onSafePoint(me);
            ts.release();
        }
    }
    ts.acquire(me);
    ts.checkEnd(me);
    return Value::logical(ended);
}

// ThreadObject(): the current thread's object; NIL in the main thread.
Value threadObject(NativeContext& c) { return c.thread().object; }

// ThreadID(): the current thread's number (1 for the main thread).
Value threadId(NativeContext& c) { return Value::number(c.thread().id); }

}  // namespace

void defineThreadClass(Runtime& rt) {
    auto c = std::make_unique<ClassInfo>();
    c->name = "THREAD";
    c->spelling = "Thread";
    c->id = static_cast<std::uint32_t>(rt.classes.size());
    c->builtin = true;
    c->ownVars = {"id"};  // shown by the debugger; not a member programs may read or assign
    c->lineage = {c.get()};
    c->offsets = {{c.get(), 0}};
    c->slotCount = 1;
    c->slotNames = c->ownVars;
    c->nativeMethods[rt.intern("START")] = threadStart;
    c->nativeMethods[rt.intern("ACTIVE")] = threadActive;
    c->nativeMethods[rt.intern("SYNCHRONIZE")] = threadSynchronize;
    rt.threadClass = c.get();
    rt.intern("THREAD")->cls = c.get();
    rt.classes.push_back(std::move(c));
    rt.intern("THREADOBJECT")->native = threadObject;
    rt.intern("THREADID")->native = threadId;
}

}  // namespace tvx
