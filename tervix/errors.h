// Run-time errors: the error object (an instance of the built-in class ERROR), the kinds
// with their genCode, and the C++ exception that carries a raised error (or a Break value)
// to the innermost BEGIN SEQUENCE. Raising is the slow path only; the VM's normal path
// never throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tervix/value.h"

namespace tvx {

class Runtime;
struct Thread;

// genCode of each kind of error (listed in docs/tervix.md).
enum class ErrorCode : int {
    Argument = 1,           // "argument error": wrong type for an operator or a function
    Bound = 2,              // "bound error": an index out of range
    ZeroDivide = 3,         // "zero divide"
    UndefinedVariable = 4,  // "variable does not exist"
    NoMethod = 5,           // "no exported method"
    UndefinedFunction = 6,  // "undefined function"
    ArgumentCount = 7,      // "too many arguments"
    StackOverflow = 8,      // "stack overflow"
    Limit = 9,              // "size limit exceeded": an absurd text or array size
    Syntax = 10,            // "syntax error": a macro or an evaluated text that does not compile
    File = 11,              // "file error"
    BreakOutside = 12,      // "break outside of a sequence"
    Budget = 13,            // "evaluation budget exhausted" (bounded evaluations only)
    NotSupported = 14,      // "not supported" (work areas and threads: not in this runtime yet)
    Internal = 15           // an internal fault
};

struct ErrorSpec {
    ErrorCode code = ErrorCode::Argument;
    std::string description;
    std::string operation;
    std::string subSystem = "BASE";
    Value args;  // an array of the arguments involved, or NIL
};

// One line of a call stack, innermost first.
struct StackEntry {
    std::string routine;  // "MAIN", "(B)MAIN", "CUSTOMER:SHOW"
    std::uint32_t line = 0;
    std::string file;
};

// The exception that carries a raised value up to a RECOVER (or out of the program).
struct RaisedError {
    Value value;  // an error object, or Break's value
    bool isBreak = false;
    std::vector<StackEntry> stack;  // where it was raised (for the log)
};

// QUIT, or the end the program asked for.
struct QuitSignal {};

// Makes an error object of class ERROR.
Value makeErrorObject(Runtime& rt, const ErrorSpec& error);

// Raises an error in the thread: builds the object, records the call stack, throws.
[[noreturn]] void raise(Thread& th, const ErrorSpec& error);
[[noreturn]] void raiseValue(Thread& th, const Value& errorObject);
[[noreturn]] void raiseArgError(Thread& th, std::string_view op, const Value* args, int n);

// Reads a field of an error object by name ("" or NIL when it is not one).
Value errorField(Runtime& rt, const Value& error, std::string_view field);

// The text written to standard error and ORLERROR.LOG for an unhandled error.
std::string describeUnhandled(Runtime& rt, const RaisedError& e, std::uint32_t threadId);

// The call stack of a thread, innermost first.
std::vector<StackEntry> callStack(const Thread& th);

// Defines the class ERROR in a runtime (at start).
void defineErrorClass(Runtime& rt);

}  // namespace tvx
