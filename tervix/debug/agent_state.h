// The agent's state and its two halves: run control (agent.cpp: the stop loop, steps,
// breakpoints, the program's end) and the answers to reads (requests.cpp).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "orldapi/core/value.h"
#include "tervix/debug/agent_channel.h"
#include "tervix/debug/handle_table.h"
#include "tervix/frames.h"

namespace tvx::debug {

using Message = orl::Value;

// Error numbers of the kernel interface the agent answers with.
inline constexpr int kErrorNoDebugInfo = 257;
inline constexpr int kErrorInvalidHandle = 258;
inline constexpr int kErrorNoReplay = 275;  // step back, redo: no record of past states

struct Agent {
    enum class Mode { Go, StepInto, StepOver };

    Agent(Runtime& r, int fd);

    // Answers a request at a stop (every function but the run commands).
    Message answer(const Message& request);
    // The program's thread at a stop: answers `pendingRun` with the reason, then serves
    // requests until a run command comes. Answers false when the channel is gone.
    bool serveStop(Thread& th, const std::string& kind, const std::string& description);
    void requestStop();
    // Nothing runs or evaluates any more: stops that come from now on do nothing.
    void settle();

    // Reads (requests.cpp).
    std::vector<FrameInfo> frames() const;
    std::size_t contextFrame() const;  // into Thread::frames; SIZE_MAX without frames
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
    Message context(std::size_t frameIndex) const;

    Runtime& rt;
    Thread& main;
    AgentChannel channel;
    HandleTable handles;
    std::atomic<bool> stopRequested{false};
    std::mutex sleepMutex;  // also guards `finished`
    std::condition_variable sleepWake;
    bool finished = false;  // the program ended: the reader thread leaves the runtime alone

    // Only the program's thread touches these.
    Mode mode = Mode::StepInto;
    std::size_t stepDepth = SIZE_MAX;  // frames at the step's start (SIZE_MAX: before the first)
    std::unordered_set<std::uint64_t> breakpoints;  // file index << 32 | line
    double pendingRun = 0;                          // the run command waiting for its answer
    std::string lastKind = "entry", lastDescription;
    bool started = false;  // the program has stopped at a line (or runs)
    bool ended = false;
    bool evaluating = false;
    std::size_t selectedFrame = 0;  // 0 innermost, by _DBGSETPROCEDURE
};

Agent* activeAgent();

}  // namespace tvx::debug
