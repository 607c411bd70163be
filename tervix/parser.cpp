// The parser's entry points, its token stream and its diagnostics.
#include <algorithm>
#include <new>

#include "tervix/parser_impl.h"

namespace tvx {

namespace detail {

namespace {

// Feeds the grammar methods with tokens and turns their failures into diagnostics. Tokens are
// lexed on demand into ahead_, with head_ marking the next unread one, so peek can look further on
// and atOperandBracket can drop what it read and lex it differently. Errors pass through report,
// which stores them and throws StopParsing at the limit; fail adds a SyntaxError to leave the
// current construct. The two entry points at the end build a parser, run it, absorb these
// exceptions and hand over the collected errors.
char upperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Names in messages are cut to this many bytes, so a huge identifier gives a short message.
constexpr std::size_t kMaxQuoted = 40;

}  // namespace

// upperWord must already be in upper case, since just text is folded, and just for ASCII letters.
// The length test comes first and keeps upperWord[i] in range.
bool equalsWord(std::string_view text, std::string_view upperWord) {
    if (text.size() != upperWord.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (upperChar(text[i]) != upperWord[i]) return false;
    return true;
}

Parser::Parser(std::string_view path, std::string_view source, bool program,
               ExpressionOrigin origin, std::size_t maxErrors)
    : path_(path),
      lexer_(source, program),
      program_(program),
      origin_(origin),
      maxErrors_(maxErrors) {}

// The reference points into ahead_. Copy the token if it is needed after a take or a further peek.
const Token& Parser::peek(std::size_t ahead) {
    while (ahead_.size() <= head_ + ahead) ahead_.push_back(lexer_.next());
    return ahead_[head_ + ahead];
}

Token Parser::take() {
    Token t = peek();
    // Once the last buffered token is taken the buffer starts afresh, so ahead_ does not grow with
    // the length of the source.
    if (++head_ == ahead_.size()) {
        ahead_.clear();
        head_ = 0;
    }
    return t;
}

bool Parser::atWord(std::string_view upperWord, std::size_t ahead) {
    const Token& t = peek(ahead);
    return t.kind == TokenKind::Name && equalsWord(t.text, upperWord);
}

bool Parser::atOperandBracket() {
    if (!at(TokenKind::LBracket)) return false;
    // This must be a copy, because the resize below destroys the buffered token. Tokens after the
    // bracket go too: they were lexed as if it opened an index, and the lexer now continues behind
    // the text.
    const Token bracket = peek();
    ahead_.resize(head_);
    ahead_.push_back(lexer_.rescanAsText(bracket));
    return true;
}

void Parser::skipLine() {
    while (!at(TokenKind::End)) {
        if (take().kind == TokenKind::Newline) return;
    }
}

// An End token is accepted but left in place, so a last line without a line break is complete and
// callers still see the end.
void Parser::endLine() {
    if (at(TokenKind::Newline)) {
        take();
        return;
    }
    if (!at(TokenKind::End)) unexpected(peek());
}

Token Parser::expect(TokenKind kind, std::string_view what) {
    if (at(kind)) return take();
    // A lexical error keeps its own message here, so an unterminated text is not reported as a
    // missing token. Both calls throw, which is why no return follows.
    if (at(TokenKind::Error)) unexpected(peek());
    fail(peek().pos, std::string(what) + " expected");
}

Token Parser::expectName(std::string_view what) { return expect(TokenKind::Name, what); }

void Parser::report(SourcePos pos, std::string message) {
    errors_.push_back(Diagnostic{path_, pos, std::move(message)});
    // The diagnostic is stored before the limit is tested, so the one that reaches the limit is
    // kept. With a limit of 1 the first error ends parsing.
    if (errors_.size() >= maxErrors_) throw StopParsing{};
}

void Parser::fail(SourcePos pos, std::string message) {
    report(pos, std::move(message));
    throw SyntaxError{};
}

std::string Parser::describe(const Token& t) {
    switch (t.kind) {
        case TokenKind::Newline:
            return "end of line";
        case TokenKind::End:
            return program_ ? "end of file" : "end of text";
        case TokenKind::Text:
            return "text";
        case TokenKind::Handle:
            return "handle reference";
        default:
            break;
    }
    std::string quoted = "'";
    quoted.append(t.text.substr(0, kMaxQuoted));
    if (t.text.size() > kMaxQuoted) quoted += "...";
    return quoted + "'";
}

void Parser::unexpected(const Token& t) {
    if (t.kind != TokenKind::Error) fail(t.pos, "unexpected " + describe(t));
    std::string message(t.message);
    // This compares with the lexer's exact wording; if that changes, the offending character is no
    // longer shown.
    if (message == "unexpected character" && !t.text.empty()) {
        const auto c = static_cast<unsigned char>(t.text.front());
        if (c > ' ' && c < 0x7f) {
            message += " '";
            message += static_cast<char>(c);
            message += "'";
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            // For byte 0xe9 the two digits are kHex[14] and kHex[9], giving "(byte 0xe9)". The
            // unsigned cast above keeps both indexes within 0 to 15.
            message += " (byte 0x";
            message += kHex[c >> 4];
            message += kHex[c & 15];
            message += ")";
        }
    }
    fail(t.pos, std::move(message));
}

// The caller gives the same units back through leave. The test precedes the addition, so a refused
// entry leaves depth_ as it was.
void Parser::enter(SourcePos pos, int units) {
    if (depth_ + units > kMaxUnits) fail(pos, "nesting too deep");
    depth_ += units;
}

}  // namespace detail

std::string formatDiagnostic(const Diagnostic& d) {
    std::string out;
    if (!d.file.empty()) out = d.file + ":";
    out +=
        std::to_string(d.pos.line) + ":" + std::to_string(d.pos.column) + ": error: " + d.message;
    return out;
}

ParseResult parseSource(std::string_view path, std::string_view source, std::size_t maxErrors) {
    ParseResult result;
    result.file = std::make_unique<SourceFile>();
    result.file->path = std::string(path);
    detail::Parser parser(path, source, true, ExpressionOrigin::Macro, maxErrors);
    try {
        parser.file(*result.file);
    } catch (const detail::StopParsing&) {
    } catch (const detail::SyntaxError&) {
    } catch (const std::bad_alloc&) {
        parser.errors_.push_back(Diagnostic{std::string(path), {}, "out of memory"});
    }
    result.errors = std::move(parser.errors_);
    // A missing ENDIF is found after the lines inside its block: list errors by position.
    std::stable_sort(
        result.errors.begin(), result.errors.end(), [](const Diagnostic& a, const Diagnostic& b) {
            return a.pos.line != b.pos.line ? a.pos.line < b.pos.line : a.pos.column < b.pos.column;
        });
    return result;
}

ExpressionParse parseExpression(std::string_view text, ExpressionOrigin origin) {
    ExpressionParse result;
    detail::Parser parser("", text, false, origin, 1);
    try {
        result.expr = parser.expression();
        while (parser.at(TokenKind::Newline)) parser.take();
        // Trailing line ends are skipped, but other tokens are an error: `a b` fails at `b`.
        if (!parser.at(TokenKind::End)) parser.unexpected(parser.peek());
    } catch (const detail::StopParsing&) {
    } catch (const detail::SyntaxError&) {
    } catch (const std::bad_alloc&) {
        parser.errors_.push_back(Diagnostic{"", {}, "out of memory"});
    }
    result.errors = std::move(parser.errors_);
    // The expression may already be set when a later token is refused, so it is dropped to keep
    // expr null whenever there are errors.
    if (!result.errors.empty()) result.expr.reset();
    return result;
}

}  // namespace tvx
