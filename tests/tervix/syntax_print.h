// Compact S-expression texts of syntax trees, so that parser tests compare one line of text.
#pragma once

#include <cstdio>
#include <string>

#include "tervix/ast.h"

namespace tvx::testing {

// Trees become one line of text by recursion: a node prints a head word and then its children
// through the show overloads. Expression lists go through showList, which puts a space before each
// element so that the result can be appended straight to the head. A null expression prints as an
// underscore, which keeps omitted parts visible. The early declarations are needed because the
// list printers and the node printers call each other.
inline std::string show(const Expr* e);

// An empty range gives an empty text, so a call without arguments prints as (call f). A nonzero
// start skips leading operands that the caller has already printed.
inline std::string showList(const std::vector<ExprPtr>& args, std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < args.size(); ++i) out += " " + show(args[i].get());
    return out;
}

inline std::string showNumber(double n) {
    char buf[64];
    // Seventeen significant digits identify a double exactly, and the g format drops trailing
    // zeros, so 3.25 stays 3.25. A value with no exact binary form prints long, as 0.1 gives
    // 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", n);
    return buf;
}

// nil .T. 42 "text" name $h26 self @ref (- x) (+ a b) (and a b) (or a b) (:= a b) (pre++ a)
// (post-- a) (call f a _) (index a i) (send r name) (send() r name args) (field alias f)
// (field (expr) f) (&name) (&(expr)) {a _ b} (block (a b) e1 e2 |text|); `_` = omitted
inline std::string show(const Expr* e) {
    if (!e) return "_";
    // Without a default branch, a compiler that warns about unhandled enumerators can point at a
    // newly added kind. The return after the switch covers values with no case.
    switch (e->kind) {
        case ExprKind::Nil:
            return "nil";
        case ExprKind::Logical:
            return e->flag ? ".T." : ".F.";
        case ExprKind::Number:
            return showNumber(e->number);
        case ExprKind::Text:
            // Quotes inside the text are not escaped, so a text holding a double quote prints it
            // as it is.
            return "\"" + e->text + "\"";
        case ExprKind::ArrayLit: {
            std::string s = showList(e->args);
            // The first character is the separator space from showList. The empty test is
            // required, because substr(1) on an empty string throws.
            return "{" + (s.empty() ? s : s.substr(1)) + "}";
        }
        case ExprKind::Block: {
            std::string params;
            for (const auto& n : e->names) params += (params.empty() ? "" : " ") + n;
            // The block's own source follows between bars, so a test can check its exact spacing
            // as well as its tree.
            return "(block (" + params + ")" + showList(e->args) + " |" + e->text + "|)";
        }
        case ExprKind::Name:
            return e->text;
        case ExprKind::Handle:
            return "$h" + showNumber(e->number);
        case ExprKind::Self:
            return "self";
        case ExprKind::ByRef:
            return "@" + e->text;
        case ExprKind::Unary:
        case ExprKind::Binary:
        case ExprKind::Assign:
            // Unary and binary forms share the head and differ in their operand count: (- 2) is a
            // sign and (- a b) a subtraction.
            return "(" + e->op + showList(e->args) + ")";
        case ExprKind::And:
            return "(and" + showList(e->args) + ")";
        case ExprKind::Or:
            return "(or" + showList(e->args) + ")";
        case ExprKind::PreIncrement:
            return "(pre++" + showList(e->args) + ")";
        case ExprKind::PreDecrement:
            return "(pre--" + showList(e->args) + ")";
        case ExprKind::PostIncrement:
            return "(post++" + showList(e->args) + ")";
        case ExprKind::PostDecrement:
            return "(post--" + showList(e->args) + ")";
        case ExprKind::Call:
            return "(call " + e->text + showList(e->args) + ")";
        case ExprKind::Index:
            return "(index" + showList(e->args) + ")";
        case ExprKind::Send:
            // The flag separates x:m() from x:m, which would otherwise print alike without
            // arguments. The receiver is the first operand, so it must exist, and the list starts
            // at 1.
            return std::string(e->flag ? "(send() " : "(send ") + show(e->args[0].get()) + " " +
                   e->text + showList(e->args, 1) + ")";
        case ExprKind::AliasField:
            // A fixed alias is held as text and leaves args empty; a computed one is the first
            // operand and gets parentheses, as in (field (cAlias) name).
            return "(field " + (e->args.empty() ? e->text : "(" + show(e->args[0].get()) + ")") +
                   " " + e->name + ")";
        case ExprKind::Macro:
            // The same split applies here. The operand's own parentheses come on top, so a sum
            // prints as (&((+ "a" b))).
            return e->args.empty() ? "(&" + e->text + ")" : "(&(" + show(e->args[0].get()) + "))";
    }
    return "?";
}

inline std::string show(const ExprPtr& e) { return show(e.get()); }

}  // namespace tvx::testing

namespace tvx::testing {

inline std::string show(const Stmt& s);

inline std::string show(const Body& body) {
    std::string out;
    // Statements are dereferenced without a null test, so a body must not contain empty pointers,
    // unlike an expression list.
    for (const auto& s : body) out += (out.empty() ? "" : "; ") + show(*s);
    return "[" + out + "]";
}

// Statements: the expression itself, (local a:=1 b), (if c [..] c2 [..] else [..]),
// (case ...), (while c [..]), (for v start end step [..]), (foreach v coll [..]), exit,
// (return v), (? a b), (sequence [..] recover e [..]), (use f alias new readonly), ...
inline std::string show(const Stmt& s) {
    // The casts below are unchecked: kind must match the actual type of the statement.
    switch (s.kind) {
        case StmtKind::Expression:
            return show(static_cast<const ExpressionStmt&>(s).expr);
        case StmtKind::Local:
        case StmtKind::Static:
        case StmtKind::Private:
        case StmtKind::Public: {
            const char* word = s.kind == StmtKind::Local     ? "local"
                               : s.kind == StmtKind::Static  ? "static"
                               : s.kind == StmtKind::Private ? "private"
                                                             : "public";
            std::string out = std::string("(") + word;
            for (const auto& v : static_cast<const DeclareStmt&>(s).vars)
                out += " " + v.name + (v.init ? ":=" + show(v.init) : "");
            return out + ")";
        }
        case StmtKind::If:
        case StmtKind::DoCase: {
            const auto& i = static_cast<const IfStmt&>(s);
            std::string out = s.kind == StmtKind::If ? "(if" : "(case";
            for (const auto& b : i.branches) out += " " + show(b.cond) + " " + show(b.body);
            // An empty ELSE prints as else [], which differs from having none, so the flag decides
            // and not the size of the body.
            if (i.hasElse) out += " else " + show(i.elseBody);
            return out + ")";
        }
        case StmtKind::DoWhile: {
            const auto& w = static_cast<const WhileStmt&>(s);
            return "(while " + show(w.cond) + " " + show(w.body) + ")";
        }
        case StmtKind::For: {
            const auto& f = static_cast<const ForStmt&>(s);
            // A missing step prints as an underscore, keeping the body in the same place.
            return "(for " + show(f.var) + " " + show(f.start) + " " + show(f.end) + " " +
                   show(f.step) + " " + show(f.body) + ")";
        }
        case StmtKind::ForEach: {
            const auto& f = static_cast<const ForEachStmt&>(s);
            return "(foreach " + show(f.var) + " " + show(f.collection) + " " + show(f.body) + ")";
        }
        case StmtKind::Exit:
            return "exit";
        case StmtKind::Loop:
            return "loop";
        case StmtKind::Quit:
            return "quit";
        case StmtKind::Return: {
            const auto& r = static_cast<const ReturnStmt&>(s);
            return r.value ? "(return " + show(r.value) + ")" : "return";
        }
        case StmtKind::Print: {
            const auto& p = static_cast<const PrintStmt&>(s);
            return std::string(p.newline ? "(?" : "(??") + showList(p.values) + ")";
        }
        case StmtKind::Sequence: {
            const auto& q = static_cast<const SequenceStmt&>(s);
            std::string out = "(sequence " + show(q.body);
            // A RECOVER without a variable prints no name, and an empty one still prints its
            // brackets.
            if (q.hasRecover)
                out += " recover" + (q.recoverVar.empty() ? "" : " " + q.recoverVar) + " " +
                       show(q.recoverBody);
            return out + ")";
        }
        case StmtKind::Use: {
            const auto& u = static_cast<const UseStmt&>(s);
            return "(use " + show(u.file) + " " + show(u.alias) + (u.isNew ? " new" : "") +
                   (u.readOnly ? " readonly" : "") + ")";
        }
        case StmtKind::Select:
            return "(select " + show(static_cast<const SelectStmt&>(s).area) + ")";
        case StmtKind::Replace: {
            std::string out = "(replace";
            for (const auto& a : static_cast<const ReplaceStmt&>(s).assignments)
                out += " " + show(a.field) + " " + show(a.value);
            return out + ")";
        }
        case StmtKind::AppendBlank:
            return "appendblank";
        case StmtKind::Delete:
            return "delete";
        case StmtKind::Recall:
            return "recall";
        case StmtKind::CloseAll:
            return "closeall";
    }
    return "?";
}

}  // namespace tvx::testing
