// The tokens of Tervix source text, as the lexer hands them to the parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tervix/ast.h"

namespace tvx {

enum class TokenKind : std::uint8_t {
    End,      // end of the source (repeated for every further read)
    Newline,  // the end of a logical line (a statement); never sent for blank lines
    Error,    // a lexical error: message says which; text is the offending source

    Name,    // identifier or keyword; text = spelling
    Number,  // number = value; text = spelling
    Text,    // text = the characters between the delimiters
    Handle,  // \$HANDLE + eight hex digits; number = the handle's value
    True,    // .T.
    False,   // .F.
    Nil,     // NIL
    AndOp,   // .AND.
    OrOp,    // .OR.
    NotOp,   // .NOT.

    LParen,
    RParen,
    LBracket,
    RBracket,
    LBrace,
    RBrace,
    Comma,
    Colon,
    ColonColon,
    Arrow,
    Pipe,
    At,
    Amp,
    Question,
    QuestionQuestion,
    Semicolon,

    Assign,         // :=
    PlusAssign,     // +=
    MinusAssign,    // -=
    StarAssign,     // *=
    SlashAssign,    // /=
    PercentAssign,  // %=
    PowerAssign,    // **= ^=

    Equal,         // =
    EqualEqual,    // ==
    NotEqual,      // != <> #
    Less,          // <
    LessEqual,     // <=
    Greater,       // >
    GreaterEqual,  // >=
    Dollar,        // $

    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    Power,       // ** ^
    PlusPlus,    // ++
    MinusMinus,  // --
    Bang,        // !
};

struct Token {
    TokenKind kind = TokenKind::End;
    SourcePos pos;
    std::size_t offset = 0;    // byte offset of the token's first character in the source
    std::size_t length = 0;    // bytes of source the token covers (delimiters included)
    std::string_view text;     // see TokenKind; a view into the source
    std::string_view message;  // Error: what is wrong ("unterminated text", ...)
    double number = 0;
    bool spaceBefore = false;  // blanks or a comment stand between it and the previous token
};

// A short name of the kind for tests and messages ("Name", "':='", ...).
std::string_view tokenKindName(TokenKind kind);

}  // namespace tvx
