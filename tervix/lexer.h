// The lexer: Tervix source text to tokens, one at a time, as the parser asks for them.
//
// It joins lines continued by a final `;`, drops comments (`//`, `&&`, `/* */` and a statement
// line starting with `*`) and blank lines, and ends every logical line with a Newline token.
// A `[` is lexed as an index bracket after an operand and as the start of a text elsewhere; the
// parser, which knows better after keywords (`RETURN [x]`), asks for a text again through
// rescanAsText. Lexical errors come back as Error tokens; the lexer itself never fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tervix/token.h"

namespace tvx {

class Lexer {
public:
    // commentLines: a `*` first on a statement line is a comment (source files); an
    // expression text starts as inside a statement, where `*` multiplies.
    explicit Lexer(std::string_view source, bool commentLines = true);

    Token next();
    // Lexes again from the `[` token `bracket` (the last or an earlier token of this lexer),
    // this time as a `[...]` text. Tokens after `bracket` must be read again.
    Token rescanAsText(const Token& bracket);

    std::string_view source() const { return src_; }

private:
    bool atEnd() const { return i_ >= src_.size(); }
    char peekChar(std::size_t ahead = 0) const {
        return i_ + ahead < src_.size() ? src_[i_ + ahead] : '\0';
    }
    SourcePos here() const;
    void newLine();  // i_ is just past a '\n'
    // Skips blanks and comments on this line (and block comments across lines); answers an
    // Error token in `error` for an unterminated block comment.
    bool skipBlanksAndComments(Token& error);
    Token make(TokenKind kind, std::size_t start, SourcePos pos, bool space);
    Token lexToken(bool space);
    Token lexText(std::size_t start, SourcePos pos, char close, bool space);
    Token lexNumber(std::size_t start, SourcePos pos, bool space);
    Token lexDotWord(std::size_t start, SourcePos pos, bool space);
    Token lexHandle(std::size_t start, SourcePos pos, bool space);
    Token error(std::size_t start, SourcePos pos, std::string_view message, bool space);

    std::string_view src_;
    std::size_t i_ = 0;
    std::uint32_t line_ = 1;
    std::size_t lineStart_ = 0;   // offset of the current line's first byte
    bool statementStart_ = true;  // no token yet on this logical line
    bool afterOperand_ = false;   // the last token ends an operand (a `[` then indexes)
    bool commentLines_ = true;
};

}  // namespace tvx
