// What must be an error and never a crash: endless recursion (through routines, blocks and
// built-ins that call back), absurd sizes, and errors while an error is being handled.
#include <gtest/gtest.h>

#include "runtime_support.h"

namespace tvx {
namespace {

// The programs in the table are compiled and run in process, and each must compile, end with exit
// code 1 and leave its expected description in ORLERROR.LOG. A separate test catches stack
// overflow inside the program and checks that execution goes on. The scratch directory has to
// exist before the run, because the log is read back from it.
struct LimitCase {
    const char* name;
    const char* source;
    const char* description;  // expected in ORLERROR.LOG
};

// The nested array asks for 100000 * 100000 = 10000000000 inner elements although neither
// dimension is as large as that. The doubling text grows 1, 2, 4, 8 and so on, so its endless loop
// ends through the size limit.
const LimitCase kCases[] = {
    {"routine recursion", "PROCEDURE Main\n   Main()\nRETURN\n", "stack overflow"},
    {"block recursion through Eval",
     "PROCEDURE Main\n   LOCAL b := {|| Eval(b)}\n   Eval(b)\nRETURN\n", "stack overflow"},
    {"recursion through a built-in calling back",
     "PROCEDURE Main\n   LOCAL b := {|| AEval({1}, b)}\n   Eval(b)\nRETURN\n", "stack overflow"},
    {"recursion through macros", "PROCEDURE Main\n   PRIVATE c := '&c'\n   ? &c\nRETURN\n",
     "stack overflow"},
    {"recursion inside a sequence",
     "PROCEDURE Main\n   BEGIN SEQUENCE\n      Deep()\n   END SEQUENCE\n   Deep()\nRETURN\n"
     "PROCEDURE Deep\n   Deep()\nRETURN\n",
     "stack overflow"},
    {"absurd text", "PROCEDURE Main\n   ? Len(Replicate('ab', 1000000000000))\nRETURN\n",
     "size limit exceeded"},
    {"absurd space", "PROCEDURE Main\n   ? Len(Space(1000000000000000))\nRETURN\n",
     "size limit exceeded"},
    {"absurd array", "PROCEDURE Main\n   ? Len(Array(10000000000))\nRETURN\n",
     "size limit exceeded"},
    {"absurd nested array", "PROCEDURE Main\n   ? Len(Array(100000, 100000))\nRETURN\n",
     "size limit exceeded"},
    {"text doubling",
     "PROCEDURE Main\n   LOCAL c := 'x'\n   DO WHILE .T.\n      c += c\n   ENDDO\nRETURN\n",
     "size limit exceeded"},
    {"error in recover",
     "PROCEDURE Main\n   LOCAL e\n   BEGIN SEQUENCE\n      ? 1/0\n   RECOVER USING e\n      ? "
     "e:nosuch\n   END SEQUENCE\nRETURN\n",
     "no exported method"},
};

class Limits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limits, AreErrorsWithALog) {
    test::ScratchDir dir;
    const test::RunResult r = test::runSource(GetParam().source);
    // With compile errors runSource returns before running anything, leaving exitCode at -1, so
    // the checks below would say nothing about limits.
    ASSERT_TRUE(r.errors.empty());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(dir.read("ORLERROR.LOG").find(GetParam().description), std::string::npos)
        << dir.read("ORLERROR.LOG");
}

INSTANTIATE_TEST_SUITE_P(Runtime, Limits, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    // Test names may hold only letters, digits and underscores, so "absurd text" becomes
    // absurd_text. Two case names must not differ in punctuation alone.
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

// Three passes show that the stack is usable again after each overflow. Deep2(100) then recurses
// to 0 and adds 1 per level, giving 100.
TEST(Limits, ARecoveredOverflowLeavesAWorkingProgram) {
    test::ScratchDir dir;
    const test::RunResult r = test::runSource(
        "PROCEDURE Main\n"
        "   LOCAL e, i\n"
        "   FOR i := 1 TO 3\n"
        "      BEGIN SEQUENCE\n"
        "         Deep(1)\n"
        "      RECOVER USING e\n"
        "         ?? e:description, ''\n"
        "      END SEQUENCE\n"
        "   NEXT\n"
        "   ? Deep2(100)\n"
        "RETURN\n"
        "FUNCTION Deep(n)\n"
        "RETURN Deep(n + 1)\n"
        "FUNCTION Deep2(n)\n"
        "RETURN IIf(n == 0, 0, 1 + Deep2(n - 1))\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "stack overflow stack overflow stack overflow 100\n");
}

}  // namespace
}  // namespace tvx
