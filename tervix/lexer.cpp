/*
 * Turns source text into tokens on demand, one for each call of next(). That method drops blanks
 * and comments, settles line ends and `;` itself, and passes other input to lexToken, which picks
 * a reader by the first character. make() builds the tokens and updates two flags: whether the
 * last token could end an operand, and whether a statement has begun. Those flags decide how a
 * later `[`, `*` or line end is read, so tokens depend on the ones before them. Bad input comes
 * back as an Error token with a message, and scanning can go on after it.
 */
#include "tervix/lexer.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tvx {

namespace {

// These tests compare plain ASCII ranges, so the result does not depend on the locale, and bytes
// of non-ASCII characters are neither letters nor digits.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isLetter(c) || isDigit(c); }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Expects a character that isHexDigit accepts; anything else falls through to the last line and
// gives a meaningless number.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Only `text` is folded to upper case, so `upperWord` must already be in capitals or it can never
// match.
bool equalsUpper(std::string_view text, std::string_view upperWord) {
    if (text.size() != upperWord.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (upper(text[i]) != upperWord[i]) return false;
    return true;
}

// Tells whether a value may end with this token. After such a token a `[` is an index bracket, as
// in `a[1]` or `f(x)[1]`; after other tokens it opens a text.
bool endsOperand(TokenKind kind) {
    switch (kind) {
        case TokenKind::Name:
        case TokenKind::Number:
        case TokenKind::Text:
        case TokenKind::Handle:
        case TokenKind::True:
        case TokenKind::False:
        case TokenKind::Nil:
        case TokenKind::RParen:
        case TokenKind::RBracket:
        case TokenKind::RBrace:
            return true;
        default:
            return false;
    }
}

// Digits beyond these change no double (the integer part overflows, or the rest lies below
// the last digit a double can tell apart), and cutting them keeps reading a long number
// linear.
constexpr std::size_t kMaxIntegerDigits = 310;
constexpr std::size_t kMaxNumberChars = 800;

// Expects the digits and optional single point that lexNumber collects, with no sign or exponent.
double numberValue(std::string_view spelling) {
    std::size_t firstDigit = 0;
    while (firstDigit < spelling.size() && spelling[firstDigit] == '0') ++firstDigit;
    // Without a point the whole spelling is the integer part. Leading zeros do not count towards
    // its length: for "007.25" firstDigit is 2 and point is 3, which makes one integer digit.
    std::size_t point = spelling.find('.');
    if (point == std::string_view::npos) point = spelling.size();
    if (point > firstDigit && point - firstDigit > kMaxIntegerDigits)
        return std::numeric_limits<double>::infinity();
    if (spelling.size() > kMaxNumberChars) spelling = spelling.substr(0, kMaxNumberChars);
    double value = 0;
    const auto [end, ec] =
        std::from_chars(spelling.data(), spelling.data() + spelling.size(), value);
    if (ec != std::errc() || end != spelling.data() + spelling.size()) {
        // A leading "." is plain decimal notation too; read it as "0.".
        if (!spelling.empty() && spelling.front() == '.') {
            std::string withZero = "0";
            withZero.append(spelling);
            const auto r =
                std::from_chars(withZero.data(), withZero.data() + withZero.size(), value);
            if (r.ec == std::errc()) return value;
        }
        return 0;
    }
    return value;
}

}  // namespace

// Gives the spelling of fixed tokens and a plain name for the others. Kinds with several spellings
// show just one: `#` and `<>` appear as "!=", and `^` as "**". The switch has no default, so a
// compiler that checks enum switches can report a kind added without a name here.
std::string_view tokenKindName(TokenKind kind) {
    switch (kind) {
        case TokenKind::End:
            return "End";
        case TokenKind::Newline:
            return "Newline";
        case TokenKind::Error:
            return "Error";
        case TokenKind::Name:
            return "Name";
        case TokenKind::Number:
            return "Number";
        case TokenKind::Text:
            return "Text";
        case TokenKind::Handle:
            return "Handle";
        case TokenKind::True:
            return ".T.";
        case TokenKind::False:
            return ".F.";
        case TokenKind::Nil:
            return "NIL";
        case TokenKind::AndOp:
            return ".AND.";
        case TokenKind::OrOp:
            return ".OR.";
        case TokenKind::NotOp:
            return ".NOT.";
        case TokenKind::LParen:
            return "(";
        case TokenKind::RParen:
            return ")";
        case TokenKind::LBracket:
            return "[";
        case TokenKind::RBracket:
            return "]";
        case TokenKind::LBrace:
            return "{";
        case TokenKind::RBrace:
            return "}";
        case TokenKind::Comma:
            return ",";
        case TokenKind::Colon:
            return ":";
        case TokenKind::ColonColon:
            return "::";
        case TokenKind::Arrow:
            return "->";
        case TokenKind::Pipe:
            return "|";
        case TokenKind::At:
            return "@";
        case TokenKind::Amp:
            return "&";
        case TokenKind::Question:
            return "?";
        case TokenKind::QuestionQuestion:
            return "??";
        case TokenKind::Semicolon:
            return ";";
        case TokenKind::Assign:
            return ":=";
        case TokenKind::PlusAssign:
            return "+=";
        case TokenKind::MinusAssign:
            return "-=";
        case TokenKind::StarAssign:
            return "*=";
        case TokenKind::SlashAssign:
            return "/=";
        case TokenKind::PercentAssign:
            return "%=";
        case TokenKind::PowerAssign:
            return "**=";
        case TokenKind::Equal:
            return "=";
        case TokenKind::EqualEqual:
            return "==";
        case TokenKind::NotEqual:
            return "!=";
        case TokenKind::Less:
            return "<";
        case TokenKind::LessEqual:
            return "<=";
        case TokenKind::Greater:
            return ">";
        case TokenKind::GreaterEqual:
            return ">=";
        case TokenKind::Dollar:
            return "$";
        case TokenKind::Plus:
            return "+";
        case TokenKind::Minus:
            return "-";
        case TokenKind::Star:
            return "*";
        case TokenKind::Slash:
            return "/";
        case TokenKind::Percent:
            return "%";
        case TokenKind::Power:
            return "**";
        case TokenKind::PlusPlus:
            return "++";
        case TokenKind::MinusMinus:
            return "--";
        case TokenKind::Bang:
            return "!";
    }
    return "?";
}

// With commentLines the source opens at the start of a statement, so a `*` there begins a comment
// line and leading blank lines vanish. Without it the source counts as being inside a statement
// already: even an empty one yields a Newline before End.
Lexer::Lexer(std::string_view source, bool commentLines)
    : src_(source), statementStart_(commentLines), commentLines_(commentLines) {
    // A UTF-8 byte-order mark that some editors write first is no part of the program; columns
    // on the first line count from after it, as the editor shows them.
    if (src_.starts_with("\xEF\xBB\xBF")) i_ = lineStart_ = 3;
}

// Columns start at 1 and count bytes, so a tab is one column and a two-byte UTF-8 character is
// two. Very long lines stay at the largest 32-bit value instead of wrapping round.
SourcePos Lexer::here() const {
    const std::size_t column = i_ - lineStart_ + 1;
    constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
    return SourcePos{line_, static_cast<std::uint32_t>(column < kMax ? column : kMax)};
}

// Call it once i_ has moved past the line end, because the new line is taken to start at i_.
// Called earlier, it would shift each column on that line by one.
void Lexer::newLine() {
    if (line_ < std::numeric_limits<std::uint32_t>::max()) ++line_;
    lineStart_ = i_;
}

// Stops at the first character that belongs to a token, or at a line end outside a block comment,
// which next() must judge. Answers false just for an unterminated block comment, and only then is
// errorToken filled in. statementStart_ is left alone on the normal path, so an indented `*` still
// opens a comment line.
bool Lexer::skipBlanksAndComments(Token& errorToken) {
    while (!atEnd()) {
        const char c = src_[i_];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i_;
        } else if ((c == '/' && peekChar(1) == '/') || (c == '&' && peekChar(1) == '&') ||
                   (c == '*' && statementStart_ && commentLines_)) {
            // A comment to the end of the line; the line end itself still counts.
            const std::size_t nl = src_.find('\n', i_);
            i_ = nl == std::string_view::npos ? src_.size() : nl;
        } else if (c == '/' && peekChar(1) == '*') {
            const std::size_t start = i_;
            const SourcePos pos = here();
            i_ += 2;
            for (;;) {
                if (atEnd()) {
                    errorToken = error(start, pos, "unterminated comment", true);
                    return false;
                }
                if (src_[i_] == '*' && peekChar(1) == '/') {
                    i_ += 2;
                    break;
                }
                // A line end inside a block comment does not end the statement.
                if (src_[i_++] == '\n') newLine();
            }
        } else {
            break;
        }
    }
    return true;
}

// i_ must already stand just past the token, since the length is measured from start to i_. It
// also marks the statement as begun, so code that emits a Newline has to set statementStart_ again
// after this call, not before.
Token Lexer::make(TokenKind kind, std::size_t start, SourcePos pos, bool space) {
    Token t;
    t.kind = kind;
    t.pos = pos;
    t.offset = start;
    t.length = i_ - start;
    t.text = src_.substr(start, t.length);
    t.spaceBefore = space;
    afterOperand_ = endsOperand(kind);
    statementStart_ = false;
    return t;
}

// Going through make() means an Error token counts as part of a statement and not as an operand: a
// `[` right after it opens a text.
Token Lexer::error(std::size_t start, SourcePos pos, std::string_view message, bool space) {
    Token t = make(TokenKind::Error, start, pos, space);
    t.message = message;
    return t;
}

// Loops until there is a token to return, since blank lines and continued lines produce none.
// `space` lives outside the loop, so a token after a dropped line end still reports space before
// it.
Token Lexer::next() {
    bool space = false;
    for (;;) {
        const std::size_t before = i_;
        Token err;
        if (!skipBlanksAndComments(err)) return err;
        if (i_ != before) space = true;
        if (atEnd()) {
            if (!statementStart_) {
                // The last line has no line end: end its statement all the same.
                Token t = make(TokenKind::Newline, i_, here(), space);
                // Marking the statement as finished is what lets the next call reach End;
                // otherwise each call would return another Newline.
                statementStart_ = true;
                afterOperand_ = false;
                return t;
            }
            // End is built without make(), so the flags stay as they are and further calls keep
            // answering End.
            Token t;
            t.kind = TokenKind::End;
            t.pos = here();
            t.offset = i_;
            return t;
        }
        const char c = src_[i_];
        if (c == '\n') {
            if (statementStart_) {  // a blank or comment-only line
                ++i_;
                newLine();
                space = true;
                continue;
            }
            const std::size_t start = i_;
            // The position is taken before newLine(), so the Newline token belongs to the line it
            // closes and not to the one after.
            const SourcePos pos = here();
            ++i_;
            Token t = make(TokenKind::Newline, start, pos, space);
            newLine();
            statementStart_ = true;
            afterOperand_ = false;
            return t;
        }
        if (c == ';') {
            const std::size_t start = i_;
            const SourcePos pos = here();
            // A `;` with nothing but blanks or comments after it on its line joins the next line
            // to the statement; any other `;` is a Semicolon token. The flag is kept so that a
            // lone `;` on a blank line does not count as the start of a statement.
            const bool wasStart = statementStart_;
            ++i_;
            // Only blanks and comments may follow a continuing `;`.
            statementStart_ = false;
            if (!skipBlanksAndComments(err)) return err;
            if (atEnd() || src_[i_] == '\n') {
                if (!atEnd()) {
                    ++i_;
                    newLine();
                }
                // No token was made, so afterOperand_ also keeps its value: in `a ;` followed by a
                // line with `[1]`, the bracket is still an index.
                statementStart_ = wasStart;
                space = true;
                continue;
            }
            // The look ahead has moved i_ past any blanks after the `;`, and make() measures up to
            // i_. For `a;  b` it would give a length of 3, so length and text are cut back to the
            // one character.
            Token t = make(TokenKind::Semicolon, start, pos, space);
            t.length = 1;
            t.text = src_.substr(start, 1);
            return t;
        }
        return lexToken(space);
    }
}

// For a caller that received an LBracket but needs a bracketed text at that place. It moves the
// lexer back to the bracket and reads up to `]` on the same line. Tokens already taken after the
// bracket are then out of date, as scanning resumes behind the text.
Token Lexer::rescanAsText(const Token& bracket) {
    i_ = bracket.offset;
    line_ = bracket.pos.line;
    // Columns start at 1, hence the subtraction: a bracket at offset 25 in column 6 puts the start
    // of its line at offset 20.
    lineStart_ = bracket.offset - (bracket.pos.column - 1);
    statementStart_ = false;
    const std::size_t start = i_;
    ++i_;
    return lexText(start, bracket.pos, ']', bracket.spaceBefore);
}

// Expects i_ just past the opening delimiter and `start` on it. There are no escapes: the first
// closing character ends the text, and a text cannot span lines.
Token Lexer::lexText(std::size_t start, SourcePos pos, char close, bool space) {
    std::size_t j = i_;
    while (j < src_.size() && src_[j] != close && src_[j] != '\n') ++j;
    if (j >= src_.size() || src_[j] != close) {
        i_ = j;  // the line end stays, so the statement still ends there
        return error(start, pos, "unterminated text", space);
    }
    const std::size_t inner = i_;
    i_ = j + 1;
    Token t = make(TokenKind::Text, start, pos, space);
    // The text loses its delimiters while offset and length keep them: `"ab"` has length 4 but a
    // text of two characters.
    t.text = src_.substr(inner, j - inner);
    return t;
}

// A point belongs to the number only when a digit follows, so `1.AND.` reads as 1 and then .AND.,
// and `1.5.2` as 1.5 and .2. There is no exponent form: `1e5` is the number 1 followed by the name
// e5. For `.5` the first loop takes nothing.
Token Lexer::lexNumber(std::size_t start, SourcePos pos, bool space) {
    while (isDigit(peekChar())) ++i_;
    if (peekChar() == '.' && isDigit(peekChar(1))) {
        ++i_;
        while (isDigit(peekChar())) ++i_;
    }
    Token t = make(TokenKind::Number, start, pos, space);
    t.number = numberValue(t.text);
    return t;
}

Token Lexer::lexDotWord(std::size_t start, SourcePos pos, bool space) {
    std::size_t j = i_ + 1;
    while (j < src_.size() && isLetter(src_[j]) && j - i_ <= 4) ++j;
    if (j < src_.size() && src_[j] == '.') {
        const std::string_view word = src_.substr(i_ + 1, j - i_ - 1);
        TokenKind kind = TokenKind::Error;
        if (equalsUpper(word, "T"))
            kind = TokenKind::True;
        else if (equalsUpper(word, "F"))
            kind = TokenKind::False;
        else if (equalsUpper(word, "AND"))
            kind = TokenKind::AndOp;
        else if (equalsUpper(word, "OR"))
            kind = TokenKind::OrOp;
        else if (equalsUpper(word, "NOT"))
            kind = TokenKind::NotOp;
        if (kind != TokenKind::Error) {
            i_ = j + 1;
            return make(kind, start, pos, space);
        }
    }
    // Only the dot is consumed, so `.and` without its closing dot gives an error and then the name
    // `and`.
    ++i_;
    return error(start, pos, "unexpected '.'", space);
}

// Accepts `\$HANDLE` in either case followed by exactly eight hexadecimal digits. The number is
// built digit by digit: `\$HANDLE0000001F` gives 1 * 16 + 15 = 31. Eight digits make at most 32
// bits, which a double holds exactly.
Token Lexer::lexHandle(std::size_t start, SourcePos pos, bool space) {
    constexpr std::string_view kPrefix = "\\$HANDLE";
    std::size_t j = i_;
    std::size_t matched = 0;
    while (matched < kPrefix.size() && j < src_.size() && upper(src_[j]) == kPrefix[matched]) {
        ++j;
        ++matched;
    }
    std::size_t digits = 0;
    double value = 0;
    if (matched == kPrefix.size()) {
        // Reads up to nine digits so that a ninth is noticed and makes the reference bad, instead
        // of being left behind as a separate number.
        while (j < src_.size() && isHexDigit(src_[j]) && digits < 9) {
            value = value * 16 + hexValue(src_[j]);
            ++j;
            ++digits;
        }
    }
    const bool good =
        matched == kPrefix.size() && digits == 8 && !(j < src_.size() && isNameChar(src_[j]));
    // What was matched goes into the token even when it is bad, and at least one character is
    // consumed, so scanning always moves on.
    i_ = j > i_ ? j : i_ + 1;
    if (!good) return error(start, pos, "bad handle reference", space);
    Token t = make(TokenKind::Handle, start, pos, space);
    t.number = value;
    return t;
}

// next() calls this with i_ on a character that is not a blank, a line end, a `;` or the start of
// a comment. The number test comes before the dot word test, so `.5` is a number while `.T.` goes
// to lexDotWord.
Token Lexer::lexToken(bool space) {
    const std::size_t start = i_;
    const SourcePos pos = here();
    const char c = src_[i_];
    if (isDigit(c) || (c == '.' && isDigit(peekChar(1)))) return lexNumber(start, pos, space);
    if (isLetter(c)) {
        while (isNameChar(peekChar())) ++i_;
        // The whole word is read before the comparison, so `nil` in any case is Nil but `nile`
        // stays a name.
        const std::string_view word = src_.substr(start, i_ - start);
        return make(equalsUpper(word, "NIL") ? TokenKind::Nil : TokenKind::Name, start, pos, space);
    }
    if (c == '.') return lexDotWord(start, pos, space);
    if (c == '"' || c == '\'') {
        ++i_;
        return lexText(start, pos, c, space);
    }
    if (c == '[') {
        ++i_;
        // The previous token decides: in `a[1]` the bracket follows a name and is an index, in `x
        // := [abc]` it follows an operator and opens a text. A caller that knows better can use
        // rescanAsText.
        if (afterOperand_) return make(TokenKind::LBracket, start, pos, space);
        return lexText(start, pos, ']', space);
    }
    if (c == '\\') return lexHandle(start, pos, space);

    const char n = peekChar(1);
    // Error stands for "no operator found" until a case replaces it, and len is the number of
    // characters the operator takes.
    TokenKind kind = TokenKind::Error;
    std::size_t len = 1;
    switch (c) {
        case '(':
            kind = TokenKind::LParen;
            break;
        case ')':
            kind = TokenKind::RParen;
            break;
        case ']':
            kind = TokenKind::RBracket;
            break;
        case '{':
            kind = TokenKind::LBrace;
            break;
        case '}':
            kind = TokenKind::RBrace;
            break;
        case ',':
            kind = TokenKind::Comma;
            break;
        case '|':
            kind = TokenKind::Pipe;
            break;
        case '@':
            kind = TokenKind::At;
            break;
        // Always a single `&` here, because `&&` has been skipped as a comment.
        case '&':
            kind = TokenKind::Amp;
            break;
        case '$':
            kind = TokenKind::Dollar;
            break;
        case '#':
            kind = TokenKind::NotEqual;
            break;
        case '?':
            kind = n == '?' ? TokenKind::QuestionQuestion : TokenKind::Question;
            len = n == '?' ? 2 : 1;
            break;
        case ':':
            if (n == ':')
                kind = TokenKind::ColonColon, len = 2;
            else if (n == '=')
                kind = TokenKind::Assign, len = 2;
            else
                kind = TokenKind::Colon;
            break;
        case '+':
            if (n == '+')
                kind = TokenKind::PlusPlus, len = 2;
            else if (n == '=')
                kind = TokenKind::PlusAssign, len = 2;
            else
                kind = TokenKind::Plus;
            break;
        case '-':
            if (n == '-')
                kind = TokenKind::MinusMinus, len = 2;
            else if (n == '=')
                kind = TokenKind::MinusAssign, len = 2;
            else if (n == '>')
                kind = TokenKind::Arrow, len = 2;
            else
                kind = TokenKind::Minus;
            break;
        case '*':
            // Longer operators are tried first; otherwise `**=` would split into `**` and `=`.
            if (n == '*' && peekChar(2) == '=')
                kind = TokenKind::PowerAssign, len = 3;
            else if (n == '*')
                kind = TokenKind::Power, len = 2;
            else if (n == '=')
                kind = TokenKind::StarAssign, len = 2;
            else
                kind = TokenKind::Star;
            break;
        case '/':
            if (n == '=')
                kind = TokenKind::SlashAssign, len = 2;
            else
                kind = TokenKind::Slash;
            break;
        case '%':
            if (n == '=')
                kind = TokenKind::PercentAssign, len = 2;
            else
                kind = TokenKind::Percent;
            break;
        // `^` and `^=` share their kinds with `**` and `**=`, so they differ only in the token's
        // text and length.
        case '^':
            if (n == '=')
                kind = TokenKind::PowerAssign, len = 2;
            else
                kind = TokenKind::Power;
            break;
        case '=':
            if (n == '=')
                kind = TokenKind::EqualEqual, len = 2;
            else
                kind = TokenKind::Equal;
            break;
        case '!':
            if (n == '=')
                kind = TokenKind::NotEqual, len = 2;
            else
                kind = TokenKind::Bang;
            break;
        case '<':
            if (n == '=')
                kind = TokenKind::LessEqual, len = 2;
            else if (n == '>')
                kind = TokenKind::NotEqual, len = 2;
            else
                kind = TokenKind::Less;
            break;
        case '>':
            if (n == '=')
                kind = TokenKind::GreaterEqual, len = 2;
            else
                kind = TokenKind::Greater;
            break;
        default:
            break;
    }
    i_ += len;
    // An unknown character takes one byte, so a two-byte UTF-8 letter outside a text or comment
    // gives two errors in a row.
    if (kind == TokenKind::Error) return error(start, pos, "unexpected character", space);
    return make(kind, start, pos, space);
}

}  // namespace tvx
