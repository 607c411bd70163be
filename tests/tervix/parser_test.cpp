// The parser: expressions, statements, program structure, diagnostics and the nesting bound.
#include "tervix/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax_print.h"

namespace tvx {
namespace {

using testing::show;

// Source texts go through parseExpression or parseSource, and the result is compared as one
// string: the tree printed by show, or the diagnostics joined here. The helpers parsed and body do
// this for a lone expression and for the statements of one procedure, marking failures with
// "error" so that a table can mix good and bad input. Other tests read node positions, whole
// program structures and very deep input directly. Messages and columns are compared exactly, so
// rewording a diagnostic means changing the expected texts too.
std::string errorsOf(const std::vector<Diagnostic>& errors) {
    std::string out;
    // Two diagnostics come out as "2:3: first | 3:3: second". The separator is added once out
    // holds text, so an empty list gives an empty string, which the tests use to mean success.
    for (const Diagnostic& d : errors)
        out += (out.empty() ? "" : " | ") + std::to_string(d.pos.line) + ":" +
               std::to_string(d.pos.column) + ": " + d.message;
    return out;
}

// A diagnostic takes the place of the tree, so a partly built expression is not compared. Debugger
// is the default origin because the expression table contains handle references, which the other
// origins refuse.
std::string parsed(const std::string& text, ExpressionOrigin origin = ExpressionOrigin::Debugger) {
    const ExpressionParse r = parseExpression(text, origin);
    if (!r.errors.empty()) return "error " + errorsOf(r.errors);
    return show(r.expr);
}

// Both texts end at their first zero byte when they become strings, so input with embedded zeros
// can't be a row and needs a std::string of its own.
struct Case {
    const char* source;
    const char* expected;
};

// The parentheses in the expected text show the grouping. Powers group to the right, so 2 ** 3 ^ 2
// is 2 ** (3 ^ 2), while a sign binds tighter than a power, so -2 ** 2 is (-2) ** 2. Different
// spellings of one operator give the same tree: ^ prints as **, and <> and # print as !=. Likewise
// a[i, j] gives the nested indexing of a[i][j].
TEST(ParseExpression, PrecedenceAssociativityAndForms) {
    // Handle digits are hexadecimal and print in decimal: 1A is 1 * 16 + 10 = 26, shown as $h26. A
    // square bracket opens a text where an operand is expected, but an index after an operand.
    // Error columns count from 1 and may lie one past the end, as for "1/", which reports column
    // 3. An unterminated text is reported at its opening quote.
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
        // The trace names the failing source, since all rows share one test and a failed EXPECT
        // lets the remaining rows run.
        SCOPED_TRACE(c.source);
        EXPECT_EQ(parsed(c.source), c.expected);
    }
}

TEST(ParseExpression, HandleReferencesOnlyInDebuggerTexts) {
    // The origin is given explicitly to override the Debugger default. In the file below, two
    // spaces, the question mark and another space put the reference at column 5.
    EXPECT_EQ(parsed("\\$HANDLE0000001A:show(1,'x')", ExpressionOrigin::Macro),
              "error 1:1: handle reference outside a debugger expression");
    const ParseResult r = parseSource("a.tvx", "PROCEDURE Main\n  ? \\$HANDLE0000001A\n");
    EXPECT_EQ(errorsOf(r.errors), "2:5: handle reference outside a debugger expression");
}

TEST(ParseExpression, PositionsAreLinesAndByteColumns) {
    // A tab counts as one column and is not expanded. The first tab is column 1 and f is column 2;
    // after "f(a," the second tab is column 6 and the space column 7, so b starts at column 8.
    const ExpressionParse r = parseExpression("\tf(a,\t b)", ExpressionOrigin::Macro);
    ASSERT_TRUE(r.expr);
    EXPECT_EQ(r.expr->pos.column, 2u);
    EXPECT_EQ(r.expr->args[1]->pos.column, 8u);
}

// The body of one procedure, or its errors.
std::string body(const std::string& lines) {
    const ParseResult r = parseSource("t.tvx", "PROCEDURE Main\n" + lines);
    if (!r.errors.empty()) return "error " + errorsOf(r.errors);
    // A row that contained a heading of its own would make a second routine. Answering the count
    // makes that visible instead of silently showing the first body, and keeps the index below in
    // range.
    if (r.file->routines.size() != 1) return "routines: " + std::to_string(r.file->routines.size());
    return show(r.file->routines[0].body);
}

TEST(ParseStatements, EveryStatementKind) {
    // Several short forms end in the same tree as a longer one: BREAK becomes a call, c[2, 3] in a
    // declaration becomes a call of Array, and CLOSE without ALL becomes a USE with no file. A
    // bare name after USE or SELECT is taken as text, whereas a parenthesized one is an expression
    // to evaluate.
    const Case cases[] = {
        {"LOCAL a := 1, b, c[2, 3]\nSTATIC s := {}",
         "[(local a:=1 b c:=(call Array 2 3)); (static s:={})]"},
        {"private p := 1, q\nPUBLIC g", "[(private p:=1 q); (public g)]"},
        {"LOCAL n = 0\nBREAK\nbreak n + 1\nBreak(2)",
         "[(local n:=0); (call BREAK); (call break (+ n 1)); (call Break 2)]"},
        {"IF a\n? 1\nELSEIF b\n? 2\nELSE\n? 3\nENDIF", "[(if a [(? 1)] b [(? 2)] else [(? 3)])]"},
        {"if a\nelse\nend if", "[(if a [] else [])]"},
        {"IF a\n  IF b\n  END\nEND", "[(if a [(if b [])])]"},
        {"DO WHILE i < 3\n  i++\n  IF i == 2\n    LOOP\n  ENDIF\n  EXIT\nENDDO",
         "[(while (< i 3) [(post++ i); (if (== i 2) [loop]); exit])]"},
        {"while .t.\nexit\nend while", "[(while .T. [exit])]"},
        {"FOR i := 1 TO n STEP -1\n  ? i\nNEXT i", "[(for i 1 n (- 1) [(? i)])]"},
        {"for i = 1 to 3\nendfor", "[(for i 1 3 _ [])]"},
        {"FOR EACH x IN {1, 2}\n  ? x\nNEXT", "[(foreach x {1 2} [(? x)])]"},
        {"FOR each := 1 TO 2\nNEXT", "[(for each 1 2 _ [])]"},
        {"DO CASE\n// first\nCASE a\n  ? 1\nCASE b\nOTHERWISE\n  ? 3\nENDCASE",
         "[(case a [(? 1)] b [] else [(? 3)])]"},
        {"do case\ncase x\nend case", "[(case x [])]"},
        {"BEGIN SEQUENCE\n  Break(1)\nRECOVER USING e\n  ? e\nEND SEQUENCE",
         "[(sequence [(call Break 1)] recover e [(? e)])]"},
        {"BEGIN SEQUENCE\nRECOVER\nENDSEQUENCE\nbegin sequence\nend",
         "[(sequence [] recover []); (sequence [])]"},
        {"?\n? 1, 'a'\n?? x", "[(?); (? 1 \"a\"); (?? x)]"},
        {"RETURN\nRETURN x + 1\nRETURN [t]\nQUIT",
         "[return; (return (+ x 1)); (return \"t\"); quit]"},
        {"IF [a] $ b\nENDIF\n? a[1]", "[(if ($ \"a\" b) []); (? (index a 1))]"},
        {"DO CASE\nCASE [a] $ b\nENDCASE\nREPLACE f WITH [x]\nFOR i := [a] TO [b]\nNEXT",
         "[(case ($ \"a\" b) []); (replace f \"x\"); (for i \"a\" \"b\" _ [])]"},
        {"BEGIN SEQUENCE\n  IF a\n  END SEQUENCE", "error 3:3: ENDIF expected for IF"},
        // assignments and keywords as variable names
        {"x = 1\nx == 1\nend := 2\nnext += 1", "[(:= x 1); (== x 1); (:= end 2); (+= next 1)]"},
        {"a[1] = 2\n::n++\nobj:Person:init(1)",
         "[(:= (index a 1) 2); (post++ (send self n)); (send() (send obj Person) init 1)]"},
        // work areas
        {"USE cust ALIAS c NEW READONLY\nUSE (cFile) NEW\nUSE 'x.dbf'\nUSE",
         "[(use \"cust\" \"c\" new readonly); (use cFile _ new); (use \"x.dbf\" _); (use _ _)]"},
        {"SELECT 2\nSELECT cust\nselect (n + 1)\nSelect(1)\nSelect (1)",
         "[(select 2); (select \"cust\"); (select (+ n 1)); (call Select 1); (select 1)]"},
        {"REPLACE name WITH 'x', cust->age WITH 2", "[(replace name \"x\" (field cust age) 2)]"},
        {"APPEND BLANK\nDELETE\nRECALL\nCLOSE ALL\nCLOSE\nDelete()\nclose databases",
         "[appendblank; delete; recall; closeall; (use _ _); (call Delete); closeall]"},
        {"Quit()\nExit()\nLoop(1)\nEXIT (1)",
         "error 5:1: EXIT outside a loop | 5:6: unexpected '('"},
        {"n := 1 + ;  // continued\n  2", "[(:= n (+ 1 2))]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(body(c.source), c.expected);
    }
}

TEST(ParseProgram, StaticsRoutinesClassesAndMethods) {
    const char* source =
        "STATIC s1 := 1, s2\n"
        "* the program\n"
        "INIT PROCEDURE Setup\n"
        "   ? 'init'\n"
        "PROCEDURE Main(a, b)\n"
        "   LOCAL x\n"
        "   STATIC n := 0\n"
        "   ? x\n"
        "RETURN\n"
        "\n"
        "CLASS Customer FROM Person, Audited\n"
        "   VAR cName, nId := 0\n"
        "   CLASS VAR nCount := 0\n"
        "   METHOD init(cName, nId), show\n"
        "   CLASS METHOD count\n"
        "ENDCLASS\n"
        "STATIC s3\n"
        "METHOD Customer:init(cName, nId)\n"
        "   ::nId := nId\n"
        "RETURN Self\n"
        "METHOD show() CLASS Customer\n"
        "EXIT PROCEDURE Done\n"
        "FUNCTION f()\n"
        "RETURN 1";
    const ParseResult r = parseSource("p.tvx", source);
    // Comparing the joined text prints the diagnostics on failure, and the assertion stops the
    // test before the file is read.
    ASSERT_EQ(errorsOf(r.errors), "");
    const SourceFile& f = *r.file;
    EXPECT_EQ(f.path, "p.tvx");
    // The statics before and after the class are collected together. The STATIC inside Main is not
    // among them, because it stays a statement of that body.
    ASSERT_EQ(f.statics.size(), 3u);
    // The pieces are s1, 1, s2, _ and s3, where the underscore is the missing initial value of s2.
    EXPECT_EQ(f.statics[0].name + show(f.statics[0].init) + f.statics[1].name +
                  show(f.statics[1].init) + f.statics[2].name,
              "s11s2_s3");

    std::string routines;
    for (const Routine& rt : f.routines) {
        routines += std::to_string(int(rt.kind)) + " " + rt.className + ":" + rt.name + "(";
        for (const auto& p : rt.params) routines += p + ",";
        routines += ") " + std::to_string(rt.pos.line) + "-" + std::to_string(rt.endPos.line) +
                    " " + show(rt.body) + "\n";
    }
    EXPECT_EQ(routines,
              "2 :Setup() 3-5 [(? \"init\")]\n"
              "0 :Main(a,b,) 5-11 [(local x); (static n:=0); (? x); return]\n"
              "4 Customer:init(cName,nId,) 18-21 [(:= (send self nId) nId); (return self)]\n"
              "4 Customer:show() 21-22 []\n"
              "3 :Done() 22-23 []\n"
              "1 :f() 23-24 [(return 1)]\n");
    ASSERT_EQ(f.classes.size(), 1u);
    const ClassDecl& c = f.classes[0];
    // Variables and methods are kept in two lists, so their order relative to each other in the
    // source is not tested. A comma list gives separate entries, as with init and show, and the
    // class flag belongs to the entry.
    std::string members = c.name + " from";
    for (const auto& s : c.superClasses) members += " " + s;
    for (const auto& v : c.vars)
        members += std::string(v.isClassVar ? " classvar " : " var ") + v.name + "=" + show(v.init);
    for (const auto& m : c.methods)
        members += std::string(m.isClassMethod ? " classmethod " : " method ") + m.name;
    EXPECT_EQ(members,
              "Customer from Person Audited var cName=_ var nId=0 classvar nCount=0 method init "
              "method show classmethod count");
    EXPECT_EQ(c.pos.line, 11u);
}

TEST(ParseProgram, NodesRememberWhereTheyStart) {
    const ParseResult r = parseSource("p.tvx", "PROCEDURE Main\n  IF x\n\tn := ;\n 1\n  ENDIF\n");
    ASSERT_EQ(errorsOf(r.errors), "");
    // The casts here are unchecked and rely on the source: its first statement must be an IF and
    // the first statement of that branch an assignment.
    const auto& s = static_cast<const IfStmt&>(*r.file->routines[0].body[0]);
    EXPECT_EQ(s.pos.line, 2u);
    EXPECT_EQ(s.pos.column, 3u);
    // The end position is that of ENDIF, not of the last statement inside.
    EXPECT_EQ(s.endPos.line, 5u);
    const auto& assign = static_cast<const ExpressionStmt&>(*s.branches[0].body[0]);
    EXPECT_EQ(assign.pos.line, 3u);
    EXPECT_EQ(assign.pos.column, 2u);
    EXPECT_EQ(assign.expr->args[1]->pos.line, 4u);
}

// An unclosed block is reported where it was opened, not where the closing word was missed. An
// ENDIF that meets an open DO WHILE inside an IF closes the IF, leaving one error for the loop at
// 3:3. An ENDDO with no loop to close gives two errors, one for the IF and one for itself. Rows
// with faults on several lines check that parsing goes on after the first.
TEST(ParseDiagnostics, PointAtTheFaultAndRecover) {
    // Two stray statements before the first routine yield a single diagnostic. A name missing at
    // the end of a line is reported just past the last word, as column 10 after the nine letters
    // of PROCEDURE.
    const Case cases[] = {
        {"PROCEDURE Main\n  IF x\n    ? 1\n", "2:3: ENDIF expected for IF"},
        {"PROCEDURE Main\n  DO WHILE x\nPROCEDURE Other\n? 1", "2:3: ENDDO expected for DO WHILE"},
        {"PROCEDURE Main\n FOR i := 1 TO 2\n", "2:2: NEXT expected for FOR"},
        {"PROCEDURE Main\n DO CASE\n CASE x\n", "2:2: ENDCASE expected for DO CASE"},
        {"PROCEDURE Main\n BEGIN SEQUENCE\n", "2:2: END SEQUENCE expected for BEGIN SEQUENCE"},
        {"CLASS A\n VAR x\nPROCEDURE Main\n", "1:1: ENDCLASS expected for CLASS"},
        {"PROCEDURE Main\n  IF a\n  DO WHILE b\n  ENDIF\n", "3:3: ENDDO expected for DO WHILE"},
        {"PROCEDURE Main\n  IF a\n  ENDDO\n",
         "2:3: ENDIF expected for IF | 3:3: unexpected 'ENDDO'"},
        {"PROCEDURE Main\n  ? \"abc\n  ? 'x' + [y\n",
         "2:5: unterminated text | 3:11: unterminated text"},
        {"PROCEDURE Main\n  x := f(1))\n  y := 2 +\n  ? 1 2\n",
         "2:12: unexpected ')' | 3:11: expression expected | 4:7: unexpected '2'"},
        {"PROCEDURE Main\n  ? 1\n  LOCAL a\n",
         "3:3: LOCAL must come before the routine's statements"},
        {"PROCEDURE Main\n  EXIT\n  LOOP\n", "2:3: EXIT outside a loop | 3:3: LOOP outside a loop"},
        {"PROCEDURE Main\n  ENDIF\n  ELSE\n", "2:3: unexpected 'ENDIF' | 3:3: unexpected 'ELSE'"},
        {"? 1\n? 2\nPROCEDURE Main\n", "1:1: statement outside a routine"},
        {"PROCEDURE Main\n  IF x +\n  ELSE )\n  ENDIF",
         "2:9: expression expected | 3:8: unexpected ')'"},
        {"PROCEDURE Main\n DO CASE\n ? 1\n CASE a\n ENDCASE", "3:2: CASE expected"},
        {"PROCEDURE Main\n DO x\n BEGIN x",
         "2:5: WHILE or CASE expected after DO | 3:8: SEQUENCE expected after BEGIN"},
        {"PROCEDURE Main\n FOR i 1 TO 2\n NEXT\n FOR i := 1 2\n NEXT",
         "2:8: ':=' expected | 4:13: TO expected"},
        {"PROCEDURE Main\n APPEND\n REPLACE x 1\n CLOSE x",
         "2:8: BLANK expected after APPEND | 3:12: WITH expected | 4:8: ALL expected after CLOSE"},
        {"PROCEDURE\nMETHOD show\n",
         "1:10: routine name expected | 2:12: class name expected: METHOD Class:name"},
        {"PROCEDURE Main\n ? 1 /* open\n", "2:6: unterminated comment"},
        {"PROCEDURE Main\n ? 1 ; ? 2\n", "2:6: unexpected ';'"},
        {"CLASS A\n  x := 1\n  VAR\nENDCLASS", "2:3: unexpected 'x' | 3:6: variable name expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(errorsOf(parseSource("t.tvx", c.source).errors), c.expected);
    }
}

TEST(ParseDiagnostics, AnyBytesGiveDiagnostics) {
    using namespace std::string_literals;
    // The s suffix keeps the full length, so the zero bytes stay in the source. Byte 0xc3 followed
    // by 0x28 is not valid UTF-8. The zero and 0xff in the last line stand inside a quoted text
    // and give no diagnostic.
    const std::string source = "PROCEDURE Main\n ? 1\0 2\n ? \xc3\x28\n ? '\0\xff'"s;
    const ParseResult r = parseSource("t.tvx", source);
    EXPECT_EQ(errorsOf(r.errors),
              "2:5: unexpected character (byte 0x00) | 3:4: unexpected character (byte 0xc3)");
}

TEST(ParseDiagnostics, FormattedForEditorsAndCappedAtMaxErrors) {
    // Three lines are faulty but the last argument is 2, so the error for z( must be missing.
    const ParseResult r = parseSource("dir/t.tvx", "PROCEDURE Main\n x(\n y(\n z(\n", 2);
    ASSERT_EQ(r.errors.size(), 2u);
    EXPECT_EQ(formatDiagnostic(r.errors[0]), "dir/t.tvx:2:4: error: expression expected");
    EXPECT_EQ(formatDiagnostic(r.errors[1]), "dir/t.tvx:3:4: error: expression expected");
    // An expression has no file name, so its message starts directly with the line. Using at(0)
    // turns an unexpected empty list into an exception rather than an invalid access.
    EXPECT_EQ(formatDiagnostic(parseExpression("1 +", ExpressionOrigin::Macro).errors.at(0)),
              "1:4: error: expression expected");
}

TEST(ParseNesting, DeepInputIsAnErrorNotACrash) {
    const std::string many(100000, '(');
    // Each text repeats one kind of nesting 100000 times. The flag tells whether it is a whole
    // program or a lone expression.
    const struct {
        std::string text;
        bool program;
    } deep[] = {
        {many + "1", false},
        {std::string(100000, '{'), false},
        {[] {
             std::string s;
             // The space matters: without it two signs would be read as the decrement operator.
             for (int i = 0; i < 100000; ++i) s += "- ";
             return s + "1";
         }(),
         false},
        {std::string(100000, '!') + "1", false},
        {[] {
             std::string s = "a";
             // This chain has no brackets, but it groups to the left and so puts one more level
             // into the tree for each operator. The bound has to cover such trees as well.
             for (int i = 0; i < 100000; ++i) s += "+a";
             return s;
         }(),
         false},
        {[] {
             std::string s = "a";
             // Each index takes the whole expression before it as its operand, another tree that
             // deepens to the left.
             for (int i = 0; i < 100000; ++i) s += "[1]";
             return s;
         }(),
         false},
        {[] {
             std::string s = "a";
             // Assignment nests to the right instead, and every target is a plain name, so the
             // targets themselves are valid.
             for (int i = 0; i < 100000; ++i) s += ":=a";
             return s;
         }(),
         false},
        {[] {
             std::string s;
             for (int i = 0; i < 100000; ++i) s += "{||";
             return s;
         }(),
         false},
        {[] {
             std::string s = "PROCEDURE Main\n";
             for (int i = 0; i < 100000; ++i) s += "IF x\n";
             return s;
         }(),
         true},
        {[] {
             std::string s = "PROCEDURE Main\n";
             // Each pass opens two loops, so the block depth reaches 200000.
             for (int i = 0; i < 100000; ++i) s += "FOR i := 1 TO 2\n DO WHILE x\n";
             return s;
         }(),
         true},
    };
    for (const auto& d : deep) {
        // The texts run to hundreds of thousands of characters, so the trace shows the first 40.
        SCOPED_TRACE(d.text.substr(0, 40));
        const std::vector<Diagnostic> errors =
            d.program ? parseSource("t.tvx", d.text).errors
                      : parseExpression(d.text, ExpressionOrigin::Macro).errors;
        bool tooDeep = false;
        // Most of these texts are also left unclosed, so other diagnostics may come along. One
        // exact match of the nesting message is enough.
        for (const Diagnostic& e : errors) tooDeep = tooDeep || e.message == "nesting too deep";
        EXPECT_TRUE(tooDeep) << errorsOf(errors).substr(0, 200);
    }
    // Below the bound everything parses.
    EXPECT_EQ(parsed(std::string(200, '(') + "1" + std::string(200, ')')), "1");
    std::string chain = "a";
    for (int i = 0; i < 800; ++i) chain += "+a";
    EXPECT_TRUE(parseExpression(chain, ExpressionOrigin::Macro).errors.empty());
}

}  // namespace
}  // namespace tvx
