// Evaluating an expression text in the context of a frame: the entry point the debugger
// calls at a stop (and the same compiler `&` macros use).
//
// The text sees the frame's parameters, locals and statics by name, and privates and publics
// by name at run time; `\$HANDLE0000001A` references go through the caller's resolver. An
// error inside the evaluation (a syntax error, an unknown name, an error in a function it
// calls, QUIT) answers the error and leaves the program as it was; it never ends it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tervix/runtime.h"

namespace tvx {

struct Evaluation {
    bool ok = false;
    Value value;  // the answer (valid until the program runs on; pin it to keep it)
    Value error;  // the error object (NIL for a syntax error found before running)
    std::string
        description;  // the error's description ("syntax error", "variable does not exist", ...)
};

struct EvaluationOptions {
    HandleResolver* resolver = nullptr;
    std::uint64_t budget = 0;  // statements and block entries allowed; 0 = no limit
};

// frameIndex: into Thread::frames; a thread without frames evaluates without locals.
Evaluation evaluateInFrame(Thread& th, std::size_t frameIndex, std::string_view text,
                           const EvaluationOptions& options = {});

}  // namespace tvx
