// The README's API tour, as code that compiles and runs: every snippet the README shows is the
// text between a "// [readme:NAME]" line and the next "// [/readme]" line below, and
// scripts/check_readme.sh checks that the README quotes each one exactly. The checks after
// each snippet make sure it does what the README says.
#include <gtest/gtest.h>

#include <iostream>

#include "kernel_fixture.h"
#include "orldapi/orldapi.h"
#include "system_data_records.h"
#include "temp_dir.h"

namespace orl {
namespace {

using test::ScriptedKernel;
using test::sysRecord;

// A session with a program loaded and stopped at customers.prg(25).
class Tour : public test::ScriptedKernelTest {
protected:
    Tour() {
        kernel->currentFile = "customers.prg";
        kernel->currentLine = 25;
    }

    std::shared_ptr<DebugAPI> loadedSession() {
        auto loaded = DEBUGAPI().New();
        EXPECT_TRUE(loaded->load(program));
        return loaded;
    }

    test::TempDir directory;
    test::WorkingDirectoryGuard workingDirectory{directory.path()};
    const std::string program = directory.write("customers.exe", "");
};

// [readme:session]
// Loads a program under the debug kernel; on failure the session explains why.
std::shared_ptr<orl::DebugAPI> startSession(const std::string& program) {
    auto session = orl::DEBUGAPI().New();
    if (!session->load(program)) {
        std::cerr << "cannot debug " << program << ": " << session->getLastErrorStr() << "\n";
        return nullptr;
    }
    return session;
}
// [/readme]

TEST_F(Tour, Session) {
    EXPECT_NE(startSession(program), nullptr);
    kernel->loadHandle = 0;
    kernel->lastError = 259;
    EXPECT_EQ(startSession(program), nullptr);
}

TEST_F(Tour, Breakpoints) {
    auto session = DEBUGAPI().New();
    // [readme:breakpoints]
    session->setBreakpoint("customers.prg", 25);  // kept in the table, set in the kernel on load

    // A breakpoint is a record; change a copy and hand it back.
    orl::Value record = orl::deepCopy(session->getBreakpointOfFile("customers.prg", 25));
    record.set(orl::BP_CONDITION, "nCount > 40");  // evaluated in the debuggee at each hit
    record.set(orl::BP_FIRST_HIT, 2);              // stop from the second hit on
    record.set(orl::BP_MESSAGE_ACTION, orl::BP_MESSAGE_TO_FILE);
    record.set(orl::BP_MESSAGE_FILE, "breakpoints.log");  // one line per hit
    session->modifyBreakpoint("customers.prg", record);

    session->load("customers.exe");
    orl::Value state = session->getBreakpointState("customers.prg", 25);  // orl::BP_STATE_SET
    // [/readme]
    EXPECT_EQ(state, Value(BP_STATE_SET));
    EXPECT_EQ(session->getBreakpointOfFile("customers.prg", 25).at(BP_CONDITION),
              Value("nCount > 40"));
    EXPECT_EQ(kernel->count("_DBGSETUSERBREAKPOINT"), 1);
}

// [readme:stop]
// Runs until the program stops for the user: at a breakpoint that wants to stop, after a
// step or a stop request, or at its end. Breakpoints whose hit counts or condition say
// "not now" are passed by going on, unless the user asked to stop meanwhile.
void runToNextStop(orl::DebugAPI& session) {
    bool stop = false;
    do {
        session.go();
    } while (session.ProcessUserBreakpoint(stop) && !stop && !session.stopRequested);
}
// [/readme]

TEST_F(Tour, StopHandling) {
    const auto session = loadedSession();
    session->setBreakpoint("customers.prg", 25);
    Value record = deepCopy(session->getBreakpointOfFile("customers.prg", 25));
    record.set(BP_FIRST_HIT, 3);
    session->modifyBreakpoint("customers.prg", record);
    runToNextStop(*session);
    EXPECT_EQ(kernel->count("_DBGGO"), 3) << "the first two hits go on";

    // A stop the user asks for while the program runs (here during the first go, which
    // ends at a hit that does not stop yet) ends the run there.
    const auto again = loadedSession();
    again->setBreakpoint("customers.prg", 25);
    again->modifyBreakpoint("customers.prg", record);
    kernel->calls.clear();
    kernel->onGo = [&] {
        if (kernel->count("_DBGGO") == 1) again->stop();
    };
    runToNextStop(*again);
    EXPECT_EQ(kernel->count("_DBGGO"), 1) << "a stop request is not passed by going on";
    EXPECT_TRUE(again->stopRequested);
    kernel->onGo = nullptr;

    kernel->exitCode = 0;
    // [readme:end]
    std::cout << session->getExitMessage() << "\n";  // "Program terminated, Exit Code: 0"
    session->unload();  // closes the breakpoint message files; the table stays for the next load
    // [/readme]
    EXPECT_EQ(session->getExitMessage(), "Program terminated, Exit Code: 0");
    EXPECT_EQ(session->handle, Value(0));
}

TEST_F(Tour, VariablesAndStyles) {
    const auto session = loadedSession();
    kernel->locals = Value::array({"\\$HANDLE00000011 L0 nCount N: 42"});
    kernel->varLists["*"] = Value::array({sysRecord("nCount", "42", "N", ST_LOCAL, 0x11),
                                          sysRecord("aItems", "{1, 2}", "A", ST_LOCAL, 0x14)});
    kernel->macroAnswers["Len(\\$HANDLE00000014)"] = "N: 2";
    kernel->elementsHandler = [](const Value&, const Value&, const Value&) {
        return Value::array({Value::array({"[1]", "1", "N"}), Value::array({"[2]", "2", "N"})});
    };
    std::vector<std::string> shown;
    const auto show = [&](const Value& text) { shown.push_back(valueToText(text)); };

    // [readme:variables]
    // The current procedure's locals, each as the row a variable window shows.
    for (const auto& local : session->getLocalVariables())
        show(local->getAsArray());  // {"nCount", "42", "N", ...}

    // A list of typed variables (here all locals); each row is what a variable window shows.
    auto locals = orl::DBGADAPTEDVARLIST().New(session);
    locals->add("*", orl::ST_LOCAL);
    auto nCount = locals->getVariable(1);
    show(nCount->getDisplayStyles());  // {"DEBUG_STYLE_DEFAULT", ..., "DEBUG_STYLE_BIT"}
    nCount->setVarStyleIndex(3);       // the third style offered: hexadecimal
    show(nCount->getValueStr());       // "0x0000002A"

    // Arrays and objects open into lists of their elements or members.
    auto elements = locals->getVariable(2)->explode();
    orl::Value rows = elements->getItemsAsArray();
    for (std::size_t i = 1; i <= rows.len(); ++i)
        show(rows.at(i));  // {"aItems[1]", "1", "N", "local", "", ".T."}, ...
    // [/readme]
    const std::vector<std::string> expected = {
        "{\"nCount\", \"42\", \"N\", \"local\", \"\", \".T.\"}",
        "{\"DEBUG_STYLE_DEFAULT\", \"DEBUG_STYLE_LOCALIZED\", \"DEBUG_STYLE_HEXADECIMAL\", "
        "\"DEBUG_STYLE_BIT\"}",
        "0x0000002A",
        "{\"aItems[1]\", \"1\", \"N\", \"local\", \"\", \".T.\"}",
        "{\"aItems[2]\", \"2\", \"N\", \"local\", \"\", \".T.\"}",
    };
    EXPECT_EQ(shown, expected);
}

TEST_F(Tour, ListsAndRefresh) {
    const auto session = loadedSession();
    kernel->varLists["*"] = Value::array({sysRecord("nCount", "42", "N", ST_LOCAL, 0x11)});
    auto locals = DBGADAPTEDVARLIST().New(session);
    locals->add("*", ST_LOCAL);
    session->stepOver();
    kernel->refreshHandler = [](Value& records, const Value&) -> Value {
        Value(records.at(1)).set(SD_VALUE_TEXT, "43");
        Value(records.at(1)).set(SD_CHANGED, CHG_VALUE);
        return 0;
    };
    std::vector<std::size_t> repainted;
    bool reread = false;
    const auto repaintRow = [&](std::size_t position) { repainted.push_back(position); };
    const auto rereadWindow = [&] { reread = true; };

    // [readme:refresh]
    // After every stop: 0 nothing changed, 1 rows changed in place, 2 read the list again.
    orl::Value changes = orl::Value::array();
    switch (locals->refresh(changes)) {
        case 1:
            for (std::size_t i = 1; i <= changes.len(); ++i)  // {position, kind} records
                repaintRow(changes.at(i).at(1).asInteger());  // kind 1 changed, 4 invalid
            break;
        case 2:
            rereadWindow();
            break;
    }
    // [/readme]
    EXPECT_EQ(repainted, std::vector<std::size_t>{1});
    EXPECT_FALSE(reread);
    EXPECT_EQ(locals->getItems(1).at(2), Value("43"));
}

TEST_F(Tour, Watches) {
    const auto session = loadedSession();
    kernel->macroAnswers["nCount * 2"] = "N: 84";
    // [readme:watches]
    auto watches = orl::DBGEXPRESSIONLIST().New(session);
    watches->add("twice", "nCount * 2");    // evaluated in the debuggee now and on every refresh
    orl::Value row = watches->getItems(1);  // {"twice", "84", "N", "result", "", ".T."}
    // A watch that can no longer be evaluated shows "(Inaccessible Value)" after a refresh.
    // [/readme]
    EXPECT_EQ(valueToText(row), "{\"twice\", \"84\", \"N\", \"result\", \"\", \".T.\"}");
    kernel->macroAnswers.erase("nCount * 2");
    Value changes = Value::array();
    EXPECT_EQ(watches->refresh(changes), 1);
    EXPECT_EQ(watches->getItems(1).at(2), Value("(Inaccessible Value)"));
}

TEST_F(Tour, ThreadsAndStack) {
    const auto session = loadedSession();
    kernel->threads = Value::array({"*1  420 3456"});
    kernel->callStack = "0:MAIN 25\n";
    kernel->files = Value::array({"customers.prg"});
    kernel->procedures["customers.prg"] = Value::array({"MAIN"});
    kernel->firstLines[{"customers.prg", "MAIN"}] = 1;
    // [readme:context]
    auto threads = orl::DBGTHREADLIST().New(session);
    auto stack = orl::DBGCALLSTACKLIST().New(session);
    threads->refresh();  // 2 the first time: the list was filled
    stack->refresh();
    orl::Value threadRows = threads->getItemsAsArray();  // {{"3456", "1", "420", ".T.", ...}}
    orl::Value frameRows = stack->getItemsAsArray();  // {{"customers.prg", "MAIN", "25", "0", ...}}
    // [/readme]
    EXPECT_EQ(valueToText(threadRows), "{{\"3456\", \"1\", \"420\", \".T.\", \".T.\", \".T.\"}}");
    EXPECT_EQ(valueToText(frameRows), "{{\"customers.prg\", \"MAIN\", \"25\", \"0\", \"\", \"\"}}");
}

TEST_F(Tour, Commands) {
    const auto session = loadedSession();
    kernel->varLists["cust"] = Value::array({sysRecord("cust", "Miller", "C", ST_LOCAL, 0x31)});
    DbgCommand::oneShot = nullptr;
    // [readme:commands]
    auto command = orl::DbgCommand::getDefault(session);    // one shared command line
    orl::Value help = command->_execute("help");            // "help rvl vl"
    orl::Value list = command->_execute("vl cust public");  // a DBGVariableList for cust
    orl::Value again = command->_execute("rvl");            // the same list, refreshed
    orl::Value wrong = command->_execute("frob");           // "Error:no method frob"
    // [/readme]
    DbgCommand::oneShot = nullptr;
    EXPECT_EQ(help, Value("help rvl vl"));
    ASSERT_NE(list.as<DBGVariableList>(), nullptr);
    EXPECT_EQ(list.as<DBGVariableList>()->count(), 1u);
    EXPECT_EQ(again.asObject(), list.asObject());
    EXPECT_EQ(wrong, Value("Error:no method frob"));
}

}  // namespace
}  // namespace orl
