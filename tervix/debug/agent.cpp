// Run control: the agent's start, its stop loop at a safe point, steps, breakpoints, stops
// from the debugger's thread, the stop at an unhandled error and the program's end.
#include "tervix/debug/agent.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tervix/debug/agent_state.h"
#include "tervix/errors.h"
#include "tervix/threads.h"

namespace tvx::debug {

bool agentActive = false;

namespace {

// Leaked on purpose: the reader thread may still touch it while the process exits.
Agent* theAgent = nullptr;

constexpr int kProtocolVersion = 1;

bool isRunCommand(const std::string& f) {
    return f == "_DBGGO" || f == "_DBGSTEPOVER" || f == "_DBGSTEPINTO" || f == "_DBGREDOSTEPOVER" ||
           f == "_DBGSTEPBACK";
}

std::uint64_t breakpointKey(std::uint32_t file, std::uint32_t line) {
    return std::uint64_t{file} << 32 | line;
}

// Whether the program must come to the hook at every statement: for steps. Breakpoint lines
// come to it by themselves (Op::BreakLine), so a run with breakpoints runs at full speed.
bool wantsEveryStatement(const Agent& a) { return a.mode != Agent::Mode::Go; }

// The debugger is gone: the program ends, as one whose terminal closed.
[[noreturn]] void endWithoutDebugger() { std::_Exit(1); }

}  // namespace

Agent* activeAgent() { return theAgent; }

Agent::Agent(Runtime& r, int fd)
    : rt(r), main(*r.main), channel(fd, [this] { requestStop(); }), handles(r) {}

void Agent::requestStop() {
    {
        // Under the lock that finishAgent takes: once the program ended, the runtime may be
        // gone while this thread still reads the channel.
        const std::lock_guard<std::mutex> lock(sleepMutex);
        if (finished || !channel.busy()) return;
        stopRequested = true;
        rt.attention = true;
    }
    sleepWake.notify_all();
}

void Agent::settle() {
    // Under the stop's lock: a stop told before this is cleared, one told after is ignored.
    const std::lock_guard<std::mutex> lock(sleepMutex);
    channel.idle();
    stopRequested = false;
    stopClaimed = false;
}

bool Agent::sendAnswer(const Message& reply, bool evaluation) {
    // The program's output first: its bytes are in the pipes before the answer is on the
    // channel, which is what lets the kernel deliver them before the call returns.
    rt.flushOut();
    std::fflush(stdout);
    std::fflush(stderr);
    AgentChannel::Sent sent = channel.send(reply);
    if (sent == AgentChannel::Sent::TooLarge) {
        // Beyond the frame limit the kernel would wait for an answer that never comes: the
        // request fails instead, and the channel goes on.
        const Message sequence = reply.at(1);
        sent = channel.send(
            evaluation ? Message::array({sequence,
                                         std::string("oError:description : ") + kAnswerTooLargeText,
                                         kErrorAnswerTooLarge})
                       : Message::array({-sequence.asNumber(), kErrorAnswerTooLarge}));
    }
    return sent == AgentChannel::Sent::Whole;
}

bool Agent::serveStop(Thread& th, const std::string& kind, const std::string& description) {
    // The flag is cleared when a run stops: a stop sent because of this run has arrived or
    // comes after its answer, where it does nothing.
    settle();
    selectedFrame = 0;
    stoppedIn(th);
    handles.forgetEndedCalls();
    if (pendingRun != 0) {
        lastKind = kind;
        lastDescription = description;
        // What the program wrote so far goes before the stop (sendAnswer flushes it).
        sendAnswer(Message::array({pendingRun, true, Message::array({kind, description})}));
        pendingRun = 0;
    }
    for (;;) {
        std::optional<Message> request = channel.nextRequest();
        if (!request) return false;
        const std::string function = request->at(2).asString();
        if (!isRunCommand(function)) {
            const Message reply = answer(*request);
            // An evaluation's stop ends with its answer.
            settle();
            sendAnswer(reply, function == "_DBGEXECUTEMACRO");
            continue;
        }
        const double sequence = request->at(1).asNumber();
        if (function == "_DBGSTEPBACK" || function == "_DBGREDOSTEPOVER") {
            // No record of past states to replay: the program stays where it stopped.
            sendAnswer(Message::array(
                {sequence, false, Message::array({lastKind, lastDescription}), kErrorNoReplay}));
            continue;
        }
        if (ended) {
            settle();
            sendAnswer(Message::array({sequence, false, Message::array({"end", ""})}));
            continue;
        }
        pendingRun = sequence;
        mode = function == "_DBGGO"         ? Mode::Go
               : function == "_DBGSTEPINTO" ? Mode::StepInto
                                            : Mode::StepOver;
        // A step continues the thread the reads answered for; any thread when that one is
        // kept from running (it could never finish the step).
        Thread& stepping = reported();
        stepThreadId = stepping.disabled.load() ? 0 : stepping.id;
        stepDepth = started && stepThreadId != 0 ? stepping.frames.size() : SIZE_MAX;
        started = true;
        if (wantsEveryStatement(*this)) rt.attention = true;
        return true;
    }
}

bool startAgent(Runtime& rt) {
    const char* variable = std::getenv("TERVIX_DEBUG_FD");
    if (!variable || !*variable) return false;
    char* end = nullptr;
    const long fd = std::strtol(variable, &end, 10);
    ::unsetenv("TERVIX_DEBUG_FD");
    // A variable that names no open descriptor is no channel: the program runs plainly.
    if (*end != '\0' || fd < 0 || fd > 65535 || ::fcntl(static_cast<int>(fd), F_GETFD) < 0)
        return false;
    theAgent = new Agent(rt, static_cast<int>(fd));
    theAgent->mainSystemId = static_cast<long>(::syscall(SYS_gettid));
    agentActive = true;
    theAgent->channel.send(Message::array({0, "HELLO", kProtocolVersion, rt.debugImage}));
    theAgent->channel.startReader();
    // Before the first statement: the load, breakpoints and reads, until the first run.
    if (!theAgent->serveStop(*rt.main, "entry", "")) endWithoutDebugger();
    return true;
}

int finishAgent(Runtime& rt, int exitCode) {
    Agent* a = theAgent;
    if (!a) return exitCode;
    rt.flushOut();
    std::fflush(stdout);
    std::fflush(stderr);
    a->ended = true;
    {
        const std::lock_guard<std::mutex> lock(a->sleepMutex);
        a->finished = true;
    }
    if (a->pendingRun != 0)
        a->sendAnswer(Message::array({a->pendingRun, true, Message::array({"end", ""})}));
    a->pendingRun = 0;
    return exitCode;
}

void onSafePoint(Thread& th) {
    Agent* a = theAgent;
    if (!a) return;
    if (a->evaluating) {
        // A stop ends a hanging evaluation with an error; breakpoints do not stop inside one.
        if (a->stopRequested.exchange(false)) {
            ErrorSpec s;
            s.code = ErrorCode::Budget;
            s.description = "evaluation stopped by the debugger";
            raise(th, s);
        }
        if (a->stopRequested) th.rt.attention = true;
        return;
    }
    if (a->channel.lost()) endWithoutDebugger();
    if (th.frames.empty()) {
        if (wantsEveryStatement(*a)) th.rt.attention = true;
        return;
    }
    const Frame& f = th.frames.back();
    const ProtoKind kind = f.proto->kind;
    std::string reason;
    if (a->stopRequested) {
        reason = "stop";  // whichever thread comes first
    } else if (kind != ProtoKind::Expression && kind != ProtoKind::FileStatics && a->mayStop(th)) {
        const bool blockEntry = kind == ProtoKind::Block;
        // A step runs through the initialisers of instance variables (a step into `new`
        // stops in `init`); a breakpoint on their lines holds.
        const bool stepping =
            (a->stepThreadId == 0 || a->stepThreadId == th.id) && !isInitialiser(f.proto);
        const std::size_t depth = th.frames.size();
        if (stepping &&
            (a->mode == Agent::Mode::StepInto ||
             (a->mode == Agent::Mode::StepOver && depth <= a->stepDepth && !blockEntry)))
            reason = "step";
        else if (!blockEntry && !a->breakpoints.empty() &&
                 a->breakpoints.count(breakpointKey(f.proto->fileIndex, f.line)))
            reason = "breakpoint";
    }
    if (!reason.empty()) {
        if (!a->serveStop(th, reason, "")) endWithoutDebugger();
        // Disabled while it stood: it waits here until it is enabled, the others run.
        if (th.disabled.load()) threadSafePoint(th);
    }
    if (wantsEveryStatement(*a)) th.rt.attention = true;
}

void onRaise(Thread& th, const Value& error) {
    Agent* a = theAgent;
    if (!a || a->evaluating || !th.handlers.empty() || th.frames.empty()) return;
    // Nothing catches it: the program stops at the failing line; going on ends it.
    Heap::Pin keep(th.rt.heap, error);
    std::string description;
    const Value d = errorField(th.rt, error, "description");
    if (d.isText()) description = std::string(d.text());
    const Value op = errorField(th.rt, error, "operation");
    if (op.isText() && op.textLength() > 0) description += ": " + std::string(op.text());
    if (description.empty()) description = "error";
    if (!a->serveStop(th, "error", description)) endWithoutDebugger();
    // Whatever run command came, the error now ends the program.
}

void sleep(double seconds) {
    Agent* a = theAgent;
    const auto duration = std::chrono::duration<double>(seconds);
    if (!a) {
        std::this_thread::sleep_for(duration);
        return;
    }
    std::unique_lock<std::mutex> lock(a->sleepMutex);
    a->sleepWake.wait_for(lock, duration, [a] { return a->stopRequested.load(); });
}

bool sleepUnlessStopped(const Thread& th, double seconds) {
    Agent* a = theAgent;
    const auto duration = std::chrono::duration<double>(seconds);
    if (!a) {
        std::this_thread::sleep_for(duration);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + duration;
    for (;;) {
        if (a->claimStop(th)) return true;
        std::unique_lock<std::mutex> lock(a->sleepMutex);
        // Woken by a stop request; then it is claimed above (or taken by a thread that runs).
        const bool told = a->sleepWake.wait_until(lock, deadline, [a] {
            return a->stopRequested.load() && !a->stopClaimed && !a->finished;
        });
        if (!told) return false;
        lock.unlock();
        if (a->claimStop(th)) return true;
        // Another thread takes it: wait on, looking again now and then in case that thread
        // gave the lock up before it came to a statement.
        lock.lock();
        a->sleepWake.wait_for(lock, std::chrono::milliseconds(20),
                              [a] { return !a->stopRequested.load() || a->finished; });
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
}

bool claimStop(const Thread& th) {
    Agent* a = theAgent;
    return a && a->claimStop(th);
}

void onThreadEnd(Thread& th) {
    if (Agent* a = theAgent) a->threadEnded(th);
}

}  // namespace tvx::debug
