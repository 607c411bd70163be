// Reads of a thread's frames from outside the execution loop: the call stack, the named
// variables of a frame, statics, privates and publics. The debug agent uses these at a stop
// (the thread sits in the statement hook); they never change anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tervix/runtime.h"

namespace tvx {

struct FrameInfo {
    std::size_t frameIndex = 0;         // into Thread::frames (0 = the outermost)
    std::string routine;                // "MAIN", "(B)MAIN", "CUSTOMER:SHOW", "@@INIT_SETUP"
    std::string className, methodName;  // methods
    std::uint32_t line = 0;
    std::string file;
    bool isBlock = false;
};

// The visible frames, innermost first (macros and evaluations in progress are not shown).
std::vector<FrameInfo> walkFrames(const Thread& th);

struct VariableInfo {
    std::string name;           // spelling of the declaration
    Value value;                // references followed
    Value* location = nullptr;  // where it lives (for assignment); stable while the frame lives
};

// Parameters and locals of a frame (a block's parameters and the captured variables it uses).
std::vector<VariableInfo> frameLocals(Thread& th, std::size_t frameIndex);
// The statics a frame's routine sees: its own, then its file's.
std::vector<VariableInfo> frameStatics(Thread& th, std::size_t frameIndex);
// The privates visible to the thread now, newest first (a hidden outer one is not listed).
std::vector<VariableInfo> visiblePrivates(Thread& th);
std::vector<VariableInfo> publicVariables(Runtime& rt);

}  // namespace tvx
