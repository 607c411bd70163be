// One typical stop of a debugged program, end to end on the scripted kernel: breakpoints, load,
// go, the breakpoint hit, locals in two display styles, an array and an object explored, the
// variable, watch, thread and call-stack lists refreshed, a value changed, the end of the run
// and the unload. Each step checks what a front end would show.
#include <gtest/gtest.h>

#include "kernel_fixture.h"
#include "orldapi/orldapi.h"
#include "system_data_records.h"
#include "temp_dir.h"

namespace orl {
namespace {

using test::ScriptedKernel;
using test::sysRecord;

const char* const kSource = "customers.prg";

std::string row(const Value& items) { return valueToText(items); }

std::string row(std::initializer_list<Value> texts) { return valueToText(Value::array(texts)); }

// The element records that the kernel gives for a range of an array.
Value element(const std::string& name, const std::string& valueText, const std::string& letter) {
    return Value::array({name, valueText, letter});
}

class TypicalStop : public ::testing::Test {
protected:
    TypicalStop() {
        kernel->loadHandle = 7;
        // The debuggee's values, by what the library asks of it.
        kernel->macroAnswers = {
            {"nCount > 40", "L: .T."},
            {"ProcName()+\"(), LINE: \"+LTrim(Str(ProcLine()))", "C: SHOWCUSTOMER(), LINE: 25"},
            {"Len(\\$HANDLE00000014)", "N: 3"},
            {"nCount * 2", "N: 84"},
            {"cName", "C: Miller"},
        };
        kernel->locals = Value::array({
            "\\$HANDLE00000011 L0 nCount N: 42",
            "\\$HANDLE00000012 L1 cName C: Miller",
            "\\$HANDLE00000014 L2 aItems A: {1, \"two\", .T.}",
            "\\$HANDLE00000015 L3 oCust O: Customer",
        });
        kernel->varLists["*"] = Value::array({
            sysRecord("nCount", "42", "N", ST_LOCAL, 0x11),
            sysRecord("dBorn", "19841224", "D", ST_LOCAL, 0x13),
            sysRecord("aItems", "{1, \"two\", .T.}", "A", ST_LOCAL, 0x14),
            sysRecord("oCust", "Customer", "O", ST_LOCAL, 0x15),
        });
        kernel->elementsHandler = [](const Value&, const Value& start, const Value& count) {
            const Value all = Value::array(
                {element("[1]", "1", "N"), element("[2]", "two", "C"), element("[3]", ".T.", "L")});
            Value range = Value::array();
            for (long long i = 0; i < count.asInteger(); ++i)
                range.append(all.at(static_cast<std::size_t>(start.asInteger() + i)));
            return range;
        };
        kernel->members["21#1"] = "\\$HANDLE00000021;cName C: Miller\n\\$HANDLE00000022;nId N: 7";
        kernel->threads = Value::array({"*1  420 3456", " 2  421 3457 SUSPENDED NOFOCUS"});
        kernel->files = Value::array({kSource});
        kernel->procedures[kSource] = Value::array({"MAIN", "SHOWCUSTOMER"});
        kernel->firstLines[{kSource, "MAIN"}] = 1;
        kernel->firstLines[{kSource, "SHOWCUSTOMER"}] = 20;
        kernel->callStack = "0:SHOWCUSTOMER 25\n1:MAIN 9\n";
    }

    std::shared_ptr<ScriptedKernel> kernel = std::make_shared<ScriptedKernel>();
    test::KernelGuard guard{kernel};
    test::TempDir directory;
    test::WorkingDirectoryGuard workingDirectory{directory.path()};
    const std::string program = directory.write("customers.exe", "");
    const std::string messageFile = directory.file("hits.log");
};

TEST_F(TypicalStop, FromBreakpointsToUnload) {
    // 1. The session, its breakpoints, and the load that sets them in the debuggee.
    const auto session = DEBUGAPI().New();
    ASSERT_EQ(session->handle, Value(0));
    ASSERT_EQ(session->setBreakpoint(kSource, 25), Value(true));
    ASSERT_EQ(session->setBreakpoint(kSource, 40), Value(true));
    Value breakpoint = deepCopy(session->getBreakpointOfFile(kSource, 25));
    breakpoint.set(BP_CONDITION, "nCount > 40");
    breakpoint.set(BP_MESSAGE_ACTION, BP_MESSAGE_TO_FILE);
    breakpoint.set(BP_MESSAGE_FILE, messageFile);
    ASSERT_TRUE(session->modifyBreakpoint(kSource, breakpoint));

    ASSERT_TRUE(session->load(program));
    EXPECT_EQ(session->handle, Value(7));
    EXPECT_EQ(kernel->setBreakpoints,
              (std::set<std::pair<std::string, long long>>{{kSource, 25}, {kSource, 40}}));
    EXPECT_EQ(session->getBreakpointState(kSource, 25), Value(BP_STATE_SET));
    EXPECT_EQ(session->getBreakpointState(kSource, 40), Value(BP_STATE_SET));

    // The front end opens its thread window as soon as the program is loaded.
    const auto threads = DBGTHREADLIST().New(session);
    EXPECT_EQ(threads->refresh(), 2);

    // 2. go runs the program until it stops at the breakpoint.
    kernel->onGo = [this] {
        kernel->currentFile = kSource;
        kernel->currentLine = 25;
    };
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(kernel->count("_DBGGO"), 1);

    // 3. The stop is one of the user's breakpoints: counted, condition true, message written.
    bool stop = false;
    EXPECT_TRUE(session->ProcessUserBreakpoint(stop));
    EXPECT_TRUE(stop) << "the front end would call go again";
    EXPECT_EQ(session->getBreakpointOfFile(kSource, 25).at(BP_HIT_COUNT), Value(1));
    EXPECT_EQ(directory.read("hits.log"), "BREAKPOINT AT SHOWCUSTOMER(), LINE: 25\r\n");

    // 4. The locals as the kernel's records give them, shown in two display styles.
    const VariableVector locals = session->getLocalVariables();
    ASSERT_EQ(locals.size(), 4u);
    const struct {
        const char* name;
        const char* letter;
        const char* shown;
    } expectedLocals[] = {{"nCount", "N", "42"},
                          {"cName", "C", "Miller"},
                          {"aItems", "A", "{1, \"two\", .T.}"},
                          {"oCust", "O", "Object of Class Customer"}};
    for (std::size_t i = 0; i < locals.size(); ++i) {
        SCOPED_TRACE(expectedLocals[i].name);
        EXPECT_EQ(locals[i]->getName(), Value(expectedLocals[i].name));
        EXPECT_EQ(locals[i]->getDataType(), Value(expectedLocals[i].letter));
        EXPECT_EQ(locals[i]->getValueStr(), Value(expectedLocals[i].shown));
        EXPECT_EQ(locals[i]->getAppHandle(), Value(7));
    }
    const auto count = locals[0];
    const auto name = locals[1];
    EXPECT_TRUE(count->setVarStyleIndex(3));
    EXPECT_EQ(count->getValueStr(), Value("0x0000002A"));
    EXPECT_TRUE(name->setVarStyleIndex(2));
    EXPECT_EQ(name->getValueStr(), Value("4D 69 6C 6C 65 72 "));

    // The array explored element by element.
    const auto elements = locals[2]->explode();
    ASSERT_NE(elements, nullptr);
    ASSERT_EQ(elements->count(), 3u);
    EXPECT_EQ(row(elements->getItems(1)), row({"aItems[1]", "1", "N", "local", "", ".T."}));
    EXPECT_EQ(row(elements->getItems(2)), row({"aItems[2]", "two", "C", "local", "", ".T."}));
    EXPECT_EQ(row(elements->getItems(3)), row({"aItems[3]", ".T.", "L", "local", "", ".T."}));
    EXPECT_EQ(row(elements->getVariable(2)->getPath()), row({2}));

    // The object explored member by member.
    const auto members = locals[3]->explode();
    ASSERT_NE(members, nullptr);
    ASSERT_EQ(members->count(), 2u);
    EXPECT_EQ(row(members->getItems(1)), row({"cName", "Miller", "C", "member", "", ".T."}));
    EXPECT_EQ(row(members->getItems(2)), row({"nId", "7", "N", "member", "", ".T."}));

    // The local-variable window, opened from the command line.
    const auto command = DBGCOMMAND().New(session);
    const auto window = command->_execute("ll").as<DbgAdaptedVarList>();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->count(), 4u);
    EXPECT_EQ(row(window->getItems(1)), row({"nCount", "42", "N", "local", "", ".T."}));
    EXPECT_EQ(row(window->getItems(2)), row({"dBorn", "19841224", "D", "local", "", ".T."}));
    EXPECT_EQ(row(window->getItems(3)),
              row({"aItems", "{1, \"two\", .T.}", "A", "local", "", ".T."}));
    EXPECT_EQ(row(window->getItems(4)),
              row({"oCust", "Object of Class Customer", "O", "local", "", ".T."}));
    const auto nCount = window->getVariable(1);
    const auto dBorn = window->getVariable(2);
    EXPECT_TRUE(dBorn->setVarStyleIndex(3));
    EXPECT_EQ(dBorn->getValueStr(), Value("D:24 M:12 Y:1984"));

    // 5. The watch window, then one step; every window refreshes and marks its changed rows.
    const auto watches = DBGEXPRESSIONLIST().New(session);
    EXPECT_EQ(watches->add("nCount * 2", "nCount * 2"), 1);
    EXPECT_EQ(watches->add("cName", "cName"), 1);
    EXPECT_EQ(row(watches->getItems(1)), row({"nCount * 2", "84", "N", "result", "", ".T."}));
    EXPECT_EQ(threads->refresh(), 2) << "the thread window fills at the first stop";
    ASSERT_EQ(threads->count(), 2u);
    EXPECT_EQ(row(threads->getItemsAsArray(2)), row({"3457", "2", "421", ".F.", ".T.", ".F."}));
    const auto stack = DBGCALLSTACKLIST().New(session);
    EXPECT_EQ(stack->refresh(), 2);
    EXPECT_EQ(row(stack->getItemsAsArray()),
              row({Value::array({kSource, "SHOWCUSTOMER", "25", "0", "", ""}),
                   Value::array({kSource, "MAIN", "9", "1", "", ""})}));
    EXPECT_EQ(stack->refresh(), 0) << "an unchanged call stack keeps its rows";

    kernel->currentLine = 26;
    kernel->callStack = "0:SHOWCUSTOMER 26\n1:MAIN 9\n";
    kernel->refreshHandler = [](Value& records, const Value&) -> Value {
        Value first = records.at(1);
        first.set(SD_VALUE_TEXT, "43");
        first.set(SD_CHANGED, CHG_VALUE);
        return 0;
    };
    kernel->macroAnswers["nCount * 2"] = "N: 86";
    kernel->macroAnswers["cName"] = ScriptedKernel::error("variable does not exist: CNAME");
    kernel->threads.set(2, " 2  421 3457 NOFOCUS");
    EXPECT_EQ(session->stepOver(), Value(true));

    Value changes = Value::array();
    EXPECT_EQ(window->refresh(changes), 1);
    EXPECT_EQ(row(changes), row({Value::array({1, 1})}));
    EXPECT_EQ(kernel->lastRefreshType, Value(ST_LOCAL | AUTO_LOAD_BIT));
    EXPECT_EQ(row(window->getItems(1)), row({"nCount", "43", "N", "local", "v", ".T."}));

    changes = Value::array();
    EXPECT_EQ(watches->refresh(changes), 1);
    EXPECT_EQ(row(changes), row({Value::array({1, 1}), Value::array({2, 1})}));
    EXPECT_EQ(row(watches->getItems(1)), row({"nCount * 2", "86", "N", "result", "v", ".T."}));
    EXPECT_EQ(watches->getVariable(2)->getValueStr(), Value("(Inaccessible Value)"));

    changes = Value::array();
    EXPECT_EQ(threads->refresh(changes), 1);
    EXPECT_EQ(row(changes), row({Value::array({2, 1})}));
    EXPECT_EQ(row(threads->getItemsAsArray(2)), row({"3457", "2", "421", ".T.", ".T.", ".F."}));

    EXPECT_EQ(stack->refresh(), 2) << "a new line in the top frame rebuilds the call stack";
    EXPECT_EQ(row(stack->getItemsAsArray(1)), row({kSource, "SHOWCUSTOMER", "26", "0", "", ""}));

    // 6. The user changes a value: the assignment goes to the debuggee, the window shows it
    // at its next refresh.
    kernel->macroAnswers["\\$HANDLE00000011:=100"] = "N: 100";
    Value error;
    EXPECT_TRUE(nCount->modify("100", {}, error));
    EXPECT_EQ(kernel->macroLog.back(), "\\$HANDLE00000011:=100");
    kernel->refreshHandler = [](Value& records, const Value&) -> Value {
        Value first = records.at(1);
        first.set(SD_VALUE_TEXT, "100");
        first.set(SD_CHANGED, CHG_VALUE);
        return 0;
    };
    changes = Value::array();
    EXPECT_EQ(window->refresh(changes), 1);
    EXPECT_EQ(row(window->getItems(1)), row({"nCount", "100", "N", "local", "v", ".T."}));

    // 7. The program runs to its end; the session says how it ended and lets it go.
    kernel->onGo = [this] {
        kernel->positionKnown = false;
        kernel->exitCode = 0;
    };
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_FALSE(session->ProcessUserBreakpoint(stop));
    EXPECT_FALSE(stop);
    EXPECT_EQ(session->getExitMessage(), "Program terminated, Exit Code: 0");
    EXPECT_EQ(session->unload(), Value(true));
    EXPECT_EQ(session->handle, Value(0));
    EXPECT_EQ(kernel->count("_DBGDELETEAPPLICATION"), 1);
    EXPECT_EQ(directory.read("hits.log"), "BREAKPOINT AT SHOWCUSTOMER(), LINE: 25\r\n\r\n")
        << "unload closes the message file with a line end";
    EXPECT_EQ(session->getBreakpointOfFile(kSource, 25).at(BP_HIT_COUNT), Value(0));
    EXPECT_EQ(session->getBreakpointOfFile(kSource, 25).at(BP_MESSAGE_HANDLE), Value(-1));
}

}  // namespace
}  // namespace orl
