// Fuzz target: the Tervix lexer and parser. The whole input is parsed as a source file, and
// every line of it as an expression text of a macro and of the debugger. Whatever the bytes,
// the parser answers a tree or diagnostics within their bounds; a tree it answers holds only
// well-formed nodes (blocks keep their own source text, assignment targets are assignable).
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "tervix/parser.h"

namespace {

using namespace tvx;
using orl::fuzz::contains;
using orl::fuzz::inputText;
using orl::fuzz::splitAt;

// Passed to parseSource as its limit and then used to check that the limit was kept.
constexpr std::size_t kMaxErrors = 20;

// What positions and block texts are measured against. source is only a view, so the text it was
// made from must outlive the Bounds.
struct Bounds {
    std::string_view source;
    std::uint32_t lines;
};

// Lines and columns count from 1. The line also has an upper limit, the number of lines in the
// text; the column has only the lower one.
void checkPos(const SourcePos& pos, const Bounds& b, const std::string& what) {
    FUZZ_CHECK(pos.line >= 1 && pos.line <= b.lines && pos.column >= 1, what);
}

bool assignable(const Expr& e) {
    switch (e.kind) {
        case ExprKind::Name:
        case ExprKind::Index:
        case ExprKind::AliasField:
        case ExprKind::Macro:
        case ExprKind::Handle:
            return true;
        case ExprKind::Send:
            // A Send counts as a target only while its flag is unset.
            return !e.flag;
        default:
            return false;
    }
}

// A null expression passes, which lets optional parts such as a missing initial value be handed in
// unchecked. Where an operand is required, the case for that kind tests it before the recursion.
void checkExpr(const Expr* e, const Bounds& b, bool handlesAllowed) {
    if (!e) return;
    checkPos(e->pos, b, "expression position");
    switch (e->kind) {
        case ExprKind::Block:
            // Four characters is the shortest block, {||}. The text must also occur word for word
            // in the source, so a block rebuilt from its tree with other spacing would fail.
            FUZZ_CHECK(e->text.size() >= 4 && e->text.front() == '{' && e->text.back() == '}' &&
                           contains(std::string(b.source), e->text) && !e->args.empty(),
                       "block text " + e->text);
            break;
        case ExprKind::Handle:
            FUZZ_CHECK(handlesAllowed, "handle outside the debugger");
            break;
        case ExprKind::Assign:
        case ExprKind::PreIncrement:
        case ExprKind::PreDecrement:
        case ExprKind::PostIncrement:
        case ExprKind::PostDecrement:
            // The tests run left to right, so args[0] is looked at only when it exists and is
            // dereferenced only when it is not null.
            FUZZ_CHECK(!e->args.empty() && e->args[0] && assignable(*e->args[0]),
                       "assignment target");
            break;
        case ExprKind::Unary:
            FUZZ_CHECK(e->args.size() == 1 && e->args[0], "unary");
            break;
        case ExprKind::Binary:
        case ExprKind::And:
        case ExprKind::Or:
        case ExprKind::Index:
            FUZZ_CHECK(e->args.size() == 2 && e->args[0] && e->args[1], "two operands");
            break;
        case ExprKind::Send:
            FUZZ_CHECK(!e->args.empty() && e->args[0] && !e->text.empty(), "send");
            break;
        // Other kinds have no shape rule here, but their position was checked above and their
        // operands are still walked below.
        default:
            break;
    }
    // handlesAllowed is passed down unchanged, so a handle nested deep inside a macro or a source
    // file is caught as well as one at the top.
    for (const ExprPtr& a : e->args) checkExpr(a.get(), b, handlesAllowed);
}

// Declared ahead because statements hold bodies and bodies hold statements, so the two checks call
// each other.
void checkBody(const Body& body, const Bounds& b);

// The kind decides which statement type the node is cast to. The casts are unchecked, so a new
// case must name the type the parser really builds for that kind.
void checkStmt(const Stmt& s, const Bounds& b) {
    checkPos(s.pos, b, "statement position");
    switch (s.kind) {
        case StmtKind::Expression:
            FUZZ_CHECK(static_cast<const ExpressionStmt&>(s).expr, "expression statement");
            checkExpr(static_cast<const ExpressionStmt&>(s).expr.get(), b, false);
            break;
        case StmtKind::If:
        case StmtKind::DoCase: {
            const auto& i = static_cast<const IfStmt&>(s);
            for (const IfBranch& br : i.branches) {
                FUZZ_CHECK(br.cond, "branch condition");
                checkExpr(br.cond.get(), b, false);
                checkBody(br.body, b);
            }
            // An IF without an ELSE needs no test of its own if its body is empty, as an empty
            // body passes.
            checkBody(i.elseBody, b);
            break;
        }
        case StmtKind::DoWhile:
            checkExpr(static_cast<const WhileStmt&>(s).cond.get(), b, false);
            checkBody(static_cast<const WhileStmt&>(s).body, b);
            break;
        case StmtKind::For: {
            const auto& f = static_cast<const ForStmt&>(s);
            FUZZ_CHECK(f.var && assignable(*f.var) && f.start && f.end, "FOR");
            checkBody(f.body, b);
            break;
        }
        case StmtKind::ForEach:
            checkBody(static_cast<const ForEachStmt&>(s).body, b);
            break;
        case StmtKind::Sequence:
            checkBody(static_cast<const SequenceStmt&>(s).body, b);
            // The recover part is a body of its own beside the main one, so both are walked.
            checkBody(static_cast<const SequenceStmt&>(s).recoverBody, b);
            break;
        case StmtKind::Replace:
            for (const auto& a : static_cast<const ReplaceStmt&>(s).assignments)
                FUZZ_CHECK(a.field && a.value, "REPLACE");
            break;
        default:
            break;
    }
}

void checkBody(const Body& body, const Bounds& b) {
    for (const StmtPtr& s : body) {
        FUZZ_CHECK(s, "statement");
        checkStmt(*s, b);
    }
}

void checkSource(const std::string& text) {
    std::uint32_t lines = 1;
    // A text has one line more than it has newlines: "a" gives 1 and "a\n" gives 2, so a
    // diagnostic placed after the last newline is still within bounds.
    for (const char c : text) lines += c == '\n';
    const Bounds b{text, lines};
    const ParseResult r = parseSource("f.tvx", text, kMaxErrors);
    // Needed even when there are errors, and tested before the file is dereferenced below.
    FUZZ_CHECK(r.file, "a file is always answered");
    FUZZ_CHECK(r.errors.size() <= kMaxErrors, "at most maxErrors errors");
    for (const Diagnostic& d : r.errors) {
        FUZZ_CHECK(!d.message.empty() && d.file == "f.tvx", "diagnostic");
        checkPos(d.pos, b, "diagnostic position " + formatDiagnostic(d));
    }
    // The tree is held to the shape rules only when the parse had no errors; otherwise the
    // diagnostics are all that is checked.
    if (!r.errors.empty()) return;
    for (const Declarator& v : r.file->statics) checkExpr(v.init.get(), b, false);
    for (const Routine& rt : r.file->routines) {
        checkPos(rt.pos, b, "routine position");
        FUZZ_CHECK(!rt.name.empty(), "routine name");
        checkBody(rt.body, b);
    }
    for (const ClassDecl& c : r.file->classes) FUZZ_CHECK(!c.name.empty(), "class name");
}

void checkExpression(const std::string& line) {
    std::uint32_t lines = 1;
    for (const char c : line) lines += c == '\n';
    const Bounds b{line, lines};
    for (const ExpressionOrigin origin : {ExpressionOrigin::Macro, ExpressionOrigin::Debugger}) {
        const ExpressionParse r = parseExpression(line, origin);
        // No tree must come with exactly one error: null with no error or with two fails, and so
        // does a tree that comes with one error.
        FUZZ_CHECK((r.expr == nullptr) == (r.errors.size() == 1), "a tree or one error");
        for (const Diagnostic& d : r.errors) checkPos(d.pos, b, formatDiagnostic(d));
        // After a failed parse the tree is null and this does nothing. Handles are accepted for
        // the debugger origin only, so the same line may hold one there but not as a macro.
        checkExpr(r.expr.get(), b, origin == ExpressionOrigin::Debugger);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = inputText(data, size);
    checkSource(text);
    // The lines are tried even when the whole text did not parse as a file, so expression input
    // needs no valid program around it.
    for (const std::string& line : splitAt(text, '\n')) checkExpression(line);
    return 0;
}
