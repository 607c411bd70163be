// Call stack: cutting the kernel's text into entries, resolving entries to source files,
// the frame items and the call-stack list's refresh.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "kernel_fixture.h"
#include "orldapi/context/call_stack_item.h"
#include "orldapi/context/call_stack_list.h"
#include "orldapi/context/call_stack_reader.h"
#include "orldapi/core/value_text.h"
#include "orldapi/session/debug_api.h"

namespace orl {
namespace {

using Texts = std::vector<std::string>;

// Call-stack text is first cut into entries, then each entry is matched to a source file, and the
// list turns the matched ones into items; the tests follow that path. A line feed ends an entry
// and does not open another, so "0:A 1\n1:B 2\n" gives two entries and "\n" a single empty one. An
// empty line between two entries counts, blanks are kept, and an empty text gives none. Between
// stops the session keeps the file and procedure names it has read, so many tests here also count
// the kernel calls.
TEST(CallStackText, IsCutAtLineFeeds) {
    const struct {
        std::string text;
        Texts entries;
    } cases[] = {
        {"0:MAIN 12", {"0:MAIN 12"}},
        {"0:A 1\n1:B 2", {"0:A 1", "1:B 2"}},
        {"0:A 1\n1:B 2\n", {"0:A 1", "1:B 2"}},
        {"0:A 1\n\n1:B 2", {"0:A 1", "", "1:B 2"}},
        {"\n", {""}},
        {"0:A 1\n ", {"0:A 1", " "}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitCallStackText(c.text), c.entries);
    }
}

// A program of three files: MAIN and the method ORDER:SAVE, and a procedure FOO in two
// files whose first lines differ.
class CallStackTest : public test::ScriptedKernelTest {
protected:
    std::shared_ptr<DebugAPI> session = DEBUGAPI().New();

    void SetUp() override {
        // The handle is set by hand because no program is loaded here; the session passes it to
        // the kernel with its reads.
        session->handle = 4;
        useFiles("/src/main.prg", "/src/order.prg", "/src/late.prg");
    }

    // The order of the arguments is the order in which files are searched, which decides between
    // the two procedures named FOO.
    void useFiles(const std::string& main, const std::string& order, const std::string& late) {
        kernel->files = Value::array({main, order, late});
        // Methods are listed in the kernel's form, such as @ORDER@I@SAVE, while the first lines
        // below are kept under the readable form (I)ORDER:SAVE. The name has to be converted
        // before a first line is asked for.
        kernel->procedures = {
            {main, Value::array({"MAIN", "FOO"})},
            {order, Value::array({"@ORDER@I@INIT", "@ORDER@I@SAVE", "@ORDER@I@S"})},
            {late, Value::array({"FOO"})},
        };
        kernel->firstLines = {
            {{main, "MAIN"}, 1},           {{main, "FOO"}, 50},
            {{order, "(I)ORDER:INIT"}, 5}, {{order, "(I)ORDER:SAVE"}, 30},
            {{order, "(I)ORDER:S"}, 60},   {{late, "FOO"}, 10},
        };
    }
};

TEST_F(CallStackTest, SessionResolvesEntriesToTheirFiles) {
    const struct {
        const char* label;
        std::string text;
        // An entry that finds no file keeps the kernel's text, prefix first and then procedure and
        // line. A resolved one has the line in second place and the file at the end. Prefix and
        // procedure carry over from the entry before when missing: "7:MAIN" has no blank, so MAIN
        // is taken as its line, the procedure stays SAVE, and nothing resolves.
        Texts entries;
    } cases[] = {
        {"plain procedure", "0:MAIN 12", {"0:12:MAIN:/src/main.prg"}},
        {"method, demangled", "1:@ORDER@I@SAVE 40", {"1:40:(I)ORDER:SAVE:/src/order.prg"}},
        {"names compared in upper case, the entry's own kept",
         "0:main 12",
         {"0:12:main:/src/main.prg"}},
        {"line before the first line of one FOO, resolved by the next",
         "2:FOO 20",
         {"2:20:FOO:/src/late.prg"}},
        {"line after both first lines: the first file's FOO",
         "2:FOO 70",
         {"2:70:FOO:/src/main.prg"}},
        {"line before every FOO stays in kernel form", "2:FOO 5", {"2:FOO 5"}},
        {"unknown procedure stays in kernel form", "3:NOWHERE 7", {"3:NOWHERE 7"}},
        {"entries trimmed, trailing line feed", "  0:MAIN 12  \n", {"0:12:MAIN:/src/main.prg"}},
        {"empty line is an entry of its own",
         "0:MAIN 12\n\n1:MAIN 3",
         {"0:12:MAIN:/src/main.prg", "", "1:3:MAIN:/src/main.prg"}},
        {"entry without prefix keeps the prefix before",
         "5:MAIN 12\nMAIN 14",
         {"5:12:MAIN:/src/main.prg", "5:14:MAIN:/src/main.prg"}},
        {"entry without blank keeps the procedure before, its line is the word",
         "5:@ORDER@I@SAVE 40\n7:MAIN",
         {"5:40:(I)ORDER:SAVE:/src/order.prg", "7:MAIN"}},
        {"first entry without prefix has an empty one", "MAIN 12", {":12:MAIN:/src/main.prg"}},
        {"entry without colon or blank", "garbage", {"garbage"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Only the text changes from case to case. No command runs in between, so all cases share
        // the names read by the first one that needed them.
        kernel->callStack = c.text;
        EXPECT_EQ(session->getCallStack(), c.entries);
    }
}

TEST_F(CallStackTest, UnreadableCallStackGivesNoEntries) {
    kernel->callStack = "0:MAIN 12";
    kernel->callStackReadable = false;
    EXPECT_TRUE(session->getCallStack().empty());
    // The text is read first, and without it there is nothing to resolve, so the file names are
    // not asked for.
    EXPECT_EQ(kernel->count("_DBGGETFILENAMES"), 0);
}

// Five frames are resolved with the fewest questions. NOWHERE is looked for in all three files,
// twice, and FOO in two of them, which would multiply the calls if answers were not kept.
TEST_F(CallStackTest, FilesAndProceduresAreReadOncePerStop) {
    // Frames that look in every file: the kernel is still asked once per file.
    kernel->callStack = "0:NOWHERE 1\n1:FOO 20\n2:FOO 5\n3:@ORDER@I@SAVE 40\n4:NOWHERE 2";
    const Texts resolved = session->getCallStack();
    EXPECT_EQ(kernel->count("_DBGREADCALLSTACK"), 1);
    EXPECT_EQ(kernel->count("_DBGGETFILENAMES"), 1);
    EXPECT_EQ(kernel->count("_DBGGETMODULEPROCEDURES"), 3);
    // One first-line question per (file, procedure) that matched a frame's name.
    EXPECT_EQ(kernel->count("_DBGGETFIRSTPROCEDURELINE"), 3);

    // Later reads in the same stop ask for the call-stack text only, and resolve alike.
    const std::size_t before = kernel->calls.size();
    EXPECT_EQ(session->getCallStack(), resolved);
    const auto list = DBGCALLSTACKLIST().New(session);
    list->refresh();
    EXPECT_EQ(list->count(), 2u);
    // The loop starts at the calls made after the first resolution, so a single question for names
    // by the session or the list fails here.
    for (std::size_t i = before; i < kernel->calls.size(); ++i)
        EXPECT_EQ(kernel->calls[i], "_DBGREADCALLSTACK");
    list->destroy();
}

// Each of these calls has to drop the names kept for the stop. A call that keeps them would
// resolve frames against files of the state before, which no error would reveal.
TEST_F(CallStackTest, EveryRunOrStepCommandReadsTheNamesAfresh) {
    const struct {
        const char* label;
        std::function<void(DebugAPI&)> command;
    } commands[] = {
        {"stepOver", [](DebugAPI& s) { s.stepOver(); }},
        {"redoStepOver", [](DebugAPI& s) { s.redoStepOver(); }},
        {"stepBack", [](DebugAPI& s) { s.stepBack(); }},
        {"stepInto", [](DebugAPI& s) { s.stepInto(); }},
        {"go", [](DebugAPI& s) { s.go(); }},
        {"goUntil", [](DebugAPI& s) { s.goUntil("/new/main.prg", 20); }},
        {"killDebuggee", [](DebugAPI& s) { s.killDebuggee(); }},
        {"addSourcePath", [](DebugAPI& s) { s.addSourcePath("/other"); }},
    };
    kernel->callStack = "0:FOO 20";
    for (const auto& c : commands) {
        SCOPED_TRACE(c.label);
        useFiles("/src/main.prg", "/src/order.prg", "/src/late.prg");
        // Drops what the case before has left, so that the next line reads and keeps the names
        // just set. Without both, the old path expected further down could not appear.
        session->stepOver();
        session->getCallStack();
        // The program now names its files differently; the next stop must see it.
        useFiles("/new/main.prg", "/new/order.prg", "/new/" + std::string(c.label) + ".prg");
        const int filesBefore = kernel->count("_DBGGETFILENAMES");
        EXPECT_EQ(session->getCallStack(), (Texts{"0:20:FOO:/src/late.prg"}));  // same stop
        c.command(*session);
        EXPECT_EQ(session->getCallStack(),
                  (Texts{"0:20:FOO:/new/" + std::string(c.label) + ".prg"}));
        // Exactly one more reading: none for the repeated call in the same stop, one after the
        // command.
        EXPECT_EQ(kernel->count("_DBGGETFILENAMES"), filesBefore + 1);
    }
}

TEST_F(CallStackTest, AnotherProgramReadsTheNamesAfresh) {
    kernel->callStack = "0:FOO 20";
    session->getCallStack();
    useFiles("/new/main.prg", "/new/order.prg", "/new/late.prg");
    // It is the unload that must drop the names. The handle cannot tell the two programs apart, as
    // it is 4 both times.
    session->unload();
    session->handle = 4;  // the next program may get the same handle
    EXPECT_EQ(session->getCallStack(), (Texts{"0:20:FOO:/new/late.prg"}));
}

// Works on a mock in place of the scripted kernel, which lets a test fix the arguments and the
// number of calls for each function and refuse single reads.
class CallStackKernelCalls : public test::MockKernelTest {};

// All four files list P1, P2 and P3, so P1 and P2 are found in /a.prg at once. X and Y are in no
// file and force a search through all four, the second time without asking again.
TEST_F(CallStackKernelCalls, OneResolutionAsksEachFileOnce) {
    using ::testing::_;
    using ::testing::DoAll;
    using ::testing::Return;
    using ::testing::SetArgReferee;
    const auto session = DEBUGAPI().New();
    session->handle = 4;
    const Value files = Value::array({"/a.prg", "/b.prg", "/c.prg", "/d.prg"});
    EXPECT_CALL(*kernel, _DBGREADCALLSTACK(Value(4), _))
        .WillOnce(DoAll(SetArgReferee<1>(Value("0:P1 10\n1:X 5\n2:P2 10\n3:Y 7\n4:P1 12")),
                        Return(Value(true))));
    EXPECT_CALL(*kernel, _DBGGETFILENAMES(Value(4), _))
        .WillOnce(DoAll(SetArgReferee<1>(files), Return(Value(true))));
    EXPECT_CALL(*kernel, _DBGGETMODULEPROCEDURES(Value(4), _, _))
        .Times(4)
        .WillRepeatedly(
            DoAll(SetArgReferee<2>(Value::array({"P1", "P2", "P3"})), Return(Value(true))));
    // Two questions for three matching frames, one for P1 and one for P2; the second P1 frame uses
    // the kept answer.
    EXPECT_CALL(*kernel, _DBGGETFIRSTPROCEDURELINE(Value(4), Value("/a.prg"), _))
        .Times(2)
        .WillRepeatedly(Return(Value(1)));
    EXPECT_EQ(session->getCallStack(),
              (Texts{"0:10:P1:/a.prg", "1:X 5", "2:10:P2:/a.prg", "3:Y 7", "4:12:P1:/a.prg"}));
}

// A read the kernel refuses is not kept for the stop: the next resolution in the same stop
// asks it again (file names, a file's procedures, a first line), and once answered it is
// kept. A file whose procedures were refused is passed over, the files after it searched.
TEST_F(CallStackKernelCalls, RefusedReadsAreAskedAgainByTheNextResolution) {
    using ::testing::_;
    using ::testing::DoAll;
    using ::testing::Return;
    using ::testing::SetArgReferee;
    const auto session = DEBUGAPI().New();
    session->handle = 4;
    // The call-stack text itself is read by every getCallStack, four times here, so it is the one
    // call without a fixed number.
    EXPECT_CALL(*kernel, _DBGREADCALLSTACK(Value(4), _))
        .WillRepeatedly(DoAll(SetArgReferee<1>(Value("0:P1 10\n1:P2 20")), Return(Value(true))));
    // The WillOnce chain also limits the calls: refused in the first resolution, answered in the
    // second, and a third question would fail the test.
    EXPECT_CALL(*kernel, _DBGGETFILENAMES(Value(4), _))
        .WillOnce(Return(Value(false)))
        .WillOnce(DoAll(SetArgReferee<1>(Value::array({"/a.prg", "/b.prg"})), Return(Value(true))));
    // The first answer is given in the second resolution, since the first one ends without file
    // names.
    EXPECT_CALL(*kernel, _DBGGETMODULEPROCEDURES(Value(4), Value("/a.prg"), _))
        .WillOnce(Return(Value(false)))
        .WillOnce(DoAll(SetArgReferee<2>(Value::array({"P1"})), Return(Value(true))));
    // Answered once and kept, although /a.prg was refused in the same resolution: what is kept is
    // decided file by file.
    EXPECT_CALL(*kernel, _DBGGETMODULEPROCEDURES(Value(4), Value("/b.prg"), _))
        .WillOnce(DoAll(SetArgReferee<2>(Value::array({"P2"})), Return(Value(true))));
    // The first line of P2 is refused once: the frame is taken as in P2 meanwhile.
    EXPECT_CALL(*kernel, _DBGGETFIRSTPROCEDURELINE(Value(4), Value("/b.prg"), Value("P2")))
        .WillOnce(Return(Value()))
        .WillOnce(Return(Value(25)));
    // Asked in the third resolution, the first in which the procedures of /a.prg are known, and
    // kept for the fourth.
    EXPECT_CALL(*kernel, _DBGGETFIRSTPROCEDURELINE(Value(4), Value("/a.prg"), Value("P1")))
        .WillOnce(Return(Value(1)));

    // File names refused: nothing resolves.
    EXPECT_EQ(session->getCallStack(), (Texts{"0:P1 10", "1:P2 20"}));
    // Names read; /a.prg refused, /b.prg searched all the same.
    EXPECT_EQ(session->getCallStack(), (Texts{"0:P1 10", "1:20:P2:/b.prg"}));
    // /a.prg read now; P2's first line is 25, after the frame's line.
    EXPECT_EQ(session->getCallStack(), (Texts{"0:10:P1:/a.prg", "1:P2 20"}));
    // Everything answered is kept: no further reads of names.
    EXPECT_EQ(session->getCallStack(), (Texts{"0:10:P1:/a.prg", "1:P2 20"}));
}

// What the list's items show: {frame, line, procedure, file}.
using Rows = std::vector<std::array<std::string, 4>>;

Rows rowsOf(const DBGList& list) {
    Rows rows;
    for (const ItemPtr& item : list.getItems()) {
        const auto frame = std::dynamic_pointer_cast<DBGCallstackItem>(item);
        // An item of another class empties the whole result, so a comparison with expected rows
        // fails and no null pointer is used.
        if (!frame) return {};
        rows.push_back({frame->getFrame().asString(), frame->getLine().asString(),
                        frame->getProc().asString(), frame->getFile().asString()});
    }
    return rows;
}

// Frames 0, 2 and 4 of the kernel's text are left and get the numbers 0, 1 and 2. A frame number
// in the list is therefore a place among the shown frames and can differ from the kernel's.
TEST_F(CallStackTest, ListLeavesOutUnresolvedFramesAndRenumbersTheRest) {
    kernel->callStack = "0:MAIN 12\n1:@NOCLASS@I@RUN 9\n2:@ORDER@I@SAVE 40\n3:NOWHERE 1\n4:FOO 20";
    const auto list = DBGCALLSTACKLIST().New(session);
    // Three rows and still 2: the result says that the list was rebuilt, not how many items it
    // has.
    EXPECT_EQ(list->refresh(), 2);
    EXPECT_EQ(rowsOf(*list), (Rows{{"0", "12", "MAIN", "/src/main.prg"},
                                   {"1", "40", "(I)ORDER:SAVE", "/src/order.prg"},
                                   {"2", "20", "FOO", "/src/late.prg"}}));
}

// A method's name and a Windows path both contain colons, as in
// "0:40:(I)ORDER:SAVE:C:\src\order.prg". The list has to find where the procedure ends and the
// file begins, under either path convention and also when the file name has no directory.
TEST_F(CallStackTest, MethodFramesKeepTheWholeMethodNameUnderBothConventions) {
    const struct {
        const char* label;
        PathConventions conventions;
        std::string main, order;
    } cases[] = {
        {"posix", PathConventions::posix(), "/src/main.prg", "/src/order.prg"},
        {"windows", PathConventions::windows(), "C:\\src\\main.prg", "C:\\src\\order.prg"},
        {"posix, relative names", PathConventions::posix(), "main.prg", "order.prg"},
        {"windows, relative names", PathConventions::windows(), "main.prg", "order.prg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto host = std::make_shared<Platform>();
        host->setConventions(c.conventions);
        // Declared inside the loop, so each case has its own guard, which ends with the case.
        test::PlatformGuard platformGuard(host);
        useFiles(c.main, c.order, "late.prg");
        session->stepOver();  // a new stop, where the new names are read
        // "(I)ORDER:S" has a one-letter method name: "S:C:\..." must not pass for a drive.
        kernel->callStack = "0:@ORDER@I@SAVE 40\n1:MAIN 12\n2:@ORDER@I@S 61";
        const auto list = DBGCALLSTACKLIST().New(session);
        list->refresh();
        EXPECT_EQ(rowsOf(*list), (Rows{{"0", "40", "(I)ORDER:SAVE", c.order},
                                       {"1", "12", "MAIN", c.main},
                                       {"2", "61", "(I)ORDER:S", c.order}}));
    }
}

// A new item shows "0" for line and frame and empty texts elsewhere. The four setters are called
// in the order of the row's first four columns, with a different text each, so two mixed-up
// columns would be noticed.
TEST(CallstackItem, NewItemAndRow) {
    const auto item = DBGCALLSTACKITEM().New();
    EXPECT_EQ(valueToText(item->getAsArray()),
              valueToText(Value::array({"", "", "0", "0", "", ""})));
    item->setFile("/src/main.prg");
    item->setProc("MAIN");
    item->setLine("12");
    item->setFrame("0");
    EXPECT_EQ(valueToText(item->getAsArray()),
              valueToText(Value::array({"/src/main.prg", "MAIN", "12", "0", "", ""})));
    EXPECT_EQ(item->className(), "DBGCallstackItem");
    EXPECT_EQ(DBGCALLSTACKITEM().className(), "DBGCallstackItem");
}

// One step of a refresh sequence on the call-stack list.
struct CallStackStep {
    const char* label;
    std::string text;
    // False makes the kernel refuse the call-stack text, which empties the list; the items from
    // before are not kept.
    bool readable;
    // While true, refresh returns 0 and leaves the items alone, even if the text has changed.
    bool inCallStack;
    // 2 when the items were rebuilt, 0 when they were kept. A changed line alone, FOO 20 to FOO
    // 21, also rebuilds the whole list.
    int result;
    // Whether the list still holds the very same item objects, not just equal contents.
    bool sameItems;
    std::vector<std::string> frames;  // procedure of each item
};

// One list goes through all steps, so each step starts from the items the step before left and the
// order matters. The step "changed" uses the same text as the one before it, and only then is the
// new text taken over.
TEST_F(CallStackTest, ListRefreshFollowsTheCallStackStepByStep) {
    const std::string two = "0:@ORDER@I@SAVE 40\n1:MAIN 12";
    const std::string three = "0:FOO 20\n1:@ORDER@I@SAVE 40\n2:MAIN 12";
    const CallStackStep steps[] = {
        {"first refresh fills the list", two, true, false, 2, false, {"(I)ORDER:SAVE", "MAIN"}},
        {"unchanged", two, true, false, 0, true, {"(I)ORDER:SAVE", "MAIN"}},
        {"changed while in the call stack: kept",
         three,
         true,
         true,
         0,
         true,
         {"(I)ORDER:SAVE", "MAIN"}},
        {"changed", three, true, false, 2, false, {"FOO", "(I)ORDER:SAVE", "MAIN"}},
        {"same frames, other line",
         "0:FOO 21\n1:@ORDER@I@SAVE 40\n2:MAIN 12",
         true,
         false,
         2,
         false,
         {"FOO", "(I)ORDER:SAVE", "MAIN"}},
        {"unreadable: rebuilt empty", three, false, false, 2, false, {}},
        {"empty list is filled again",
         three,
         true,
         false,
         2,
         false,
         {"FOO", "(I)ORDER:SAVE", "MAIN"}},
    };
    const auto list = DBGCALLSTACKLIST().New(session);
    for (const CallStackStep& step : steps) {
        SCOPED_TRACE(step.label);
        kernel->callStack = step.text;
        kernel->callStackReadable = step.readable;
        kernel->inCallStack = step.inCallStack;
        const int readsBefore = kernel->count("_DBGREADCALLSTACK");
        // The copy shares ownership of the items, so they can still be asked for their validity
        // after the list has replaced them.
        const std::vector<ItemPtr> before = list->getItems();
        Value changes;
        EXPECT_EQ(list->refresh(changes), step.result);
        // Unlike the variable lists, this one hands out no change records: the value passed in
        // stays NIL even when the result is 2.
        EXPECT_TRUE(changes.isNil());
        // Being in the call stack has to be noticed before the read, so the number of reads may
        // not grow.
        if (step.inCallStack) {
            EXPECT_EQ(kernel->count("_DBGREADCALLSTACK"), readsBefore);
        }
        const std::vector<ItemPtr> after = list->getItems();
        if (!before.empty()) {
            // Compares the pointers, so items built anew with equal contents count as different.
            EXPECT_EQ(after == before, step.sameItems);
        }
        std::vector<std::string> procedures;
        for (const auto& row : rowsOf(*list)) procedures.push_back(row[2]);
        EXPECT_EQ(procedures, step.frames);
        for (const ItemPtr& item : after) EXPECT_TRUE(item->getValid());
        if (!step.sameItems) {
            // Replaced items are marked invalid, which lets a holder of an old item see that it no
            // longer belongs to the list.
            for (const ItemPtr& old : before) EXPECT_FALSE(old->getValid());
        }
    }
}

// Without a session there is no one to ask, so the kernel is not called. The refresh still reports
// 2 with no items, as in the unreadable step above, so the result alone does not show that frames
// exist.
TEST_F(CallStackTest, ListWithoutOwnerReadsNothing) {
    kernel->callStack = "0:MAIN 12";
    const auto list = DBGCALLSTACKLIST().New();
    EXPECT_EQ(list->refresh(), 2);
    EXPECT_EQ(list->count(), 0u);
    EXPECT_EQ(kernel->count("_DBGREADCALLSTACK"), 0);
    EXPECT_EQ(list->className(), "DBGCallstackList");
}

}  // namespace
}  // namespace orl
