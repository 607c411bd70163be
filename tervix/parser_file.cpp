// A source file: file-wide STATIC declarations, routines (PROCEDURE, FUNCTION, INIT and EXIT
// PROCEDURE, METHOD Class:name) and CLASS ... ENDCLASS declarations.
#include "tervix/parser_impl.h"

namespace tvx::detail {

// Turns the token stream into the routines, classes and file-wide statics of a SourceFile,
// choosing at the start of each line by looking ahead without consuming. atRoutineStart() picks
// out routine and class lines; a STATIC that gets past it is a declaration, since STATIC PROCEDURE
// and STATIC FUNCTION are routine starts. Opening and member lines are parsed inside header(), so
// a syntax error there costs one line and the enclosing item is still stored. A routine hands over
// to body(), which returns without consuming the line that stopped it, and the loop here reads
// that line next.
void Parser::file(SourceFile& out) {
    bool reportedOutside = false;
    while (!at(TokenKind::End)) {
        if (atRoutineStart()) {
            reportedOutside = false;
            if (atWord("CLASS"))
                classDeclaration(out);
            else
                routine(out);
            continue;
        }
        if (keywordLine("STATIC")) {
            // File-wide statics: before the first routine, or between a class and a routine.
            reportedOutside = false;
            // A throw bypasses the leave() calls of the expressions being read, so the nesting
            // count has to be put back by hand. The declarators move to out.statics only after the
            // whole line has parsed, so a line with an error adds none of its names.
            const int saved = depth_;
            try {
                StmtPtr s = declaration(StmtKind::Static);
                for (Declarator& v : static_cast<DeclareStmt&>(*s).vars)
                    out.statics.push_back(std::move(v));
            } catch (const SyntaxError&) {
                depth_ = saved;
                skipLine();
            }
            continue;
        }
        // Statements belong to routines; report a run of stray lines once.
        if (!reportedOutside) report(peek().pos, "statement outside a routine");
        reportedOutside = true;
        skipLine();
    }
}

// The caller has taken the opening parenthesis; this takes the closing one. An empty list is
// tested first because the loop demands a name on each pass, which also makes `(a, )` an error.
void Parser::parameters(std::vector<std::string>& params) {
    if (at(TokenKind::RParen)) {
        take();
        return;
    }
    for (;;) {
        params.push_back(std::string(expectName("parameter name").text));
        if (!at(TokenKind::Comma)) break;
        take();
    }
    expect(TokenKind::RParen, "',' or ')'");
}

// Expects atRoutineStart() to have accepted the line. A bad header still yields a routine with the
// fields read so far, and its body is parsed as usual, so its statements are not reported as
// standing outside a routine.
void Parser::routine(SourceFile& out) {
    Routine r;
    r.pos = peek().pos;
    header([&] {
        // atRoutineStart() accepts INIT and EXIT only before PROCEDURE or FUNCTION, so the second
        // take() drops that word unexamined.
        if (atWord("INIT") || atWord("EXIT")) {
            r.kind = atWord("INIT") ? RoutineKind::InitProcedure : RoutineKind::ExitProcedure;
            take();
            take();
        } else {
            // STATIC FUNCTION / STATIC PROCEDURE are read as plain routines.
            if (atWord("STATIC")) take();
            r.kind = atWord("PROCEDURE")  ? RoutineKind::Procedure
                     : atWord("FUNCTION") ? RoutineKind::Function
                                          : RoutineKind::Method;
            take();
        }
        if (r.kind == RoutineKind::Method) {
            // METHOD Class:name(params), also written METHOD name(params) CLASS Class
            const std::string first(expectName("class name").text);
            // `METHOD Box:Draw(n)` fills both names here. `METHOD Draw(n) CLASS Box` stores Draw
            // as the name and leaves className empty, which is what makes the test after the
            // parameters look for CLASS.
            if (at(TokenKind::Colon)) {
                take();
                r.className = first;
                r.name = std::string(expectName("method name").text);
            } else {
                r.name = first;
            }
        } else {
            r.name = std::string(expectName("routine name").text);
        }
        if (at(TokenKind::LParen)) {
            take();
            parameters(r.params);
        }
        if (r.kind == RoutineKind::Method && r.className.empty()) {
            if (!atWord("CLASS")) fail(peek().pos, "class name expected: METHOD Class:name");
            take();
            r.className = std::string(expectName("class name").text);
        }
    });
    // Both fields are per routine. A sawStatement_ left true by the routine before would get a
    // leading LOCAL reported as misplaced.
    open_.clear();
    sawStatement_ = false;
    r.body = body();
    // With no block open, body() stops only at the end of the input or at the next routine or
    // class, so this is the position of that following token, not of the routine's last statement.
    r.endPos = peek().pos;
    out.routines.push_back(std::move(r));
}

void Parser::classDeclaration(SourceFile& out) {
    ClassDecl c;
    c.pos = take().pos;
    header([&] {
        c.name = std::string(expectName("class name").text);
        if (atWord("FROM") || atWord("INHERIT")) {
            take();
            for (;;) {
                c.superClasses.push_back(std::string(expectName("class name").text));
                if (!at(TokenKind::Comma)) break;
                take();
            }
        }
    });
    for (;;) {
        if (keywordLine("ENDCLASS") || (keywordLine("END") && atWord("CLASS", 1))) {
            header([&] {
                if (equalsWord(take().text, "END")) take();
            });
            break;
        }
        // A method body (METHOD Class:name) or another routine ends a class left open.
        const bool methodBody =
            atWord("METHOD") && peek(1).kind == TokenKind::Name && peek(2).kind == TokenKind::Colon;
        // METHOD is exempt from the routine test because `METHOD Draw` inside a class declares a
        // member; only the colon form marks a body. The stopping line is left in place for file()
        // to read.
        if (at(TokenKind::End) || methodBody || (atRoutineStart() && !atWord("METHOD"))) {
            report(c.pos, "ENDCLASS expected for CLASS");
            break;
        }
        // Each member line has its own header(), so an error skips that line alone. Members are
        // stored one by one: in `VAR a, b, 3` both a and b are kept.
        header([&] {
            // The CLASS prefix holds for the whole line, so `CLASS VAR a, b` marks both variables.
            bool ofClass = false;
            if (atWord("CLASS")) {
                take();
                ofClass = true;
            }
            if (atWord("VAR") || atWord("DATA")) {
                take();
                for (;;) {
                    const Token name = expectName("variable name");
                    ClassVar v;
                    v.name = std::string(name.text);
                    v.pos = name.pos;
                    v.isClassVar = ofClass;
                    // VAR n := 0, also written VAR n INIT 0
                    if (at(TokenKind::Assign) || atWord("INIT")) {
                        take();
                        v.init = expression();
                    }
                    c.vars.push_back(std::move(v));
                    if (!at(TokenKind::Comma)) break;
                    take();
                }
            } else if (atWord("METHOD")) {
                take();
                for (;;) {
                    const Token name = expectName("method name");
                    ClassMethod m;
                    m.name = std::string(name.text);
                    m.pos = name.pos;
                    m.isClassMethod = ofClass;
                    if (at(TokenKind::LParen)) {  // parameters may be listed; the body has them
                        take();
                        std::vector<std::string> ignored;
                        parameters(ignored);
                    }
                    c.methods.push_back(std::move(m));
                    if (!at(TokenKind::Comma)) break;
                    take();
                }
            } else {
                if (atLineEnd()) fail(peek().pos, "VAR or METHOD expected");
                unexpected(peek());
            }
        });
    }
    out.classes.push_back(std::move(c));
}

}  // namespace tvx::detail
