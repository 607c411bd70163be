// The agent's state and its parts: run control (agent.cpp: the stop loop, steps,
// breakpoints, the program's end), the answers to reads (requests.cpp, variables.cpp) and the
// program's threads as the debugger sees them (thread_view.cpp).
//
// Threads. A stop in any thread stops the whole program: the stopped thread holds the
// interpreter lock while it serves the debugger, so no other thread runs Tervix code. Reads
// answer for the "reported" thread: the one given the focus (_DBGSETTHREADFOCUS), else the
// one that stopped (with the automatic focus switched off by _DBGAPICONFIGURE(h, 1, .F.): the
// one the reads answered for before, while it lives). With a focus only that thread stops at
// breakpoints and steps; a stop request or an unhandled error stops whichever thread comes first. A
// step continues the reported thread (any thread when that one is disabled or ends before the step
// is over); the other threads run meanwhile, and a breakpoint one of them reaches ends the step
// there, as in other debuggers (a focus keeps every stop to one thread).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "orldapi/core/value.h"
#include "tervix/debug/agent_channel.h"
#include "tervix/debug/handle_table.h"
#include "tervix/frames.h"

namespace tvx::debug {

using Message = orl::Value;

// Error numbers of the kernel interface the agent answers with.
inline constexpr int kErrorNoDebugInfo = 257;
inline constexpr int kErrorInvalidHandle = 258;
inline constexpr int kErrorNoReplay = 275;        // step back, redo: no record of past states
inline constexpr int kErrorAnswerTooLarge = 277;  // an answer beyond the channel's frame limit
// The evaluation's error text of an answer beyond the frame limit.
inline constexpr const char* kAnswerTooLargeText = "the answer is too large (over 64 MiB)";

// The initialiser of a class's instance variables (run by `new` before `init`): no procedure
// of its file, so a step runs through it like one statement.
inline bool isInitialiser(const Proto* p) {
    return p->kind == ProtoKind::Method && p->methodName.empty();
}

struct Agent {
    enum class Mode { Go, StepInto, StepOver };

    Agent(Runtime& r, int fd);

    // Answers a request at a stop (every function but the run commands).
    Message answer(const Message& request);
    // The program's thread at a stop: answers `pendingRun` with the reason, then serves
    // requests until a run command comes. Answers false when the channel is gone.
    bool serveStop(Thread& th, const std::string& kind, const std::string& description);
    void requestStop();
    // Sends an answer (or a run command's stop) after the program's buffered output, so that
    // the output is in its pipes before the answer is on the channel. An answer beyond the
    // frame limit is replaced by the request's failure: an evaluation's error text, else the
    // refusal {-sequence, 277}. False when the channel is lost.
    bool sendAnswer(const Message& reply, bool evaluation = false);
    // Nothing runs or evaluates any more: stops that come from now on do nothing.
    void settle();

    // Reads (requests.cpp).
    std::vector<FrameInfo> frames() const;  // of the reported thread
    std::size_t contextFrame() const;       // into its Thread::frames; SIZE_MAX without frames
    Message localRecords(bool statics, Message& records);
    std::string recordList(int selector);
    Message varList(const Message& name, const Message& storage);
    Message refresh(Message& records, const Message& refreshType);
    std::string memberText(const Message& objectHandle);
    Message elements(const Message& sysData, const Message& start, const Message& count);
    std::string callStackText();
    std::string evaluate(const std::string& text);
    bool lineHasCode(std::size_t fileIndex, std::uint32_t line) const;
    // Turns the statements that start on a line into breakpoint lines (Op::BreakLine), which
    // come to the hook whatever the attention flag says, or back into plain lines.
    void markBreakpointLine(std::size_t fileIndex, std::uint32_t line, bool on);
    std::vector<std::uint32_t> codeLines(std::size_t fileIndex) const;
    int fileIndexOf(const Message& file) const;
    std::string moduleName() const;
    std::string kernelName(const Proto* p) const;
    std::string readableName(const Proto* p) const;
    std::vector<const Proto*> proceduresOf(int fileIndex) const;
    // _DBGSEARCHSOURCEFILE: the full name of a source file, "" when none is found.
    std::string searchSourceFile(const Message& file) const;
    Message context(std::size_t frameIndex) const;
    bool isClassMethod(const Proto* p) const;

    // Threads (thread_view.cpp).
    // The thread the reads answer for: the focus thread, else the one the focus follows (the
    // stopped one), else main.
    Thread& reported() const;
    Thread* threadById(std::uint32_t id) const;
    // The kernel's number of a thread (its ThreadID while that fits four digits).
    std::uint32_t threadHandle(const Thread& th);
    Thread* threadOfHandle(const Message& handle);
    Message threadRecords();
    // _DBGDISABLETHREAD, _DBGENABLETHREAD, _DBGSETTHREADFOCUS, _DBGREMOVETHREADFOCUS: the
    // result and the error number (0 none).
    std::pair<bool, int> threadOperation(const std::string& function, const Message& handle);
    // Whether a breakpoint or a step may stop `th` (the focus, when one is given).
    bool mayStop(const Thread& th) const { return focusId == 0 || th.id == focusId; }
    // A program thread ended (with the interpreter lock held).
    void threadEnded(const Thread& th);
    // A stop in `th` begins (the focus may follow it).
    void stoppedIn(Thread& th);
    // _DBGAPICONFIGURE(h, 1, on): whether the focus follows the thread that stops.
    void setAutoFocus(bool on);
    // Thread `th`, waiting without the interpreter lock, asks whether it is to take the
    // pending stop: true for one thread only, never a disabled one (it could not take the
    // lock), and only while no thread holds the lock (a thread that runs takes the stop at its
    // next statement). Called without ThreadSystem::m held.
    bool claimStop(const Thread& th);

    Runtime& rt;
    Thread& main;
    long mainSystemId = 0;  // the system's id of the main thread
    AgentChannel channel;
    HandleTable handles;
    std::atomic<bool> stopRequested{false};
    std::mutex sleepMutex;  // also guards `finished` and `stopClaimed`
    std::condition_variable sleepWake;
    bool finished = false;     // the program ended: the reader thread leaves the runtime alone
    bool stopClaimed = false;  // a waiting thread took the pending stop (cleared by settle)

    // Only the program's thread touches these.
    Mode mode = Mode::StepInto;
    std::size_t stepDepth = SIZE_MAX;  // frames at the step's start (SIZE_MAX: before the first)
    std::unordered_set<std::uint64_t> breakpoints;  // file index << 32 | line
    double pendingRun = 0;                          // the run command waiting for its answer
    std::string lastKind = "entry", lastDescription;
    bool started = false;  // the program has stopped at a line (or runs)
    bool ended = false;
    bool evaluating = false;
    std::size_t selectedFrame = 0;         // 0 innermost, by _DBGSETPROCEDURE
    std::vector<std::string> sourcePaths;  // folders added by _DBGADDSOURCEPATH

    // Threads: only the thread holding the interpreter lock touches these.
    Thread* stopped = nullptr;       // the thread serving the stop
    std::uint32_t focusId = 0;       // the thread given the focus (0: the focus follows stops)
    bool autoFocus = true;           // the focus follows the thread that stops
    std::uint32_t followedId = 0;    // without a focus given: the thread the reads answer for
    std::uint32_t stepThreadId = 0;  // the thread a step continues (0: any thread)
    // Kernel numbers of threads whose ThreadID does not fit four digits (by ThreadID).
    std::map<std::uint32_t, std::uint32_t> bigThreadHandles;
};

Agent* activeAgent();

}  // namespace tvx::debug
