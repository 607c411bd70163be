// The parser's internals, shared by its source files (parser_expr.cpp for expressions,
// parser_stmt.cpp for statements, parser_file.cpp for routines, classes and files).
//
// Errors: a syntax error records its diagnostic and throws SyntaxError, which the statement
// loop catches; it then skips the rest of the line and goes on. When maxErrors diagnostics
// are recorded, StopParsing ends the whole parse. Neither leaves the parser.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tervix/lexer.h"
#include "tervix/parser.h"

namespace tvx::detail {

struct SyntaxError {};
struct StopParsing {};

// Nesting is counted in units: each level of recursion (a parenthesis, an operand of a
// higher operator, a block, a statement inside IF/DO/FOR/...) costs kLevel, and each link of
// a left-to-right chain (`a + b + c`, `a[1][2]`, `x:a:b`) costs one. The bound therefore limits
// both the parser's recursion and the height of every tree it builds, so neither the parser
// nor a compiler walking the tree recursively can exhaust the stack.
inline constexpr int kLevel = 4;
inline constexpr int kMaxUnits = 256 * kLevel;

bool equalsWord(std::string_view text, std::string_view upperWord);

// The blocks of statements that may be open while a body is parsed.
enum class BlockKind { If, While, For, Case, Sequence };

class Parser {
public:
    Parser(std::string_view path, std::string_view source, bool program, ExpressionOrigin origin,
           std::size_t maxErrors);

    // --- tokens
    const Token& peek(std::size_t ahead = 0);
    Token take();
    bool at(TokenKind kind) { return peek().kind == kind; }
    bool atWord(std::string_view upperWord, std::size_t ahead = 0);
    bool atLineEnd() { return at(TokenKind::Newline) || at(TokenKind::End); }
    bool atOperandBracket();  // a `[` where an operand starts: lex it as a text
    void skipLine();
    void endLine();  // expects the end of the statement
    Token expect(TokenKind kind, std::string_view what);
    Token expectName(std::string_view what);

    // --- diagnostics
    void report(SourcePos pos, std::string message);
    [[noreturn]] void fail(SourcePos pos, std::string message);
    [[noreturn]] void unexpected(const Token& t);
    std::string describe(const Token& t);

    // --- nesting
    void enter(SourcePos pos, int units);
    void leave(int units) { depth_ -= units; }

    // --- expressions (parser_expr.cpp)
    ExprPtr expression();  // an assignment or any lower expression
    ExprPtr binary(int minPrecedence);
    ExprPtr unary();
    ExprPtr postfix();
    ExprPtr primary(bool& parenthesized);
    void arguments(std::vector<ExprPtr>& args, TokenKind close, bool byRef);
    ExprPtr block(const Token& open);
    static bool isTarget(const Expr& e);
    void checkTarget(const Expr& e);

    // --- statements (parser_stmt.cpp)
    Body body();
    StmtPtr statement();
    StmtPtr statementOrSkip();
    bool keywordLine(std::string_view upperWord);  // the line starts with this statement word
    bool closesOpenBlock();  // the line starts with a word that ends or divides an open block
    bool closes(BlockKind kind);
    bool atRoutineStart();
    StmtPtr declaration(StmtKind kind);
    StmtPtr ifStatement();
    StmtPtr caseStatement();
    // ELSEIF / CASE and ELSE / OTHERWISE lines of an IF or DO CASE: the keyword is next. A
    // branch after the else part is reported with `misplaced` and dropped; a second else part
    // likewise with `second`.
    void conditionBranch(IfStmt& s, const char* misplaced);
    void elseBranch(IfStmt& s, const char* second);
    StmtPtr whileStatement();
    StmtPtr forStatement();
    StmtPtr sequenceStatement();
    StmtPtr printStatement();
    StmtPtr useStatement();
    StmtPtr selectStatement();
    StmtPtr replaceStatement();
    StmtPtr simpleStatement(StmtKind kind, std::size_t words);
    ExprPtr workAreaOperand(std::string_view what);
    void closeBlock(BlockKind kind, SourcePos& endPos, SourcePos openPos, std::string_view message);
    template <typename F>
    void header(F&& parseLine);  // parses a block's opening line; an error skips only that line

    // --- routines, classes and the file (parser_file.cpp)
    void file(SourceFile& out);
    void routine(SourceFile& out);
    void classDeclaration(SourceFile& out);
    void parameters(std::vector<std::string>& params);

    // --- state
    std::string path_;
    Lexer lexer_;
    bool program_;
    ExpressionOrigin origin_;
    std::size_t maxErrors_;
    std::vector<Diagnostic> errors_;
    std::vector<Token> ahead_;  // lookahead; ahead_[head_] is the next token
    std::size_t head_ = 0;
    int depth_ = 0;
    std::vector<BlockKind> open_;  // blocks open in the current routine
    bool sawStatement_ = false;    // the routine has an executable statement already
};

template <typename F>
void Parser::header(F&& parseLine) {
    const int saved = depth_;
    try {
        parseLine();
        endLine();
    } catch (const SyntaxError&) {
        depth_ = saved;
        skipLine();
    }
}

}  // namespace tvx::detail
