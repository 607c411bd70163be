// The session's breakpoint table: records, operations with and without a loaded program,
// refused input, and the message files that records hold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kernel_fixture.h"
#include "orldapi/core/value_text.h"
#include "orldapi/session/breakpoint_record.h"
#include "orldapi/session/debug_api.h"
#include "temp_dir.h"

namespace orl {
namespace {

// The host's real files, with every write and close noted.
class RecordingPlatform : public Platform {
public:
    std::vector<std::pair<long, std::string>> appended;
    std::vector<long> closed;

    bool appendToFile(long handle, const std::string& text) override {
        appended.emplace_back(handle, text);
        return Platform::appendToFile(handle, text);
    }
    bool closeFile(long handle) override {
        closed.push_back(handle);
        return Platform::closeFile(handle);
    }
};

class BreakpointTable : public test::ScriptedKernelTest {
protected:
    std::shared_ptr<RecordingPlatform> host = std::make_shared<RecordingPlatform>();
    test::PlatformGuard platformGuard{host};
    std::shared_ptr<DebugAPI> session = DEBUGAPI().New();
    test::TempDir dir;

    void loadProgram() {
        // A name with a directory part is started as given, without a PATH search.
        ASSERT_TRUE(session->load("dir/prog.exe"));
        kernel->calls.clear();
    }

    // Has the session open a real message file for the breakpoint the way a hit does (the
    // hit writes "hit\r\n" into it), then puts the record's settings and counter back and
    // forgets the hit's calls and writes; answers the file's handle.
    long openMessageFile(const std::string& name, const std::string& file, int line) {
        Value record = session->getBreakpointOfFile(file, line);
        record.set(BP_MESSAGE_ACTION, BP_MESSAGE_TO_FILE);
        record.set(BP_MESSAGE_TEMPLATE, "hit");
        record.set(BP_MESSAGE_FILE, dir.file(name));
        const Value loaded = session->handle;
        if (loaded == Value(0)) session->handle = 1;  // a hit needs a program
        kernel->currentFile = file;
        kernel->currentLine = line;
        bool stop = false;
        EXPECT_TRUE(session->ProcessUserBreakpoint(stop));
        session->handle = loaded;
        record.set(BP_MESSAGE_ACTION, BP_MESSAGE_NONE);
        record.set(BP_MESSAGE_TEMPLATE, BP_DEFAULT_TEMPLATE);
        record.set(BP_MESSAGE_FILE, "");
        record.set(BP_HIT_COUNT, 0);
        host->appended.clear();
        kernel->calls.clear();
        const Value handle = record.at(BP_MESSAGE_HANDLE);
        EXPECT_TRUE(handle.isNumber() && handle.asNumber() >= 0);
        return static_cast<long>(handle.asInteger());
    }

    std::string table() { return valueToText(session->getAllBreakpoints()); }
};

// One operation on the table and what it must give.
struct Step {
    const char* op;  // "set", "reset", "toggle" or "state"
    const char* file;
    int line;
    Value result;
    Value stateAfter;        // NIL: the line has no record afterwards
    const char* kernelCall;  // the one kernel call the step makes, "" for none
};

Value apply(DebugAPI& session, const Step& step) {
    const std::string op = step.op;
    if (op == "set") return session.setBreakpoint(step.file, step.line);
    if (op == "reset") return session.resetBreakpoint(step.file, step.line);
    if (op == "toggle") return session.toggleBreakpoint(step.file, step.line);
    return session.getBreakpointState(step.file, step.line);
}

void runSteps(DebugAPI& session, test::ScriptedKernel& kernel, const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i + 1 << ": " << step.op << " " << step.file
                                        << " " << step.line);
        kernel.calls.clear();
        EXPECT_EQ(apply(session, step), step.result);
        const Value record = session.getBreakpointOfFile(step.file, step.line);
        EXPECT_EQ(record.at(BP_STATE), step.stateAfter);
        const std::vector<std::string> expectedCalls =
            *step.kernelCall ? std::vector<std::string>{step.kernelCall}
                             : std::vector<std::string>{};
        EXPECT_EQ(kernel.calls, expectedCalls);
    }
}

TEST_F(BreakpointTable, ANewBreakpointHoldsTheStartingSettings) {
    EXPECT_EQ(session->setBreakpoint("a.prg", 10), Value(true));
    const Value expected = Value::array({Value::array(
        {"a.prg",
         Value::array({Value::array(
             {10, 0, ".T.", 1, -1, 1, 0, true, 0,
              "BREAKPOINT AT %ProcName()+\"(), LINE: \"+LTrim(Str(ProcLine()))%", "", -1})})})});
    EXPECT_EQ(table(), valueToText(expected));
    EXPECT_TRUE(kernel->calls.empty());
}

TEST_F(BreakpointTable, OperationsWithoutAProgramStayInTheTable) {
    runSteps(*session, *kernel,
             {
                 {"set", "a.prg", 10, true, 0, ""},
                 {"set", "a.prg", 10, true, 0, ""},
                 {"toggle", "a.prg", 10, 3, 3, ""},
                 {"set", "a.prg", 10, true, 3, ""},  // the kept record keeps its state
                 {"toggle", "a.prg", 10, 0, 0, ""},
                 {"toggle", "a.prg", 11, 2, Value(), ""},
                 {"toggle", "b.prg", 10, 2, Value(), ""},
                 {"state", "A.PRG", 10, 2, Value(), ""},  // names compare exactly
                 {"reset", "a.prg", 11, true, Value(), ""},
                 {"set", "a.prg", 20, true, 0, ""},
                 {"set", "b.prg", 5, true, 0, ""},
                 {"reset", "a.prg", 10, true, Value(), ""},
                 {"state", "a.prg", 20, 0, 0, ""},
             });
    // One entry per file in the order of their first breakpoint, one record per line.
    const Value all = session->getAllBreakpoints();
    ASSERT_EQ(all.len(), 2u);
    EXPECT_EQ(all.at(1).at(BP_ENTRY_FILE), Value("a.prg"));
    EXPECT_EQ(all.at(1).at(BP_ENTRY_RECORDS).len(), 1u);
    EXPECT_EQ(all.at(2).at(BP_ENTRY_FILE), Value("b.prg"));
}

TEST_F(BreakpointTable, OperationsWithAProgramArePassedToTheKernel) {
    kernel->refusedBreakpoints.insert({"a.prg", 20});
    loadProgram();
    runSteps(*session, *kernel,
             {
                 {"set", "a.prg", 10, true, 1, "_DBGSETUSERBREAKPOINT"},
                 {"set", "a.prg", 20, false, 2, "_DBGSETUSERBREAKPOINT"},
                 {"toggle", "a.prg", 20, 2, 2, ""},
                 {"reset", "a.prg", 20, true, Value(), ""},  // an invalid one is not asked
                 {"toggle", "a.prg", 10, 3, 3, "_DBGRESETUSERBREAKPOINT"},
                 // Setting a disabled line again takes the kernel's answer as its state.
                 {"set", "a.prg", 10, true, 1, "_DBGSETUSERBREAKPOINT"},
                 {"toggle", "a.prg", 10, 3, 3, "_DBGRESETUSERBREAKPOINT"},
                 {"toggle", "a.prg", 10, 1, 1, "_DBGSETUSERBREAKPOINT"},
                 {"toggle", "a.prg", 10, 3, 3, "_DBGRESETUSERBREAKPOINT"},
                 // A disabled record is reset in the kernel too; the kernel no longer
                 // holds it and says so, and that answer is the result.
                 {"reset", "a.prg", 10, false, Value(), "_DBGRESETUSERBREAKPOINT"},
                 {"reset", "a.prg", 99, true, Value(), ""},
             });
}

TEST_F(BreakpointTable, AToggleTheKernelRefusesAnswersTwoAndKeepsTheState) {
    loadProgram();
    session->setBreakpoint("a.prg", 30);
    kernel->setBreakpoints.clear();  // the kernel lost it: resetting it fails
    EXPECT_EQ(session->toggleBreakpoint("a.prg", 30), Value(2));
    EXPECT_EQ(session->getBreakpointState("a.prg", 30), Value(1));

    kernel->setBreakpoints.insert({"a.prg", 30});
    EXPECT_EQ(session->toggleBreakpoint("a.prg", 30), Value(3));
    kernel->refusedBreakpoints.insert({"a.prg", 30});
    EXPECT_EQ(session->toggleBreakpoint("a.prg", 30), Value(2));
    EXPECT_EQ(session->getBreakpointState("a.prg", 30), Value(3));

    // A record known only to the table is disabled without asking the kernel.
    Value record = session->getBreakpointOfFile("a.prg", 30);
    record.set(BP_STATE, 0);
    kernel->calls.clear();
    EXPECT_EQ(session->toggleBreakpoint("a.prg", 30), Value(3));
    EXPECT_TRUE(kernel->calls.empty());
}

TEST_F(BreakpointTable, RefusedInputGetsTheNeutralAnswerAndChangesNothing) {
    loadProgram();
    session->setBreakpoint("a.prg", 10);
    kernel->calls.clear();
    const std::string before = table();

    const std::vector<std::pair<Value, Value>> bad = {
        {Value(), 10},   {7, 10},        {Value::array({"a.prg"}), 10},
        {"a.prg", 0},    {"a.prg", -3},  {"a.prg", Value()},
        {"a.prg", "10"}, {"a.prg", 2.5}, {"a.prg", Value::array({10})},
    };
    for (const auto& [file, line] : bad) {
        SCOPED_TRACE(valueToText(file) + " / " + valueToText(line));
        EXPECT_EQ(session->setBreakpoint(file, line), Value(false));
        EXPECT_EQ(session->resetBreakpoint(file, line), Value(true));
        EXPECT_EQ(session->toggleBreakpoint(file, line), Value(2));
        EXPECT_EQ(session->getBreakpointState(file, line), Value(2));
        const Value one = session->getBreakpointOfFile(file, line);
        EXPECT_TRUE(one.isArray() && one.len() == 0);
        Value record = session->getBreakpointOfFile("a.prg", 10);
        Value changed = Value::arrayOf(record.asArray()->items());
        changed.set(BP_LINE, line);
        changed.set(BP_CONDITION, "changed");
        EXPECT_FALSE(session->modifyBreakpoint(file, changed));
        EXPECT_EQ(table(), before);
        EXPECT_TRUE(kernel->calls.empty());
    }
    for (const Value& file : {Value(), Value(7), Value("unknown.prg")}) {
        const Value records = session->getBreakpointsOfFile(file);
        EXPECT_TRUE(records.isArray() && records.len() == 0);
    }
    // A file name that is no text is not handed to the kernel; the answer stays true.
    Value lineInfo = "untouched";
    EXPECT_TRUE(session->getLineInfoOfFile(Value(), lineInfo));
    EXPECT_EQ(lineInfo, Value("untouched"));
    EXPECT_TRUE(kernel->calls.empty());
}

TEST_F(BreakpointTable, ModifyReplacesTheRecordWithACopyOfTheGivenOne) {
    session->setBreakpoint("a.prg", 10);
    Value given = Value::array({10, 3, "n > 1", 2, 9, 3, 5, false, 2, "msg", "out.txt", 99});

    // Refused: a record of another length, an unknown file, an unknown line.
    Value shortRecord = Value::array({10, 3, "n > 1", 2, 9, 3, 5, false, 2, "msg", "out.txt"});
    Value otherLine = Value::arrayOf(given.asArray()->items());
    otherLine.set(BP_LINE, 11);
    const std::string before = table();
    EXPECT_FALSE(session->modifyBreakpoint("a.prg", shortRecord));
    EXPECT_FALSE(session->modifyBreakpoint("b.prg", given));
    EXPECT_FALSE(session->modifyBreakpoint("a.prg", otherLine));
    EXPECT_EQ(table(), before);

    EXPECT_TRUE(session->modifyBreakpoint("a.prg", given));
    const Value stored = session->getBreakpointOfFile("a.prg", 10);
    EXPECT_EQ(valueToText(stored),
              "{10, 3, \"n > 1\", 2, 9, 3, 5, .F., 2, \"msg\", \"out.txt\", -1}");
    // The table holds a copy: later changes to the given array do not reach it.
    given.set(BP_CONDITION, "later");
    EXPECT_EQ(session->getBreakpointOfFile("a.prg", 10).at(BP_CONDITION), Value("n > 1"));
    EXPECT_TRUE(kernel->calls.empty());
}

TEST_F(BreakpointTable, ModifyClosesTheOldRecordsMessageFileWithoutWritingToIt) {
    session->setBreakpoint("a.prg", 10);
    const long file = openMessageFile("m.txt", "a.prg", 10);
    Value given = Value::arrayOf(session->getBreakpointOfFile("a.prg", 10).asArray()->items());
    given.set(BP_CONDITION, "x");

    EXPECT_TRUE(session->modifyBreakpoint("a.prg", given));
    EXPECT_EQ(host->closed, std::vector<long>{file});
    EXPECT_TRUE(host->appended.empty());
    EXPECT_EQ(dir.read("m.txt"), "hit\r\n");
    EXPECT_EQ(session->getBreakpointOfFile("a.prg", 10).at(BP_MESSAGE_HANDLE), Value(-1));
}

TEST_F(BreakpointTable, LookUpsGiveTheRecordsThemselves) {
    session->setBreakpoint("a.prg", 10);
    session->setBreakpoint("a.prg", 20);

    // A new array, holding the table's own records.
    Value records = session->getBreakpointsOfFile("a.prg");
    ASSERT_EQ(records.len(), 2u);
    records.append(Value::array());
    EXPECT_EQ(session->getBreakpointsOfFile("a.prg").len(), 2u);
    Value(records.at(2)).set(BP_CONDITION, "n == 3");
    EXPECT_EQ(session->getBreakpointOfFile("a.prg", 20).at(BP_CONDITION), Value("n == 3"));
    EXPECT_EQ(session->getAllBreakpoints(), session->getAllBreakpoints());

    // Removing the last records leaves the file's entry with no records.
    session->resetBreakpoint("a.prg", 10);
    session->resetBreakpoint("a.prg", 20);
    EXPECT_EQ(table(), "{{\"a.prg\", {}}}");
    const Value none = session->getBreakpointsOfFile("a.prg");
    EXPECT_TRUE(none.isArray() && none.len() == 0);
}

TEST_F(BreakpointTable, AMessageFileSharedByTwoRecordsIsClosedWhenTheLastLeaves) {
    session->setBreakpoint("a.prg", 10);
    session->setBreakpoint("a.prg", 20);
    const long shared = openMessageFile("shared.txt", "a.prg", 10);
    session->getBreakpointOfFile("a.prg", 20).set(BP_MESSAGE_HANDLE, shared);

    EXPECT_EQ(session->resetBreakpoint("a.prg", 10), Value(true));
    EXPECT_TRUE(host->closed.empty());  // the other record still writes to it
    EXPECT_EQ(session->resetBreakpoint("a.prg", 20), Value(true));
    EXPECT_EQ(host->closed, std::vector<long>{shared});
    EXPECT_TRUE(host->appended.empty());
}

TEST_F(BreakpointTable, ResetAllEndsEveryMessageFileOnceAndEmptiesTheTable) {
    session->setBreakpoint("a.prg", 10);
    session->setBreakpoint("b.prg", 5);
    session->setBreakpoint("a.prg", 20);
    const long shared = openMessageFile("shared.txt", "b.prg", 5);
    session->getBreakpointOfFile("a.prg", 20).set(BP_MESSAGE_HANDLE, shared);
    const long own = openMessageFile("own.txt", "a.prg", 10);

    EXPECT_EQ(session->resetAllBreakpoints(), Value(true));
    EXPECT_EQ(table(), "{}");
    EXPECT_EQ(dir.read("shared.txt"), "hit\r\n\r\n");
    EXPECT_EQ(dir.read("own.txt"), "hit\r\n\r\n");
    // Table order: a.prg 10 (own), a.prg 20 (shared), b.prg 5 (shared again).
    EXPECT_EQ(host->closed, (std::vector<long>{own, shared}));
    EXPECT_TRUE(kernel->calls.empty());
}

TEST_F(BreakpointTable, ADescriptorTheSessionDidNotOpenIsNeverWrittenOrClosed) {
    const struct {
        const char* operation;
        std::function<void()> run;
    } cases[] = {
        {"a hit that writes a message",
         [&] {
             Value record = session->getBreakpointOfFile("a.prg", 10);
             record.set(BP_MESSAGE_ACTION, BP_MESSAGE_TO_FILE);
             record.set(BP_MESSAGE_TEMPLATE, "own");
             record.set(BP_MESSAGE_FILE, dir.file("own.txt"));
             kernel->currentFile = "a.prg";
             kernel->currentLine = 10;
             bool stop = false;
             session->ProcessUserBreakpoint(stop);
             // The session wrote to a file of its own instead.
             EXPECT_EQ(dir.read("own.txt"), "own\r\n");
         }},
        {"unload", [&] { session->unload(); }},
        {"reset", [&] { session->reset(); }},
        {"resetBreakpoint", [&] { session->resetBreakpoint("a.prg", 10); }},
        {"modifyBreakpoint",
         [&] {
             const Value record = session->getBreakpointOfFile("a.prg", 10);
             session->modifyBreakpoint("a.prg", Value::arrayOf(record.asArray()->items()));
         }},
        {"resetAllBreakpoints", [&] { session->resetAllBreakpoints(); }},
        {"the session's end", [&] { session = DEBUGAPI().New(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        session = DEBUGAPI().New();
        loadProgram();
        session->setBreakpoint("a.prg", 10);
        // A file the host opened itself; the front end puts its descriptor into element 12.
        dir.write("host.txt", "host\n");
        const int foreign = ::open(dir.file("host.txt").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(foreign, 0);
        session->getBreakpointOfFile("a.prg", 10).set(BP_MESSAGE_HANDLE, foreign);
        host->appended.clear();
        host->closed.clear();

        c.run();
        EXPECT_NE(::fcntl(foreign, F_GETFD), -1) << "the host's descriptor was closed";
        EXPECT_EQ(dir.read("host.txt"), "host\n");
        EXPECT_EQ(std::count(host->closed.begin(), host->closed.end(), foreign), 0);
        for (const auto& [handle, text] : host->appended) EXPECT_NE(handle, foreign) << text;
        ::close(foreign);
    }
}

TEST_F(BreakpointTable, AFileTheSessionOpenedIsEndedEvenWhenItsRecordForgotIt) {
    loadProgram();
    session->setBreakpoint("a.prg", 10);
    const long file = openMessageFile("m.txt", "a.prg", 10);
    session->getBreakpointOfFile("a.prg", 10).set(BP_MESSAGE_HANDLE, -1);  // the front end

    session->unload();
    EXPECT_EQ(dir.read("m.txt"), "hit\r\n\r\n");
    EXPECT_EQ(host->closed, std::vector<long>{file});
}

TEST_F(BreakpointTable, ResetAllWithAProgramGivesTheKernelsAnswer) {
    loadProgram();
    session->setBreakpoint("a.prg", 10);
    kernel->calls.clear();
    EXPECT_EQ(session->resetAllBreakpoints(), Value(true));
    EXPECT_EQ(kernel->calls, std::vector<std::string>{"_DBGDELETEUSERBREAKPOINTS"});
    EXPECT_TRUE(kernel->setBreakpoints.empty());
    EXPECT_EQ(table(), "{}");
}

TEST_F(BreakpointTable, LineInfoIsFilledByTheKernel) {
    kernel->lineInfo = Value::array({3, 4});
    Value lineInfo;
    EXPECT_TRUE(session->getLineInfoOfFile("a.prg", lineInfo));
    EXPECT_EQ(valueToText(lineInfo), "{3, 4}");
}

}  // namespace
}  // namespace orl
