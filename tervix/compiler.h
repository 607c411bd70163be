// The compiler: syntax trees (ast.h) to the bytecode of opcodes.h.
//
// One compiler serves programs, `&` macros and the debugger's evaluations. A program is
// compiled into a Runtime (its routines, classes and statics); an expression text is
// compiled in the context of a routine, seeing that routine's locals, parameters and
// statics by name (and, at run time, privates and publics by name).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tervix/ast.h"
#include "tervix/chunk.h"
#include "tervix/parser.h"

namespace tvx {

class Runtime;

// Compiles parsed files into the runtime. Answers every compile error (nothing is usable
// when there is one). With `releaseBodies` each routine's statements are freed as soon as
// the routine is compiled (while they are still in the cache): the files are spent after.
std::vector<Diagnostic> compileProgram(Runtime& rt, const std::vector<SourceFile*>& files,
                                       bool releaseBodies = false);

// What an expression is compiled for.
enum class ExpressionUse {
    Value,   // evaluate it
    Assign,  // assign to it the value passed as the compiled code's only argument
};

struct ExpressionCompile {
    Proto* proto = nullptr;  // null on error
    std::string error;       // "syntax error" text on error
};

// Compiles an expression so that it runs as a block made in a frame of `context` (a
// routine, a block or another expression): its names resolve to that frame's variables.
ExpressionCompile compileExpression(Runtime& rt, const Proto* context, const Expr& expr,
                                    ExpressionUse use);

// Parses and compiles an expression text (macros: origin Macro; debugger texts: Debugger).
ExpressionCompile compileExpressionText(Runtime& rt, const Proto* context, std::string_view text,
                                        ExpressionOrigin origin, ExpressionUse use);

}  // namespace tvx
