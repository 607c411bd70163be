// The messages of the channel between ProcessKernel and the debug agent in the debuggee.
// Every message is one array, framed as frame_codec.h says. docs/kernel.md has the whole
// protocol; this is what an agent must do to speak it.
//
// Start. The debuggee finds its end of the channel at the descriptor number given in the
// environment variable TERVIX_DEBUG_FD (the kernel always uses 3). A runtime started
// without that variable runs as a plain program. The agent first sends its hello:
//     {0, "HELLO", 1, hasDebugInfo}        1 = protocol version; hasDebugInfo a logical
// and should then remove the variable from its environment and mark the descriptor
// close-on-exec, so that programs the debuggee starts do not inherit the channel.
//
// Requests (kernel -> agent):
//     {sequence, "FUNCTION", arg1, ..., argN}
// FUNCTION is a kernel function's name as kernel.h spells it ("_DBGGO"), the arguments are
// every argument of that member in its order, by-reference ones with their value before the
// call. Sequences count up from 1 per debuggee. Sequence 0 marks a notification, which gets
// no answer: only {0, "_DBGSTOP", h} is sent so, at any time, also while a request waits.
//
// Refusals (agent -> kernel), in place of an answer the agent cannot send (beyond the frame
// limit): {-sequence, error}; an evaluation's is an answer with its error text instead.
//
// Answers (agent -> kernel), one per request, in the order of the requests:
//     {sequence, result, ref1, ..., refK, error}
// result is the function's answer; ref1..refK the by-reference arguments after the call,
// in argument order (left out at the end: the argument keeps its value); error, optional,
// the number _DBGLASTERROR gives afterwards (0 when left out). Run commands (_DBGGO,
// _DBGSTEPOVER, _DBGSTEPINTO, _DBGREDOSTEPOVER, _DBGSTEPBACK) answer when the program
// stopped, with the reason in place of the by-reference arguments:
//     {sequence, result, {kind, description}, error}
// kind: "entry", "breakpoint", "step", "stop" (a stop request ended the run), "error" (an
// unhandled runtime error; description is its text), "end" (the program ended: the agent
// answers, then lets the process exit; its exit status is the exit code).
//
// Functions the kernel answers itself, never sent: _DBGHASDEBUGINFO (from the hello),
// _DBGRUNSTATE, _DBGEXITCODE, _DBGLASTERROR, _DBGKILLDEBUGGEE, _DBGDELETEAPPLICATION,
// _DBGLISTWINDOWHANDLES, _GETWINDOWTEXT. _DBGLOADAPPLICATION is sent once after the hello
// with the four load arguments; a result other than .T. refuses the load (its error number
// then says why, 259 when it gives none).
#pragma once

#include <optional>
#include <string_view>

#include "orldapi/core/value.h"
#include "orldapi/kernel/stop_reason.h"

namespace orl::kernel {

inline constexpr const char* kDebugFdVariable = "TERVIX_DEBUG_FD";
inline constexpr int kProtocolVersion = 1;
inline constexpr const char* kHelloName = "HELLO";

// The kernel's error numbers (_DBGLASTERROR): the ids of their messages.
enum KernelError : int {
    kErrorNone = 0,
    kErrorSystem = 256,            // OS System error
    kErrorNoDebugInfo = 257,       // File has no debug information
    kErrorInvalidHandle = 258,     // Invalid handle
    kErrorCannotStart = 259,       // Debug-Application cannot be started
    kErrorInUse = 260,             // Debug-Interface is used by another application
    kErrorTerminated = 261,        // Debug-Application terminated
    kErrorFileNotOpened = 262,     // File could not be opened
    kErrorStopped = 263,           // Debuggee was stopped
    kErrorUnknownException = 264,  // Unknown Exception
    kErrorNoConnection = 265,      // No connection to debugge
    kErrorPipeCreate = 266,        // Pipe cannot be created
    kErrorPipeConnect = 267,       // Pipe cannot be connected
    kErrorPipeConn = 268,          // Pipe communication error: conn
    kErrorPipeTrans = 269,         // Pipe communication error:trans
    kErrorPipeExit = 270,          // Pipe communication error:exit
    kErrorPipeFlush = 271,         // Pipe communication error:flush
    kErrorPipeDisc = 272,          // Pipe communication error:disc
    kErrorCreateProcess = 273,     // Error creating debuggee process
    kErrorProcessInfo = 274,       // Invalid process info
    kErrorDebugInfo = 275,         // Invalid debug info
    kErrorAnswerTooLarge = 277,    // The answer is too large (over 64 MiB)
    kErrorDebuggeeStopped = 278,   // Debuggee is stopped by a signal
    kErrorNoAnswer = 279,          // Debuggee did not answer in time
};

// A refusal, the agent's answer to a request whose real answer it cannot send (one beyond the
// frame limit): {-sequence, error}. The call fails as when the kernel cannot ask (the
// refusing kernel's answer, the by-reference arguments left alone) with that error number.
bool isRefusalOf(const Value& message, double sequence);

// True for the functions whose answer waits for the program to stop.
bool isRunCommand(std::string_view function);

struct Hello {
    bool hasDebugInfo = false;
};

// The hello of a message; nullopt when it is none or speaks another protocol version.
std::optional<Hello> readHello(const Value& message);

// A request: {sequence, function, arguments...}; the arguments are appended by the caller.
Value makeRequest(double sequence, std::string_view function);

// An answer is an array whose first element is the sequence it answers.
bool isAnswerShape(const Value& message);

// The reason of a run command's answer ({kind, description}); Kind::None when unreadable.
StopReason readStopReason(const Value& reason);
// The kind's word on the channel ("breakpoint", ...); "" for Kind::None.
const char* stopKindWord(StopReason::Kind kind);

}  // namespace orl::kernel
