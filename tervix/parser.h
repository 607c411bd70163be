// The parser: Tervix source text to the syntax tree of ast.h.
//
// Parsing never throws on bad input: errors are collected as diagnostics (at most
// `maxErrors` of them, after which parsing stops), each pointing at the first token that
// cannot continue its statement. Nesting is bounded, so no input can exhaust the stack.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tervix/ast.h"

namespace tvx {

struct Diagnostic {
    std::string file;
    SourcePos pos;
    std::string message;  // "unterminated text", "ENDIF expected", ...
};

// "file:line:column: error: message", the form editors read.
std::string formatDiagnostic(const Diagnostic& d);

struct ParseResult {
    std::unique_ptr<SourceFile> file;  // always set; complete only when errors is empty
    std::vector<Diagnostic> errors;
};

ParseResult parseSource(std::string_view path, std::string_view source, std::size_t maxErrors = 20);

// Where an expression text comes from: a program's `&` macro (handle references are an
// error) or the debugger's evaluation at a stop (handle references allowed).
enum class ExpressionOrigin { Macro, Debugger };

struct ExpressionParse {
    ExprPtr expr;  // nullptr when errors is not empty
    std::vector<Diagnostic> errors;
};

// One expression (an assignment included) filling the whole text.
ExpressionParse parseExpression(std::string_view text, ExpressionOrigin origin);

}  // namespace tvx
