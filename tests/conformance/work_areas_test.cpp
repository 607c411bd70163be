// Work areas over both kernels, stopped where two tables are open (programs/tables.tvx, line
// 12): the work-area list, another area made current, the field variables of each.
#include "conformance_fixture.h"

namespace orl::test {
namespace {

// The one program name used for the scripted positions, the loaded session and the breakpoint, so
// that they cannot drift apart.
const char* const kProgram = "tables";

// The state before the first stop: there is no known position yet, and withTwoTablesOpen supplies
// it once the program runs.
void tablesProgram(ScriptedKernel& kernel) {
    kernel.runState = 1;
    kernel.exitCode = -1;
    kernel.positionKnown = false;
    kernel.files = Value::array({programSource(kProgram)});
    kernel.threads = Value::array({"*1 1   471 "});
}

// Stopped at line 12 with PEOPLE (area 1) or ORDERS (area 2) current.
void withTwoTablesOpen(ScriptedKernel& kernel) {
    kernel.positionKnown = true;
    kernel.currentFile = programSource(kProgram);
    kernel.currentLine = 12;
    kernel.callStack = "0:MAIN 12\n";
    // Changes the answer to Select() and the field texts together, so the current area and the
    // fields on show always belong to the same table. Handles 1 to 3 are the fields of PEOPLE, 4
    // and 5 those of ORDERS.
    const auto select = [&kernel](int area) {
        kernel.macroAnswers["Select()"] = "N: " + std::to_string(area);
        // Each field gives its handle, number, name, type letter and value. The text "Miller" is
        // followed by padding blanks, which the test expects to be gone from the shown value.
        kernel.privatePublicTexts[3] =
            area == 1 ? "\\$HANDLE00000001 F1 NAME C: Miller    \\$HANDLE00000002 F2 AGE N: 42 "
                        "\\$HANDLE00000003 F3 BORN D: 19841224"
                      : "\\$HANDLE00000004 F1 ITEM C: bolt    \\$HANDLE00000005 F2 PAID L: .T.";
    };
    // The program stops with PEOPLE current; without this call neither Select() nor the fields
    // would have an answer before the first selection.
    select(1);
    kernel.macroAnswers["WorkSpaceList()"] = "A: {\"PEOPLE\", \"ORDERS\"}";
    kernel.macroAnswers["Select(\"PEOPLE\")"] = "N: 1";
    kernel.macroAnswers["Select(\"ORDERS\")"] = "N: 2";
    // The handler is called after this function has returned, so it takes a copy of select and not
    // a reference to a local. That copy still refers to the kernel itself, whose answers it
    // changes.
    kernel.macroHandler = [select](const std::string& expression) -> std::optional<std::string> {
        if (expression == "dbSelectArea('2')") {
            select(2);
            // The answer is the area that was current before, which with two areas is the other
            // one.
            return "N: 1";
        }
        if (expression == "dbSelectArea('1')") {
            select(1);
            return "N: 2";
        }
        // No answer from here for other expressions, such as Select(), whose text stands in
        // macroAnswers.
        return std::nullopt;
    };
}

TEST_P(Conformance, TheWorkAreaListShowsTheOpenTablesAndSelectsOne) {
    script(tablesProgram, {withTwoTablesOpen});
    const auto session = loaded(kProgram);
    ASSERT_EQ(session->setBreakpoint(source(kProgram), 12), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    ASSERT_EQ(session->getCurrentLine(), Value(12));
    const auto areas = DBGWORKAREALIST().New(session);
    EXPECT_EQ(areas->refresh(), 2);
    ASSERT_EQ(areas->count(), 2u);
    // In this list the last column marks the current area: .T. for PEOPLE and .F. for ORDERS,
    // though both tables are open.
    EXPECT_EQ(row(areas->getItemsAsArray()),
              row({Value::array({"1", "PEOPLE", "WA", "unknown", "v", ".T."}),
                   Value::array({"2", "ORDERS", "WA", "unknown", "v", ".F."})}));
    const struct {
        const char* name;
        const char* letter;
        const char* shown;
    } people[] = {{"NAME", "C", "Miller"}, {"AGE", "N", "42"}, {"BORN", "D", "19841224"}};
    VariableVector fields = session->getFieldVariables();
    // Checked before the loop, which takes its bound from fields and uses the same index in
    // people.
    ASSERT_EQ(fields.size(), std::size(people));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(people[i].name);
        EXPECT_EQ(fields[i]->getName(), Value(people[i].name));
        EXPECT_EQ(fields[i]->getDataType(), Value(people[i].letter));
        EXPECT_EQ(fields[i]->getValueStr(), Value(people[i].shown));
        EXPECT_EQ(fields[i]->getStorageType(), Value(ST_FIELD));
    }

    // The argument is the work area's number, counted from 1. The macro on the next line asks the
    // kernel, so the selection must have reached the program and not just the list.
    EXPECT_TRUE(areas->setCurrent(2));
    EXPECT_EQ(session->executeMacro("Select()")->getValue(), Value(2));
    Value changes = Value::array();
    // The same two areas are still open, so items changed and the list was not rebuilt: 1 and not
    // 2.
    EXPECT_EQ(areas->refresh(changes), 1);
    EXPECT_EQ(row(areas->getItemsAsArray()),
              row({Value::array({"1", "PEOPLE", "WA", "unknown", "v", ".F."}),
                   Value::array({"2", "ORDERS", "WA", "unknown", "", ".T."})}));
    // Read anew, since the vector from before the selection describes the three fields of PEOPLE.
    fields = session->getFieldVariables();
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0]->getName(), Value("ITEM"));
    EXPECT_EQ(fields[1]->getValueStr(), Value(".T."));
    EXPECT_FALSE(areas->setCurrent(3)) << "there is no third area";
    EXPECT_EQ(session->unload(), Value(true));
}

}  // namespace
}  // namespace orl::test
