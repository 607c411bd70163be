// The parser: expressions, statements, program structure, diagnostics and the nesting bound.
#include "tervix/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax_print.h"

namespace tvx {
namespace {

using testing::show;

std::string errorsOf(const std::vector<Diagnostic>& errors) {
    std::string out;
    for (const Diagnostic& d : errors)
        out += (out.empty() ? "" : " | ") + std::to_string(d.pos.line) + ":" +
               std::to_string(d.pos.column) + ": " + d.message;
    return out;
}

std::string parsed(const std::string& text, ExpressionOrigin origin = ExpressionOrigin::Debugger) {
    const ExpressionParse r = parseExpression(text, origin);
    if (!r.errors.empty()) return "error " + errorsOf(r.errors);
    return show(r.expr);
}

struct Case {
    const char* source;
    const char* expected;
};

TEST(ParseExpression, PrecedenceAssociativityAndForms) {
    const Case cases[] = {
        // precedence, lowest first, and grouping
        {"a := b := 1 + 2", "(:= a (:= b (+ 1 2)))"},
        {"a .OR. b .AND. c", "(or a (and b c))"},
        {"a .and. b .Or. c", "(or (and a b) c)"},
        {".NOT. a == b", "(! (== a b))"},
        {"!a .AND. b", "(and (! a) b)"},
        {"a == !b", "(== a (! b))"},
        {"a = b + c * d", "(= a (+ b (* c d)))"},
        {"a - b - c", "(- (- a b) c)"},
        {"a / b % c * d", "(* (% (/ a b) c) d)"},
        {"2 ** 3 ^ 2", "(** 2 (** 3 2))"},
        {"-2 ** 2", "(** (- 2) 2)"},
        {"-a * +b", "(* (- a) (+ b))"},
        {"a <> b .or. a # b .or. a != b", "(or (or (!= a b) (!= a b)) (!= a b))"},
        {"\"ab\" $ c <= d", "(<= ($ \"ab\" c) d)"},
        {"ThreadObject() == NIL .OR. ThreadObject():active == .F.",
         "(or (== (call ThreadObject) nil) (== (send (call ThreadObject) active) .F.))"},
        {"ProcName()+\"(), LINE: \"+LTrim(Str(ProcLine()))",
         "(+ (+ (call ProcName) \"(), LINE: \") (call LTrim (call Str (call ProcLine))))"},
        // literals
        {"3.25", "3.25"},
        {".5", "0.5"},
        {"[a'b\"c]", "\"a'b\"c\""},
        {"'x]+Quit()+[\"' + ['y]", "(+ \"x]+Quit()+[\"\" \"'y\")"},
        {"{1, \"two\", {3}}", "{1 \"two\" {3}}"},
        {"{1,,2}", "{1 _ 2}"},
        {"{}", "{}"},
        {".t. .or. .F. .or. nil", "(or (or .T. .F.) nil)"},
        // postfix forms
        {"a[i, j]", "(index (index a i) j)"},
        {"a[1][2]:x", "(send (index (index a 1) 2) x)"},
        {"x:name(1, , @v)", "(send() x name 1 _ @v)"},
        {"f(, x)", "(call f _ x)"},
        {"f(x,)", "(call f x _)"},
        {"f()", "(call f)"},
        {"obj:Person:init(c)", "(send() (send obj Person) init c)"},
        {"::Person:init(cName)", "(send() (send self Person) init cName)"},
        {"::x += 1", "(+= (send self x) 1)"},
        {"Self:n", "(send self n)"},
        {"cust->name", "(field cust name)"},
        {"(cAlias)->name := 1", "(:= (field (cAlias) name) 1)"},
        {"i++ + --j", "(+ (post++ i) (pre-- j))"},
        {"a[1] ^= 2", "(**= (index a 1) 2)"},
        {"ClassObject(\"x\"):classDescribe(5)",
         "(send() (call ClassObject \"x\") classDescribe 5)"},
        // macros
        {"&cVar", "(&cVar)"},
        {"&(\"a\" + b) := 1", "(:= (&((+ \"a\" b))) 1)"},
        // code blocks keep their source text
        {"{|a, b| a + b, a}", "(block (a b) (+ a b) a |{|a, b| a + b, a}|)"},
        {"Eval({||  1 }, {|x|{|y|x+y}})",
         "(call Eval (block () 1 |{||  1 }|) (block (x) (block (y) (+ x y) |{|y|x+y}|) "
         "|{|x|{|y|x+y}}|))"},
        // the debugger's handle references
        {"\\$HANDLE0000001A[2][5]:='x'", "(:= (index (index $h26 2) 5) \"x\")"},
        {"\\$HANDLE0000F001 := \\$HANDLE0000001A[3]", "(:= $h61441 (index $h26 3))"},
        {"Len(\\$HANDLE00000014)", "(call Len $h20)"},
        {"f('a'+Chr(10)+[b])", "(call f (+ (+ \"a\" (call Chr 10)) \"b\"))"},
        // errors
        {"1 := 2", "error 1:1: invalid assignment target"},
        {"f(x) := 2", "error 1:1: invalid assignment target"},
        {"a + b := 2", "error 1:1: invalid assignment target"},
        {"x:m() := 1", "error 1:1: invalid assignment target"},
        {"1/", "error 1:3: expression expected"},
        {"f(1 2", "error 1:5: ',' or ')' expected"},
        {"(1))", "error 1:4: unexpected ')'"},
        {"Invalid Condition (nCount > 40)", "error 1:9: unexpected 'Condition'"},
        {"", "error 1:1: expression expected"},
        {"'abc", "error 1:1: unterminated text"},
        {"a[1", "error 1:4: ',' or ']' expected"},
        {"{|a b| a}", "error 1:5: ',' or '|' expected"},
        {"& x", "error 1:3: name or '(' expected after '&'"},
        {"\\$HANDLE123", "error 1:1: bad handle reference"},
        {"a \x01", "error 1:3: unexpected character (byte 0x01)"},
        {"a ~ b", "error 1:3: unexpected character '~'"},
        {"f(@1)", "error 1:4: variable name after '@' expected"},
        {"a.b", "error 1:2: unexpected '.'"},
        {"a; b", "error 1:2: unexpected ';'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(parsed(c.source), c.expected);
    }
}

TEST(ParseExpression, HandleReferencesOnlyInDebuggerTexts) {
    EXPECT_EQ(parsed("\\$HANDLE0000001A:show(1,'x')", ExpressionOrigin::Macro),
              "error 1:1: handle reference outside a debugger expression");
    const ParseResult r = parseSource("a.tvx", "PROCEDURE Main\n  ? \\$HANDLE0000001A\n");
    EXPECT_EQ(errorsOf(r.errors), "2:5: handle reference outside a debugger expression");
}

TEST(ParseExpression, PositionsAreLinesAndByteColumns) {
    const ExpressionParse r = parseExpression("\tf(a,\t b)", ExpressionOrigin::Macro);
    ASSERT_TRUE(r.expr);
    EXPECT_EQ(r.expr->pos.column, 2u);
    EXPECT_EQ(r.expr->args[1]->pos.column, 8u);
}

}  // namespace
}  // namespace tvx
