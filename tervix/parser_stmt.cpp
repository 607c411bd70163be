// Statements, one per logical line, and the blocks (IF, DO WHILE, FOR, DO CASE, BEGIN
// SEQUENCE) that hold bodies of them.
#include "tervix/parser_impl.h"

namespace tvx::detail {

namespace {

// A statement word followed by one of these is a variable of that name (`end := 3`).
bool continuesAsExpression(TokenKind kind) {
    // Plain `=`, `(` and `[` are not in this list. `next := 3` is therefore an assignment to a
    // variable called next, while `next = 3` still counts as a NEXT line.
    switch (kind) {
        case TokenKind::Assign:
        case TokenKind::PlusAssign:
        case TokenKind::MinusAssign:
        case TokenKind::StarAssign:
        case TokenKind::SlashAssign:
        case TokenKind::PercentAssign:
        case TokenKind::PowerAssign:
        case TokenKind::Colon:
        case TokenKind::Arrow:
            return true;
        default:
            return false;
    }
}

// The word that may follow END for each kind of block. While answers DO, so endsBlock() has to
// test for END WHILE separately.
std::string_view kindWord(BlockKind kind) {
    switch (kind) {
        case BlockKind::If:
            return "IF";
        case BlockKind::While:
            return "DO";
        case BlockKind::For:
            return "FOR";
        case BlockKind::Case:
            return "CASE";
        case BlockKind::Sequence:
            return "SEQUENCE";
    }
    return "";
}

}  // namespace

// Only peeks, so callers can try one word after another on the same line. It does not check that
// the token is the first of its line; call it only where a statement may start.
bool Parser::keywordLine(std::string_view upperWord) {
    return atWord(upperWord) && !continuesAsExpression(peek(1).kind);
}

// A routine has no closing word of its own here: body() ends when this answers true. Some first
// words also begin ordinary statements, so the second word decides: `STATIC FUNCTION f` starts a
// routine, `STATIC n` is a declaration, and `EXIT` alone leaves a loop.
bool Parser::atRoutineStart() {
    if (!at(TokenKind::Name) || continuesAsExpression(peek(1).kind)) return false;
    if (atWord("PROCEDURE") || atWord("FUNCTION") || atWord("METHOD")) return true;
    // `CLASS Point` starts a class, but `CLASS VAR`, `CLASS DATA` and `CLASS METHOD` do not, nor
    // does CLASS without a name after it.
    if (atWord("CLASS"))
        return peek(1).kind == TokenKind::Name && !atWord("VAR", 1) && !atWord("DATA", 1) &&
               !atWord("METHOD", 1);
    if (atWord("INIT") || atWord("EXIT") || atWord("STATIC"))
        return atWord("PROCEDURE", 1) || atWord("FUNCTION", 1);
    return false;
}

// The line ends a block of this kind: ENDIF, ENDDO, NEXT, ... or END alone, or END with the
// block's word (END IF, END DO, END WHILE, END FOR, END CASE, END SEQUENCE).
static bool endsBlock(Parser& p, BlockKind kind) {
    // A line starting with END is settled in this branch and never reaches the switch. For an If
    // block, `END IF` matches and `END DO` does not.
    if (p.keywordLine("END")) {
        const Token next = p.peek(1);
        // A bare END fits whichever kind is asked about. The innermost body stops at it first, so
        // the innermost open block is the one that takes it.
        if (next.kind == TokenKind::Newline || next.kind == TokenKind::End) return true;
        if (kind == BlockKind::While && p.atWord("WHILE", 1)) return true;
        return p.atWord(kindWord(kind), 1);
    }
    switch (kind) {
        case BlockKind::If:
            return p.keywordLine("ENDIF");
        case BlockKind::While:
            return p.keywordLine("ENDDO");
        case BlockKind::For:
            return p.keywordLine("NEXT") || p.keywordLine("ENDFOR");
        case BlockKind::Case:
            return p.keywordLine("ENDCASE");
        case BlockKind::Sequence:
            return p.keywordLine("ENDSEQUENCE");
    }
    return false;
}

// Wider than endsBlock(): words that divide a block (ELSE, CASE, RECOVER) also stop its body.
// closeBlock() uses the narrower test, because a dividing word does not finish the block.
bool Parser::closes(BlockKind kind) {
    if (endsBlock(*this, kind)) return true;
    switch (kind) {
        case BlockKind::If:
            return keywordLine("ELSEIF") || keywordLine("ELSE");
        case BlockKind::Case:
            return keywordLine("CASE") || keywordLine("OTHERWISE");
        case BlockKind::Sequence:
            return keywordLine("RECOVER");
        default:
            return false;
    }
}

// Asks about every open block, not just the innermost, so that a forgotten end word costs one
// error. With an IF left open inside DO WHILE, ENDDO stops the IF's body, the IF reports its
// missing ENDIF without consuming the line, and the loop then closes normally on that ENDDO.
bool Parser::closesOpenBlock() {
    for (const BlockKind kind : open_)
        if (closes(kind)) return true;
    return false;
}

// Stops in front of the line that ends it and leaves that line to the caller. A block statement
// must push its kind on open_ before calling this; otherwise its own end word would be reported as
// stray.
Body Parser::body() {
    Body out;
    while (!at(TokenKind::End) && !atRoutineStart() && !closesOpenBlock()) {
        bool stray = keywordLine("ENDCLASS");
        // The loop condition has already ruled out the open blocks, so a match here belongs to a
        // kind that is not open. Without this test a stray ENDIF would go on to statement() and be
        // read as an expression starting with a variable.
        for (const BlockKind kind : {BlockKind::If, BlockKind::While, BlockKind::For,
                                     BlockKind::Case, BlockKind::Sequence})
            stray = stray || closes(kind);
        if (stray) {  // ENDIF, NEXT, ELSE, ... of no open block
            report(peek().pos, "unexpected " + describe(peek()));
            skipLine();
            continue;
        }
        // A statement dropped after a syntax error comes back as null and is left out, so a body
        // holds no null entries.
        if (StmtPtr s = statementOrSkip()) out.push_back(std::move(s));
    }
    return out;
}

StmtPtr Parser::statementOrSkip() {
    // A throw jumps over the leave() calls that match earlier enter() calls. Without restoring the
    // depth, each bad line would use up part of the nesting allowance for the rest of the parse.
    // StopParsing is not caught here and goes on up.
    const int saved = depth_;
    try {
        return statement();
    } catch (const SyntaxError&) {
        depth_ = saved;
        skipLine();
        return nullptr;
    }
}

// When the end line is missing, the error points at the block's opening line and nothing is
// consumed, since the line found may close an outer block or start a routine. endPos is set in
// both cases, then to the position of that other line.
void Parser::closeBlock(BlockKind kind, SourcePos& endPos, SourcePos openPos,
                        std::string_view message) {
    endPos = peek().pos;
    if (!endsBlock(*this, kind)) {
        report(openPos, std::string(message));
        return;
    }
    // Going through header() keeps an error on the end line local: the block is still returned
    // with its body. The name after NEXT is taken but not compared with the loop's variable, and a
    // name after ENDIF or ENDDO is refused by endLine().
    header([&] {
        const Token word = take();
        // END IF / END DO ...; NEXT may name its loop variable.
        if (at(TokenKind::Name) && (equalsWord(word.text, "END") || equalsWord(word.text, "NEXT")))
            take();
    });
}

StmtPtr Parser::statement() {
    // A copy, because its position is still needed after tokens have been taken.
    const Token t = peek();
    if (t.kind == TokenKind::Question || t.kind == TokenKind::QuestionQuestion) {
        sawStatement_ = true;
        return printStatement();
    }
    if (t.kind == TokenKind::Name) {
        if (keywordLine("LOCAL") || keywordLine("STATIC")) {
            const bool local = atWord("LOCAL");
            // Reported without throwing, so the declaration is still parsed. LOCAL and STATIC
            // leave sawStatement_ alone and may follow each other freely; PRIVATE and PUBLIC set
            // it, so a LOCAL after a PRIVATE is reported.
            if (sawStatement_)
                report(t.pos, std::string(local ? "LOCAL" : "STATIC") +
                                  " must come before the routine's statements");
            return declaration(local ? StmtKind::Local : StmtKind::Static);
        }
        sawStatement_ = true;
        if (keywordLine("PRIVATE")) return declaration(StmtKind::Private);
        if (keywordLine("PUBLIC")) return declaration(StmtKind::Public);
        if (keywordLine("IF")) return ifStatement();
        if (keywordLine("DO")) {
            if (atWord("WHILE", 1)) return whileStatement();
            if (atWord("CASE", 1)) return caseStatement();
            fail(peek(1).pos, "WHILE or CASE expected after DO");
        }
        if (keywordLine("WHILE")) return whileStatement();
        if (keywordLine("FOR")) return forStatement();
        if (keywordLine("BEGIN")) {
            if (atWord("SEQUENCE", 1)) return sequenceStatement();
            fail(peek(1).pos, "SEQUENCE expected after BEGIN");
        }
        // Statements that take no operand, and the work-area statements, are function calls
        // when an opening parenthesis follows directly: Quit(), Select(1).
        const Token next = peek(1);
        // The space decides: `Select(1)` is a call, `SELECT (1)` is the statement. IF, DO, WHILE,
        // FOR and RETURN do not look at this flag, so `RETURN(x)` is still a RETURN statement.
        const bool call = next.kind == TokenKind::LParen && !next.spaceBefore;
        if (!call && (keywordLine("EXIT") || keywordLine("LOOP"))) {
            const bool exit = atWord("EXIT");
            bool inLoop = false;
            // Searches all the open blocks, because EXIT usually stands in an IF inside the loop.
            // Open blocks FOR, IF allow it; IF alone does not.
            for (const BlockKind kind : open_)
                inLoop = inLoop || kind == BlockKind::While || kind == BlockKind::For;
            if (!inLoop) report(t.pos, std::string(exit ? "EXIT" : "LOOP") + " outside a loop");
            return simpleStatement(exit ? StmtKind::Exit : StmtKind::Loop, 1);
        }
        if (keywordLine("RETURN")) {
            take();
            auto s = std::make_unique<ReturnStmt>(StmtKind::Return, t.pos);
            if (!atLineEnd()) s->value = expression();
            endLine();
            return s;
        }
        if (!call && keywordLine("QUIT")) return simpleStatement(StmtKind::Quit, 1);
        if (!call && keywordLine("BREAK")) {
            // The BREAK [value] statement is the function call Break([value]).
            take();
            auto e = std::make_unique<Expr>();
            e->kind = ExprKind::Call;
            e->pos = t.pos;
            e->text = std::string(t.text);
            if (!atLineEnd()) e->args.push_back(expression());
            endLine();
            return std::make_unique<ExpressionStmt>(t.pos, std::move(e));
        }
        if (!call) {
            if (keywordLine("USE")) return useStatement();
            if (keywordLine("SELECT")) return selectStatement();
            if (keywordLine("REPLACE")) return replaceStatement();
            if (keywordLine("APPEND")) {
                if (!atWord("BLANK", 1)) fail(peek(1).pos, "BLANK expected after APPEND");
                return simpleStatement(StmtKind::AppendBlank, 2);
            }
            if (keywordLine("DELETE")) return simpleStatement(StmtKind::Delete, 1);
            if (keywordLine("RECALL")) return simpleStatement(StmtKind::Recall, 1);
            if (keywordLine("CLOSE")) {
                if (atWord("ALL", 1) || atWord("DATABASES", 1))
                    return simpleStatement(StmtKind::CloseAll, 2);
                if (peek(1).kind == TokenKind::Newline || peek(1).kind == TokenKind::End) {
                    // CLOSE alone closes the current area, as USE alone does.
                    take();
                    endLine();
                    // The same node as a USE without a file name: file stays null.
                    return std::make_unique<UseStmt>(StmtKind::Use, t.pos);
                }
                fail(peek(1).pos, "ALL expected after CLOSE");
            }
        }
    }
    // Lines that do not start with a name, such as one opening with a parenthesis, skip the branch
    // above, so the flag is set here for them.
    sawStatement_ = true;
    ExprPtr e = expression();
    // `x = 1` standing alone is an assignment; inside an expression `=` compares.
    if (e->kind == ExprKind::Binary && e->op == "=" && isTarget(*e->args[0])) {
        e->kind = ExprKind::Assign;
        e->op = ":=";
    }
    endLine();
    return std::make_unique<ExpressionStmt>(t.pos, std::move(e));
}

// `words` is how many keyword tokens to drop: 1 for QUIT, 2 for APPEND BLANK. The caller must have
// checked them already. endLine() then refuses an operand.
StmtPtr Parser::simpleStatement(StmtKind kind, std::size_t words) {
    const Token first = peek();
    for (std::size_t i = 0; i < words; ++i) take();
    endLine();
    return std::make_unique<Stmt>(kind, first.pos);
}

// Handles all four declaring words; only `kind` tells them apart in the tree. A variable without a
// value keeps a null init.
StmtPtr Parser::declaration(StmtKind kind) {
    const Token word = take();
    auto s = std::make_unique<DeclareStmt>(kind, word.pos);
    for (;;) {
        const Token name = expectName("variable name");
        Declarator v;
        v.name = std::string(name.text);
        v.pos = name.pos;
        if (at(TokenKind::LBracket)) {
            // LOCAL a[3, 4] makes the array, as Array(3, 4) does.
            take();
            ExprPtr call = std::make_unique<Expr>();
            call->kind = ExprKind::Call;
            call->pos = name.pos;
            call->text = "Array";
            for (;;) {
                call->args.push_back(expression());
                if (!at(TokenKind::Comma)) break;
                take();
            }
            expect(TokenKind::RBracket, "',' or ']'");
            // An array size and an initial value exclude each other: after the `]` only a comma or
            // the end of the line is accepted.
            v.init = std::move(call);
        } else if (at(TokenKind::Assign) || at(TokenKind::Equal)) {
            // In a declaration `=` can only initialise: LOCAL n = 0 is LOCAL n := 0.
            take();
            v.init = expression();
        }
        s->vars.push_back(std::move(v));
        if (!at(TokenKind::Comma)) break;
        take();
    }
    endLine();
    return s;
}

StmtPtr Parser::ifStatement() {
    const Token word = peek();
    enter(word.pos, kLevel);
    take();
    auto s = std::make_unique<IfStmt>(StmtKind::If, word.pos);
    open_.push_back(BlockKind::If);
    IfBranch first;
    first.pos = word.pos;
    // If the condition is bad, header() skips just this line and cond stays null. The body is
    // still parsed, so the matching ENDIF finds its IF instead of raising a second error.
    header([&] { first.cond = expression(); });
    first.body = body();
    s->branches.push_back(std::move(first));
    // body() returns at each ELSEIF or ELSE without taking it, so this loop picks up one part per
    // turn until another line comes.
    for (;;) {
        if (keywordLine("ELSEIF")) {
            conditionBranch(*s, "ELSEIF after ELSE");
        } else if (keywordLine("ELSE")) {
            elseBranch(*s, "second ELSE");
        } else {
            break;
        }
    }
    closeBlock(BlockKind::If, s->endPos, word.pos, "ENDIF expected for IF");
    open_.pop_back();
    leave(kLevel);
    return s;
}

// A misplaced branch is parsed in full and only then dropped. Its lines thus stay out of the
// preceding part, and errors inside them are still found.
void Parser::conditionBranch(IfStmt& s, const char* misplaced) {
    const Token k = take();
    if (s.hasElse) report(k.pos, misplaced);
    IfBranch branch;
    branch.pos = k.pos;
    header([&] { branch.cond = expression(); });
    branch.body = body();
    if (!s.hasElse) s.branches.push_back(std::move(branch));
}

void Parser::elseBranch(IfStmt& s, const char* second) {
    const Token k = take();
    if (s.hasElse) report(k.pos, second);
    // Nothing may follow the word on its line. In `ELSE x` the extra text is reported and skipped,
    // and the else body is parsed as usual.
    header([] {});
    Body elseBody = body();
    if (!s.hasElse) {
        s.hasElse = true;
        s.elsePos = k.pos;
        s.elseBody = std::move(elseBody);
    }
}

// statement() has already checked both words, hence the two unchecked takes. The result is an
// IfStmt: each CASE is a branch and OTHERWISE is the else part.
StmtPtr Parser::caseStatement() {
    const Token word = peek();
    enter(word.pos, kLevel);
    take();
    take();
    auto s = std::make_unique<IfStmt>(StmtKind::DoCase, word.pos);
    header([] {});
    open_.push_back(BlockKind::Case);
    for (;;) {
        // CASE and OTHERWISE must be tested before closesOpenBlock(), which also answers true for
        // them while this block is open. In the other order the loop would stop at the first CASE.
        if (keywordLine("CASE")) {
            conditionBranch(*s, "CASE after OTHERWISE");
        } else if (keywordLine("OTHERWISE")) {
            elseBranch(*s, "second OTHERWISE");
        } else if (at(TokenKind::End) || atRoutineStart() || closesOpenBlock()) {
            break;
        } else {
            // Only CASE and OTHERWISE lines stand directly inside DO CASE.
            report(peek().pos, "CASE expected");
            // Skipping the line is what moves the loop forward; each misplaced line gets its own
            // error.
            skipLine();
        }
    }
    closeBlock(BlockKind::Case, s->endPos, word.pos, "ENDCASE expected for DO CASE");
    open_.pop_back();
    leave(kLevel);
    return s;
}

StmtPtr Parser::whileStatement() {
    const Token word = peek();
    enter(word.pos, kLevel);
    // `DO WHILE` and plain `WHILE` build the same node. The flag only tells whether there is a
    // second word to take and which message a missing end gets.
    const bool withDo = atWord("DO");
    take();
    if (withDo) take();
    auto s = std::make_unique<WhileStmt>(StmtKind::DoWhile, word.pos);
    header([&] { s->cond = expression(); });
    open_.push_back(BlockKind::While);
    s->body = body();
    closeBlock(BlockKind::While, s->endPos, word.pos,
               withDo ? "ENDDO expected for DO WHILE" : "ENDDO expected for WHILE");
    open_.pop_back();
    leave(kLevel);
    return s;
}

StmtPtr Parser::forStatement() {
    const Token word = peek();
    enter(word.pos, kLevel);
    take();
    StmtPtr result;
    // These two point into the node made below, so both loop forms can share the code that parses
    // the body. They stay valid after the move into result, which hands over the pointer and
    // leaves the node where it is.
    Body* loopBody = nullptr;
    SourcePos* endPos = nullptr;
    if (atWord("EACH") && peek(1).kind == TokenKind::Name) {  // FOR each := 1 is a plain FOR
        auto s = std::make_unique<ForEachStmt>(StmtKind::ForEach, word.pos);
        header([&] {
            take();
            // postfix() reads just the variable and leaves IN for the check that follows.
            s->var = postfix();
            checkTarget(*s->var);
            if (!atWord("IN")) fail(peek().pos, "IN expected");
            take();
            s->collection = expression();
        });
        loopBody = &s->body;
        endPos = &s->endPos;
        result = std::move(s);
    } else {
        auto s = std::make_unique<ForStmt>(StmtKind::For, word.pos);
        header([&] {
            // postfix() instead of expression(), which would read `i := 1` whole as an assignment
            // and leave no `:=` to find here.
            s->var = postfix();
            checkTarget(*s->var);
            if (!at(TokenKind::Assign) && !at(TokenKind::Equal)) fail(peek().pos, "':=' expected");
            take();
            s->start = expression();
            if (!atWord("TO")) fail(peek().pos, "TO expected");
            take();
            s->end = expression();
            // Without STEP the step stays null.
            if (atWord("STEP")) {
                take();
                s->step = expression();
            }
        });
        loopBody = &s->body;
        endPos = &s->endPos;
        result = std::move(s);
    }
    open_.push_back(BlockKind::For);
    *loopBody = body();
    closeBlock(BlockKind::For, *endPos, word.pos, "NEXT expected for FOR");
    open_.pop_back();
    leave(kLevel);
    return result;
}

StmtPtr Parser::sequenceStatement() {
    const Token word = peek();
    enter(word.pos, kLevel);
    take();
    take();
    auto s = std::make_unique<SequenceStmt>(StmtKind::Sequence, word.pos);
    header([] {});
    open_.push_back(BlockKind::Sequence);
    s->body = body();
    // One RECOVER is taken. A second one stops the recover body too, and closeBlock() then reports
    // the missing END SEQUENCE.
    if (keywordLine("RECOVER")) {
        const Token k = take();
        s->hasRecover = true;
        s->recoverPos = k.pos;
        // hasRecover is set before this line is parsed, so the recover part is kept even when its
        // USING clause is bad. Without USING, recoverVar stays empty.
        header([&] {
            if (atWord("USING")) {
                take();
                s->recoverVar = std::string(expectName("variable name").text);
            }
        });
        s->recoverBody = body();
    }
    closeBlock(BlockKind::Sequence, s->endPos, word.pos,
               "END SEQUENCE expected for BEGIN SEQUENCE");
    open_.pop_back();
    leave(kLevel);
    return s;
}

StmtPtr Parser::printStatement() {
    const Token word = take();
    auto s = std::make_unique<PrintStmt>(StmtKind::Print, word.pos);
    s->newline = word.kind == TokenKind::Question;
    if (!atLineEnd()) {
        for (;;) {
            s->values.push_back(expression());
            if (!at(TokenKind::Comma)) break;
            take();
        }
    }
    endLine();
    return s;
}

// Reads a name as literal text, not as a variable: `USE customers` gives the text "customers",
// while `USE (cFile)` evaluates the variable cFile. Other expressions therefore need parentheses.
ExprPtr Parser::workAreaOperand(std::string_view what) {
    // Called for its effect on the lexer, so that `USE [my file]` is read as a text. It has to
    // come before the peek, which would otherwise see an index bracket.
    atOperandBracket();
    const Token t = peek();
    if (t.kind == TokenKind::LParen) {
        take();
        ExprPtr e = expression();
        expect(TokenKind::RParen, "')'");
        return e;
    }
    if (t.kind == TokenKind::Name || t.kind == TokenKind::Text) {
        // A bare name stands for the text of its spelling.
        take();
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::Text;
        e->pos = t.pos;
        e->text = std::string(t.text);
        return e;
    }
    if (t.kind == TokenKind::Newline || t.kind == TokenKind::End)
        fail(t.pos, std::string(what) + " expected");
    unexpected(t);
}

StmtPtr Parser::useStatement() {
    const Token word = take();
    auto s = std::make_unique<UseStmt>(StmtKind::Use, word.pos);
    if (!atLineEnd()) {
        // The first operand is taken before any option is looked for, so `USE new` names a file
        // called "new". USE with nothing after it leaves file null.
        s->file = workAreaOperand("file name");
        // Options may come in any order. Repeating NEW or READONLY changes nothing, but a second
        // ALIAS is an error that drops the whole statement.
        for (;;) {
            if (atWord("ALIAS")) {
                const Token k = take();
                if (s->alias) fail(k.pos, "second ALIAS");
                s->alias = workAreaOperand("alias");
            } else if (atWord("NEW")) {
                take();
                s->isNew = true;
            } else if (atWord("READONLY")) {
                take();
                s->readOnly = true;
            } else if (atWord("EXCLUSIVE") || atWord("SHARED")) {
                take();  // one program opens its tables alone: both mean the same here
            } else {
                break;
            }
        }
    }
    endLine();
    return s;
}

StmtPtr Parser::selectStatement() {
    const Token word = take();
    auto s = std::make_unique<SelectStmt>(StmtKind::Select, word.pos);
    // workAreaOperand() does not accept numbers, so `SELECT 2` is handled here. Only a single
    // number is read: `SELECT 1 + 1` fails at endLine(), while `SELECT (1 + 1)` is accepted.
    if (at(TokenKind::Number)) {
        const Token n = take();
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::Number;
        e->pos = n.pos;
        e->number = n.number;
        s->area = std::move(e);
    } else {
        s->area = workAreaOperand("work area");
    }
    endLine();
    return s;
}

StmtPtr Parser::replaceStatement() {
    const Token word = take();
    auto s = std::make_unique<ReplaceStmt>(StmtKind::Replace, word.pos);
    for (;;) {
        ReplaceStmt::Assignment a;
        // Checked before postfix() so that a missing field gets its own message. An opening
        // parenthesis passes here, but the kind check below still demands a name or an alias
        // field.
        if (!at(TokenKind::Name) && !at(TokenKind::LParen)) {
            if (atLineEnd()) fail(peek().pos, "field name expected");
            unexpected(peek());
        }
        a.field = postfix();
        // postfix() also accepts calls and indexed values, which are not fields; they are refused
        // here at their own position.
        if (a.field->kind != ExprKind::Name && a.field->kind != ExprKind::AliasField)
            fail(a.field->pos, "field name expected");
        if (!atWord("WITH")) fail(peek().pos, "WITH expected");
        take();
        a.value = expression();
        // `REPLACE a WITH 1, b WITH 2` adds two entries in source order. Each is added only once
        // complete, and an error in any of them throws, which discards the whole statement.
        s->assignments.push_back(std::move(a));
        if (!at(TokenKind::Comma)) break;
        take();
    }
    endLine();
    return s;
}

}  // namespace tvx::detail
