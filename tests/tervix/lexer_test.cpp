// The lexer: the tokens of tricky lines.
#include "tervix/lexer.h"

#include <gtest/gtest.h>

#include <string>

namespace tvx {
namespace {

// Tokens as "kind:text" (Text shows its contents, Error its message), Newline as "NL";
// each at line:column when `positions` is set.
std::string tokens(std::string_view source, bool positions = false, bool commentLines = true) {
    Lexer lexer(source, commentLines);
    std::string out;
    for (int guard = 0; guard < 1000; ++guard) {
        const Token t = lexer.next();
        if (t.kind == TokenKind::End) break;
        std::string item;
        switch (t.kind) {
            case TokenKind::Newline:
                item = "NL";
                break;
            case TokenKind::Name:
                item = "Name:" + std::string(t.text);
                break;
            case TokenKind::Number:
                item = "Num:" + std::to_string(t.number).substr(0, 6);
                break;
            case TokenKind::Text:
                item = "Text:" + std::string(t.text);
                break;
            case TokenKind::Handle:
                item = "Handle:" + std::to_string(int(t.number));
                break;
            case TokenKind::Error:
                item = "Error:" + std::string(t.message);
                break;
            default:
                item = std::string(tokenKindName(t.kind));
                break;
        }
        if (positions)
            item += "@" + std::to_string(t.pos.line) + ":" + std::to_string(t.pos.column);
        out += (out.empty() ? "" : " ") + item;
    }
    return out;
}

TEST(Lexer, TokensOfTrickyLines) {
    struct Case {
        const char* source;
        const char* expected;
    } const cases[] = {
        // `[` opens a text where an operand starts and indexes after one
        {"? [a b]", "? Text:a b NL"},
        {"x := a[1] + [b]", "Name:x := Name:a [ Num:1.0000 ] + Text:b NL"},
        {"f()[2] {1}[1] 'x'[1]",
         "Name:f ( ) [ Num:2.0000 ] { Num:1.0000 } [ Num:1.0000 ] Text:x [ "
         "Num:1.0000 ] NL"},
        {"[it's \"quoted\"]", "Text:it's \"quoted\" NL"},
        // a `*` first on a statement line is a comment; elsewhere it multiplies
        {"* a comment\nx := 2 * 3", "Name:x := Num:2.0000 * Num:3.0000 NL"},
        {"   ** also\n", ""},
        {"x := 2 ;\n  * 3", "Name:x := Num:2.0000 * Num:3.0000 NL"},
        // `;` as the last character continues the line, also before a comment
        {"a := 1 + ; // more\n 2\nb", "Name:a := Num:1.0000 + Num:2.0000 NL Name:b NL"},
        {"a := 1 ; && note\n+ 2", "Name:a := Num:1.0000 + Num:2.0000 NL"},
        {"a := 1 ; /* note */\n+ 2", "Name:a := Num:1.0000 + Num:2.0000 NL"},
        {"a ; b", "Name:a ; Name:b NL"},
        {"a := 1 + ;\n\n 2", "Name:a := Num:1.0000 + NL Num:2.0000 NL"},
        // comments of every kind; blank and comment lines give no line end
        {"a // x\n\n&& y\n/* multi\nline */ b", "Name:a NL Name:b NL"},
        {"a /* inside \n a statement */ + b", "Name:a + Name:b NL"},
        {"a && b", "Name:a NL"},
        {"&a", "& Name:a NL"},
        // keywords any case; NIL is its own token
        {".and. .OR. .Not. .t. .F. nil Nil", ".AND. .OR. .NOT. .T. .F. NIL NIL NL"},
        {"x.AND.y", "Name:x .AND. Name:y NL"},
        {"1.and.2", "Num:1.0000 .AND. Num:2.0000 NL"},
        {".5 3.25 7.", "Num:0.5000 Num:3.2500 Num:7.0000 Error:unexpected '.' NL"},
        // handle references
        {"\\$HANDLE0000001A[2]", "Handle:26 [ Num:2.0000 ] NL"},
        {"\\$handle0000ffff", "Handle:65535 NL"},
        {"\\$HANDLE0000001", "Error:bad handle reference NL"},
        {"\\$HANDLE0000001AB", "Error:bad handle reference NL"},
        {"\\x", "Error:bad handle reference Name:x NL"},
        // operators, longest first
        {"a:=b::c->d**=e^=f<>g#h!=i<=j>=k==l",
         "Name:a := Name:b :: Name:c -> Name:d **= Name:e "
         "**= Name:f != Name:g != Name:h != Name:i <= "
         "Name:j >= Name:k == Name:l NL"},
        {"i++ --j ?? x", "Name:i ++ -- Name:j ?? Name:x NL"},
        // errors
        {"'abc\nx", "Error:unterminated text NL Name:x NL"},
        {"[abc", "Error:unterminated text NL"},
        {"a /* open", "Name:a Error:unterminated comment NL"},
        {"\xff", "Error:unexpected character NL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(tokens(c.source), c.expected);
    }
}

TEST(Lexer, PositionsCountBytesAndTabsAsOneColumn) {
    EXPECT_EQ(tokens("\tx := 'ab\n  y ;\n\t+ 1", true),
              "Name:x@1:2 :=@1:4 Error:unterminated text@1:7 NL@1:10 Name:y@2:3 +@3:2 "
              "Num:1.0000@3:4 NL@3:5");
}

TEST(Lexer, ExpressionTextsMultiplyWithALeadingStar) {
    EXPECT_EQ(tokens("* 2", false, false), "* Num:2.0000 NL");
}

TEST(Lexer, RescanReadsABracketAsAText) {
    Lexer lexer("RETURN [a] + b[1]");
    EXPECT_EQ(lexer.next().text, "RETURN");
    const Token bracket = lexer.next();
    ASSERT_EQ(bracket.kind, TokenKind::LBracket);  // after a name it would index
    lexer.next();                                  // tokens after it are read again
    const Token text = lexer.rescanAsText(bracket);
    EXPECT_EQ(text.kind, TokenKind::Text);
    EXPECT_EQ(text.text, "a");
    EXPECT_EQ(text.pos.column, 8u);
    EXPECT_EQ(lexer.next().kind, TokenKind::Plus);
    EXPECT_EQ(lexer.next().text, "b");
    EXPECT_EQ(lexer.next().kind, TokenKind::LBracket);
}

}  // namespace
}  // namespace tvx
