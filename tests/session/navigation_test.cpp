// Source and procedure navigation: the current position, module, file and procedure reads,
// and procedure names between the kernel's form and the readable form.
#include <gtest/gtest.h>

#include "kernel_fixture.h"
#include "orldapi/core/value_text.h"
#include "orldapi/session/debug_api.h"

namespace orl {
namespace {

using ::testing::Return;

// Checks the session's navigation calls against good, refused and garbled kernel answers. Each
// test fills the scripted kernel first and then reads through the session, whose handle is set in
// SetUp. Procedure names cross in both directions: demangle makes the kernel's form readable on
// the way out, and revertDemangled restores it for calls such as setProcedure. A kernel that
// appends to the procedure array and one that replaces it are tested apart, because getProcedures
// gives different results for them. A mock at the end checks the exact arguments of the calls that
// are passed through.
class NavigationTest : public test::ScriptedKernelTest {
protected:
    void SetUp() override { api->handle = 1; }
    std::shared_ptr<DebugAPI> api = DEBUGAPI().New();
};

// The input and the expected result. Both name tests share it, so the test decides which side is
// the kernel's form.
struct NameCase {
    const char* from;
    const char* to;
};

TEST_F(NavigationTest, DemangleGivesTheReadableForm) {
    const NameCase cases[] = {
        {"@DEBUGAPI@I@INIT", "(I)DEBUGAPI:INIT"},
        {"@DBGLIST@C@INITCLASS", "(C)DBGLIST:INITCLASS"},
        {"3:@DBGLIST@I@INIT 120", "3:(I)DBGLIST:INIT 120"},  // text before "@" stays in front
        {"@@INIT_MAIN", "MAIN"},
        {"@@EXIT_CLEANUP", "CLEANUP"},
        // A method whose name begins with INIT_ is a method, not a start-up procedure.
        {"@CLS@I@INIT_X", "(I)CLS:INIT_X"},
        {"MAIN", "MAIN"},
        {"X@Y", "X@Y"},
        {"(I)DEBUGAPI:INIT", "(I)DEBUGAPI:INIT"},  // already readable: unchanged
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(api->demangle(c.from), c.to);
        // Demangling a readable name must change nothing: "@DEBUGAPI@I@INIT" gives
        // "(I)DEBUGAPI:INIT", and a second pass has to leave that alone. Callers may then demangle
        // a name without knowing which form it has.
        EXPECT_EQ(api->demangle(api->demangle(c.from)), c.to);
    }
}

// This is no exact inverse of demangle. "@@INIT_MAIN" is read as "MAIN", and "MAIN" stays "MAIN"
// here, so the start-up prefix cannot be regained.
TEST_F(NavigationTest, RevertDemangledGivesTheKernelForm) {
    const NameCase cases[] = {
        {"(I)DEBUGAPI:INIT", "@DEBUGAPI@I@INIT"},
        {"(C)DBGLIST:INITCLASS", "@DBGLIST@C@INITCLASS"},
        {"3:(I)X:Y", "@X@I@Y"},  // text before the marker is not kept
        {"(I)CLS", "(I)CLS"},    // no ":" after the marker
        {"(C):RUN", "@@C@RUN"},
        {"MAIN", "MAIN"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(api->revertDemangled(c.from), c.to);
    }
}

TEST_F(NavigationTest, CurrentFileAndLineComeFromTheKernelOrAreNeutral) {
    kernel->currentFile = "main.prg";
    kernel->currentLine = 12;
    EXPECT_EQ(api->getCurrentFile(), Value("main.prg"));
    EXPECT_EQ(api->getCurrentLine(), Value(12));
    // One kernel call for each getter: both ask for the whole position and use their half of it,
    // so nothing is kept between reads.
    EXPECT_EQ(kernel->count("_DBGGETCURRENTFILEANDLINE"), 2);

    kernel->currentFile = Value();  // garbled: the kernel claims success but gives no text
    // The line is a text here, not a number. It must give 0 and not be converted to 12.
    kernel->currentLine = "12";
    EXPECT_EQ(api->getCurrentFile(), Value(""));
    EXPECT_EQ(api->getCurrentLine(), Value(0));

    // Valid values are put back first, so the neutral answers below can come only from the unknown
    // position.
    kernel->currentFile = "main.prg";
    kernel->currentLine = 12;
    kernel->positionKnown = false;
    EXPECT_EQ(api->getCurrentFile(), Value(""));
    EXPECT_EQ(api->getCurrentLine(), Value(0));
}

TEST_F(NavigationTest, ModuleAndFileReadsGiveArraysOrEmptyOnes) {
    kernel->modules = Value::array({"APP"});
    kernel->files = Value::array({"main.prg", "util.prg"});
    kernel->moduleFiles["APP"] = Value::array({"main.prg"});
    kernel->moduleOfFile["main.prg"] = "APP";

    EXPECT_EQ(valueToText(api->getModules()), "{\"APP\"}");
    EXPECT_EQ(api->getFiles().len(), 2u);
    EXPECT_EQ(api->getFilesOfModule("APP").at(1), Value("main.prg"));
    // An unknown module must give a real array of length 0, not NIL, so that callers can loop over
    // the result without a test.
    EXPECT_TRUE(api->getFilesOfModule("NONE").isArray());
    EXPECT_EQ(api->getFilesOfModule("NONE").len(), 0u);
    EXPECT_EQ(api->getModuleOfFile("main.prg"), Value("APP"));
    EXPECT_EQ(api->getModuleOfFile("unknown.prg"), Value(""));
}

// The same names are stored under the file and the module, so any difference comes from the
// session: entry 2 is "(I)CLS:RUN" when read by file and stays "@CLS@I@RUN" when read by module.
TEST_F(NavigationTest, ProceduresOfAFileAreReadableThoseOfAModuleInKernelForm) {
    const Value names = Value::array({"MAIN", "@CLS@I@RUN", "@CLS@C@NEW"});
    kernel->procedures["main.prg"] = names;
    kernel->procedures["APP"] = names;

    const Value ofFile = api->getProceduresOfFile("main.prg");
    ASSERT_EQ(ofFile.len(), 3u);
    EXPECT_EQ(ofFile.at(2), Value("(I)CLS:RUN"));
    EXPECT_EQ(ofFile.at(3), Value("(C)CLS:NEW"));
    EXPECT_EQ(api->getProceduresOfModule("APP").at(2), Value("@CLS@I@RUN"));
    EXPECT_EQ(api->getProceduresOfFile("none.prg").len(), 0u);
    EXPECT_EQ(api->getProceduresOfModule("NONE").len(), 0u);
}

// A kernel that appends each file's procedures to the array it is given.
class AppendingKernel : public test::ScriptedKernel {
public:
    // The base kernel fills a local value, whose entries are then added behind whatever earlier
    // calls left in result. A refused file returns before result is touched.
    Value _DBGGETMODULEPROCEDURES(const Value& h, const Value& file, Value& result) override {
        Value mine;
        if (!ScriptedKernel::_DBGGETMODULEPROCEDURES(h, file, mine).isTrue()) return false;
        for (std::size_t i = 1; i <= mine.len(); ++i) result.append(mine.at(i));
        return true;
    }
};

// a.prg adds one name, b.prg is refused and adds none, c.prg adds two, which makes three in file
// order. A fresh array for each file would lose the first name, and a loop that ended at the
// refusal would lose the last two.
TEST(Navigation, GetProceduresHandsTheSameArrayToTheKernelForEveryFile) {
    const auto kernel = std::make_shared<AppendingKernel>();
    test::KernelGuard guard(kernel);
    kernel->files = Value::array({"a.prg", "b.prg", "c.prg"});
    kernel->procedures["a.prg"] = Value::array({"@A@I@RUN"});
    kernel->procedures["c.prg"] = Value::array({"@C@C@NEW", "MAIN"});  // b.prg is refused
    const auto api = DEBUGAPI().New();

    const Value all = api->getProcedures();
    ASSERT_EQ(all.len(), 3u);
    EXPECT_EQ(all.at(1), Value("(I)A:RUN"));
    EXPECT_EQ(all.at(2), Value("(C)C:NEW"));
    EXPECT_EQ(all.at(3), Value("MAIN"));
}

// Here each read overwrites the array, so "A1" is gone once c.prg has been read. What
// getProcedures returns therefore depends on how the kernel fills the array.
TEST_F(NavigationTest, GetProceduresOfAReplacingKernelHoldsTheLastReadFile) {
    kernel->files = Value::array({"a.prg", "c.prg"});
    kernel->procedures["a.prg"] = Value::array({"A1"});
    kernel->procedures["c.prg"] = Value::array({"@C@I@RUN"});
    const Value all = api->getProcedures();
    ASSERT_EQ(all.len(), 1u);
    EXPECT_EQ(all.at(1), Value("(I)C:RUN"));
}

TEST_F(NavigationTest, CurrentFrameIsTheContextOrNil) {
    kernel->context = Value::array({"main.prg", 4, "MAIN"});
    const Value frame = api->getCurrentFrame();
    ASSERT_EQ(frame.len(), 3u);
    EXPECT_EQ(frame.at(1), Value("main.prg"));
    EXPECT_EQ(frame.at(3), Value("MAIN"));
    // The context itself is still filled in, so NIL comes from the refusal alone. Unlike the list
    // reads, this one has no empty array as its neutral answer.
    kernel->contextKnown = false;
    EXPECT_TRUE(api->getCurrentFrame().isNil());
}

class NavigationMockTest : public test::MockKernelTest {
protected:
    void SetUp() override { api->handle = 7; }
    std::shared_ptr<DebugAPI> api = DEBUGAPI().New();
};

TEST_F(NavigationMockTest, PassThroughCallsHandTheKernelTheirArgumentsAndAnswer) {
    EXPECT_CALL(*kernel, _DBGADDSOURCEPATH(Value(7), Value("/src"))).WillOnce(Return(true));
    EXPECT_CALL(*kernel, _DBGSEARCHSOURCEFILE(Value(7), Value("a.prg")))
        .WillOnce(Return(Value("/src/a.prg")));
    // The procedure name is handed on in its readable form, as the caller gave it. Only
    // setProcedure, below, turns "(I)C:RUN" into "@C@I@RUN" before the kernel sees it.
    EXPECT_CALL(*kernel, _DBGGETFIRSTPROCEDURELINE(Value(7), Value("a.prg"), Value("(I)C:RUN")))
        .WillOnce(Return(Value(30)));
    EXPECT_CALL(*kernel, _DBGGETPROCEDURELINE(Value(7), Value("a.prg"), Value(33)))
        .WillOnce(Return(Value("RUN")));
    EXPECT_CALL(*kernel, _DBGSETPROCEDURE(Value(7), Value("@C@I@RUN"), Value(2), Value("x")))
        .WillOnce(Return(Value(true)));

    EXPECT_EQ(api->addSourcePath("/src"), Value(true));
    EXPECT_EQ(api->searchForSourceFile("a.prg"), Value("/src/a.prg"));
    EXPECT_EQ(api->getFirstLineOfProcedure("a.prg", "(I)C:RUN"), Value(30));
    EXPECT_EQ(api->getProcedureAtLine("a.prg", 33), Value("RUN"));
    EXPECT_EQ(api->setProcedure("(I)C:RUN", 2, "x"), Value(true));
}

}  // namespace
}  // namespace orl
