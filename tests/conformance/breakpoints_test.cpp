// Breakpoints over both kernels: the load sets the table's breakpoints, only lines with code
// take one, the line information; then a breakpoint in a loop processed with conditions, hit
// rules and a message file.
#include <vector>

#include "conformance_fixture.h"
#include "customers_play.h"

namespace orl::test {
namespace {

// The tests fix what a session answers when breakpoints are set before the program is loaded and
// then judged against the loaded program. Each calls script first, so that the scripted kernel has
// its static answers and its list of stops, then creates a session, sets breakpoints, loads and
// runs. For runs through the loop, inTheLoop builds one stop per turn and stopsInTheLoop drives
// go, ProcessUserBreakpoint and executeMacro until the program stands elsewhere. The order
// matters: the list of stops is consumed one per run command, so it has to match the go calls of
// the test.
TEST_P(Conformance, OnlyLinesWithCodeTakeABreakpoint) {
    const std::string file = source("customers");
    script([&](ScriptedKernel& k) { customers::program(k, file); });
    const auto session = DEBUGAPI().New();
    ASSERT_EQ(session->setBreakpoint(file, 46), Value(true)) << "the table takes any line";
    ASSERT_TRUE(session->load(program("customers")));
    EXPECT_EQ(session->exeHasDebugInfo(), Value(true));
    EXPECT_EQ(session->getBreakpointState(file, 46), Value(BP_STATE_INVALID)) << "a blank line";
    struct Case {
        std::string file;
        int line;
        int state;
    };
    const Case cases[] = {
        {file, 1, BP_STATE_INVALID},  // a comment
        {file, 5, BP_STATE_INVALID},  // a blank line
        {file, 34, BP_STATE_SET},     // a declaration with values
        {file, 50, BP_STATE_SET},
        {file, 99, BP_STATE_INVALID},  // after the end
        {"/nowhere/customers.tvx", 50, BP_STATE_INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + ":" + std::to_string(c.line));
        // The return value is not checked here, because several rows name lines without code; the
        // state read back is what the row states.
        session->setBreakpoint(c.file, c.line);
        EXPECT_EQ(session->getBreakpointState(c.file, c.line), Value(c.state));
    }
    Value lines;
    ASSERT_TRUE(session->getLineInfoOfFile(file, lines));
    // Initialised instance variables run (in new), method headings and NEXT do not.
    EXPECT_EQ(row(lines),
              "{7, 13, 14, 15, 18, 21, 28, 31, 34, 35, 36, 37, 38, 39, 41, 42, 43, "
              "44, 45, 48, 49, 50, 51, 52, 55}");
    EXPECT_EQ(session->toggleBreakpoint(file, 50), Value(BP_STATE_DISABLED));
    EXPECT_EQ(session->getBreakpointState(file, 50), Value(BP_STATE_DISABLED));
    EXPECT_EQ(session->unload(), Value(true));
}

// The loop of Main (line 39) runs 25 times with i from 1 to 25.
const int kLoopLine = 39;

ScriptedStop inTheLoop(const std::string& file, int i) {
    // Both values are captured by copy, since the stop runs later, during a go, when the caller's
    // loop variable has moved on.
    return [file, i](ScriptedKernel& k) {
        k.positionKnown = true;
        k.currentFile = file;
        k.currentLine = kLoopLine;
        k.callStack = "0:MAIN 39\n";
        const std::string n = std::to_string(i);
        // The assignment replaces the answers of the turn before. For i = 24, "i" gives 24, "i >
        // 23" gives .T. and "i * 10" gives 240; the two error entries are the same in every turn.
        k.macroAnswers = {
            {"i", "N: " + n},
            {"i > 23", i > 23 ? "L: .T." : "L: .F."},
            {"i >", ScriptedKernel::error("syntax error")},
            {"nMissing > 1", ScriptedKernel::error("variable does not exist: NMISSING")},
            {"i * 10", "N: " + std::to_string(i * 10)},
        };
    };
}

// Goes on while the program stands at the loop's line; answers the values of i at which
// the breakpoint said to stay stopped.
std::vector<int> stopsInTheLoop(DebugAPI& session) {
    std::vector<int> stops;
    // The line is asked for only after a successful go. A stop on another line ends the walk,
    // which is how the end of the program gets out of this loop.
    while (session.go() == Value(true) && session.getCurrentLine() == Value(kLoopLine)) {
        bool stop = false;
        if (!session.ProcessUserBreakpoint(stop)) break;
        // The value is read from the stopped program, not counted here, so a skipped or repeated
        // turn would show in the list.
        if (stop)
            stops.push_back(static_cast<int>(session.executeMacro("i")->getValue().asInteger()));
    }
    return stops;
}

TEST_P(Conformance, ABreakpointInALoopFollowsItsConditionAndHitRules) {
    const std::string file = source("customers");
    struct Case {
        const char* what;
        const char* condition;
        int firstHit, lastHit, everyNth;
        // Left empty, this stands for all 25 turns, so a row cannot express "no stop at all" with
        // it.
        std::vector<int> stops;
    };
    // A last hit of -1 leaves the range open: first hit 24 gives 24 and 25. In the fourth row the
    // broken condition would stop in every turn, but last hit 2 cuts the list to 1 and 2.
    const Case cases[] = {
        {"every hit", ".T.", 1, -1, 1, {}},
        {"a condition", "i > 23", 1, -1, 1, {24, 25}},
        {"hits 3 to 9, every third", ".T.", 3, 9, 3, {3, 6, 9}},
        {"a condition that is no expression stops", "i >", 1, 2, 1, {1, 2}},
        {"a condition that fails stops", "nMissing > 1", 24, -1, 1, {24, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ScriptedStop> stops;
        for (int i = 1; i <= 25; ++i) stops.push_back(inTheLoop(file, i));
        // This is the 26th entry, for the go after the last turn.
        stops.push_back(customers::ended);
        // Calling script again for each case puts the scripted run back to its first stop, so
        // every case starts at i = 1.
        script([&](ScriptedKernel& k) { customers::program(k, file); }, stops);
        const auto session = DEBUGAPI().New();
        ASSERT_EQ(session->setBreakpoint(file, kLoopLine), Value(true));
        // The fields below are set on a separate copy; the change reaches the session through
        // modifyBreakpoint.
        Value breakpoint = deepCopy(session->getBreakpointOfFile(file, kLoopLine));
        breakpoint.set(BP_CONDITION, c.condition);
        breakpoint.set(BP_FIRST_HIT, c.firstHit);
        breakpoint.set(BP_LAST_HIT, c.lastHit);
        breakpoint.set(BP_EVERY_NTH, c.everyNth);
        ASSERT_TRUE(session->modifyBreakpoint(file, breakpoint));
        ASSERT_TRUE(session->load(program("customers")));
        std::vector<int> expected = c.stops;
        if (expected.empty())
            for (int i = 1; i <= 25; ++i) expected.push_back(i);
        EXPECT_EQ(stopsInTheLoop(*session), expected);
        EXPECT_EQ(session->isRunning(), Value(0));
        EXPECT_EQ(session->unload(), Value(true));
    }
}

TEST_P(Conformance, WithEveryBreakpointResetTheProgramRunsToItsEnd) {
    const std::string file = source("customers");
    // Two stops for two go calls: the first turn of the loop, then the end.
    script([&](ScriptedKernel& k) { customers::program(k, file); },
           {inTheLoop(file, 1), customers::ended});
    const auto session = DEBUGAPI().New();
    ASSERT_EQ(session->setBreakpoint(file, kLoopLine), Value(true));
    ASSERT_EQ(session->setBreakpoint(file, 50), Value(true));
    ASSERT_TRUE(session->load(program("customers")));
    ASSERT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->getCurrentLine(), Value(kLoopLine));
    EXPECT_EQ(session->resetAllBreakpoints(), Value(true));
    // Resetting empties the table; it does not leave disabled entries behind.
    EXPECT_EQ(row(session->getAllBreakpoints()), row(Value::array()));
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->isRunning(), Value(0)) << "neither the loop nor line 50 stops it";
    EXPECT_EQ(session->getExitCode(), Value(0));
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_P(Conformance, ABreakpointThatOnlyWritesItsMessageLetsTheProgramGoOn) {
    const std::string file = source("customers");
    std::vector<ScriptedStop> stops;
    // All 25 turns are needed although messages end after the third: the breakpoint still halts
    // the program each time, and stopsInTheLoop sends it on.
    for (int i = 1; i <= 25; ++i) stops.push_back(inTheLoop(file, i));
    stops.push_back(customers::ended);
    script([&](ScriptedKernel& k) { customers::program(k, file); }, stops);
    const auto session = DEBUGAPI().New();
    ASSERT_EQ(session->setBreakpoint(file, kLoopLine), Value(true));
    Value breakpoint = deepCopy(session->getBreakpointOfFile(file, kLoopLine));
    breakpoint.set(BP_STOP, false);
    // The hit range limits the message too, so turns 4 to 25 write nothing.
    breakpoint.set(BP_LAST_HIT, 3);
    breakpoint.set(BP_MESSAGE_ACTION, BP_MESSAGE_TO_FILE);
    // Text between percent signs is evaluated at the stop: in turn 2, i gives 2 and i * 10 gives
    // 20, hence "turn 2 adds 20".
    breakpoint.set(BP_MESSAGE_TEMPLATE, "turn %i% adds %i * 10%");
    breakpoint.set(BP_MESSAGE_FILE, directory.file("turns.log"));
    ASSERT_TRUE(session->modifyBreakpoint(file, breakpoint));
    ASSERT_TRUE(session->load(program("customers")));
    EXPECT_EQ(stopsInTheLoop(*session), std::vector<int>{});
    EXPECT_EQ(session->unload(), Value(true));
    EXPECT_EQ(directory.read("turns.log"),
              "turn 1 adds 10\r\nturn 2 adds 20\r\nturn 3 adds 30\r\n\r\n");
}

}  // namespace
}  // namespace orl::test
