// The line table: every statement starts at a known line, continued statements report their
// first line, and a code position maps back to its statement.
#include <gtest/gtest.h>

#include "runtime_support.h"
#include "tervix/chunk.h"
#include "tervix/opcodes.h"
#include "tervix/runtime.h"

namespace tvx {
namespace {

// One program with two continued statements serves both tests. The first loads it without running
// it and checks the line entries of its compiled code, from position to line and back. The second
// runs it, then a failing program, and compares the lines named by ProcLine and by the error log.
// Adding a source line shifts the expected numbers.
constexpr const char* kProgram =
    "PROCEDURE Main\n"         // 1
    "   LOCAL n := 1\n"        // 2
    "   n := n + ;\n"          // 3
    "        2\n"              // 4
    "   IF n > 2\n"            // 5
    "      ? ProcLine(), n\n"  // 6
    "   ENDIF\n"               // 7
    "   ? ProcName(), ;\n"     // 8
    "     ProcLine()\n"        // 9
    "RETURN\n";                // 10

TEST(LineTable, StatementsStartAtTheirFirstLine) {
    Runtime rt;
    ASSERT_TRUE(loadTexts(rt, {{"main.tvx", kProgram}}).empty());
    Symbol* main = rt.find("MAIN");
    ASSERT_TRUE(main && main->routine);
    const Proto* p = main->routine;
    std::vector<std::uint32_t> lines;
    for (const auto& e : p->lines.entries()) {
        // The range check must come before the code is indexed. Entries at other instructions are
        // passed over, leaving the statement hooks.
        if (e.pc < p->code.size() && opOf(p->code[e.pc]) == Op::Line) {
            lines.push_back(e.line);
            EXPECT_EQ(argOf(p->code[e.pc]), e.line) << "the hook carries its line";
        }
    }
    EXPECT_EQ(lines, (std::vector<std::uint32_t>{2, 3, 5, 6, 8, 10}));
    // Every instruction of a statement maps to that statement's line.
    const std::int64_t third = p->lines.pcOfLine(3);
    ASSERT_GE(third, 0);
    // Two instructions past the start is still inside the statement.
    EXPECT_EQ(p->lines.lineAt(static_cast<std::uint32_t>(third) + 2), 3u);
    EXPECT_EQ(p->lines.pcOfLine(4), -1) << "a continuation line starts no statement";
    EXPECT_EQ(p->firstLine, 1u) << "the routine's first line";
}

TEST(LineTable, ProcLineAndErrorsNameTheStatementLine) {
    test::ScratchDir dir;
    const test::RunResult r = test::runSource(kProgram);
    EXPECT_EQ(r.out, "6 3\nMAIN 8\n");
    const test::RunResult failing = test::runSource(
        "PROCEDURE Main\n"
        "   LOCAL a := {1}\n"
        "   Helper(a)\n"
        "RETURN\n"
        "PROCEDURE Helper(a)\n"
        "   ? a[1] + ;\n"
        "     a[2]\n"
        "RETURN\n");
    EXPECT_EQ(failing.exitCode, 1);
    const std::string log = dir.read("ORLERROR.LOG");
    EXPECT_NE(log.find("bound error"), std::string::npos) << log;
    const auto helper = log.find("Called from HELPER(6)");
    const auto main = log.find("Called from MAIN(3)");
    EXPECT_NE(helper, std::string::npos) << log;
    EXPECT_NE(main, std::string::npos) << log;
    EXPECT_LT(helper, main) << "innermost first";
}

}  // namespace
}  // namespace tvx
