// Values inside values over both kernels (programs/shelf.tvx, stopped at line 28): an
// object inside an array explored through a container, its members from three classes at two
// levels, a nested array paged by its path, a member changed through its handle.
#include "conformance_fixture.h"

namespace orl::test {
namespace {

// A canned picture of one array, aShelf, is explored step by step: the test opens the local
// variable, explodes the array, then one of its objects, changes a member, and finally follows the
// nested array down. element builds the records the scripted kernel returns, and onTheShelf ties
// them together through handles and paths. The strings there have to agree with each other,
// because a handle named in one answer is the key of the next.
const char* const kProgram = "shelf";

Value element(const std::string& name, const std::string& valueText, const std::string& letter) {
    Value record = Value::newArray(SD_LENGTH);
    record.set(SD_NAME, name);
    record.set(SD_VALUE_TEXT, valueText);
    record.set(SD_TYPE, letter);
    record.set(SD_STORAGE_TYPE, ST_LOCAL);
    record.set(SD_CHANGED, 0);
    record.set(SD_VALID, true);
    // Every record carries handle 1, that of aShelf itself, so elements are told apart by their
    // path and not by a handle of their own.
    record.set(SD_HANDLE, 1);
    return record;
}

// Stopped at line 28: aShelf (handle 1) holds two items and a nested array.
void onTheShelf(ScriptedKernel& kernel) {
    kernel.positionKnown = true;
    kernel.currentFile = programSource(kProgram);
    kernel.currentLine = 28;
    kernel.callStack = "0:MAIN 28\n";
    Value record = element("aShelf", "{ITEM, {\"nested\", {7, 8}}, ITEM}", "A");
    record.set(SD_CONTEXT, Value::array({1, 0, "MAIN", "MAIN"}));
    // The key is the pattern that the test later passes to the window's add.
    kernel.varLists["*"] = Value::array({record});
    // Lengths are keyed by path: 3 for the shelf, 2 for its second element, 2 for the array inside
    // that. The assignment entry gives the first item the handle under which its members are
    // looked up below.
    kernel.macroAnswers = {
        {"Len(\\$HANDLE00000001)", "N: 3"},
        {"Len(\\$HANDLE00000001[2])", "N: 2"},
        {"Len(\\$HANDLE00000001[2][2])", "N: 2"},
        {"\\$HANDLE0000F001 := \\$HANDLE00000001[1]", "O: ITEM"},
        {"aShelf[1]:nStock", "N: 40"},
    };
    // The path, turned into text, selects the answer, so the spacing in "{2, 2}" counts. Any other
    // path gets the three elements of the shelf. The two further arguments are ignored and the
    // full list is returned.
    kernel.elementsHandler = [](const Value& sysData, const Value&, const Value&) {
        const std::string path = valueToText(sysData.at(SD_PATH));
        if (path == "{2}")
            return Value::array({element("[1]", "nested", "C"), element("[2]", "{7, 8}", "A")});
        if (path == "{2, 2}")
            return Value::array({element("[1]", "7", "N"), element("[2]", "8", "N")});
        return Value::array({element("[1]", "ITEM", "O"),
                             element("[2]", "{\"nested\", {7, 8}}", "A"),
                             element("[3]", "ITEM", "O")});
    };
    // Each text lists members first, then the super classes with their handles. The number after #
    // grows by one per step up: the item is 1, PRICED and STOCKED are 2, THING, reached through
    // PRICED, is 3.
    kernel.members["\\$HANDLE0000F001#1"] =
        "\\$HANDLE00000003;cName C: bolt\nSuper Classes:\n\\$HANDLE00000004;PRICED\n"
        "\\$HANDLE00000005;STOCKED";
    kernel.members["\\$HANDLE00000004#2"] =
        "\\$HANDLE00000006;nPrice N: 2\nSuper Classes:\n\\$HANDLE00000007;THING";
    kernel.members["\\$HANDLE00000007#3"] = "\\$HANDLE00000008;cLabel C: thing";
    kernel.members["\\$HANDLE00000005#2"] = "\\$HANDLE00000009;nStock N: 40";
    kernel.macroHandler = [&kernel](const std::string& expression) -> std::optional<std::string> {
        // Only this exact text, without spaces, is handled. It also rewrites the answer for
        // aShelf[1]:nStock, so that a later read sees 39 and not the old 40.
        if (expression != "\\$HANDLE00000009:=39") return std::nullopt;
        kernel.macroAnswers["aShelf[1]:nStock"] = "N: 39";
        return "N: 39";
    };
}

TEST_P(Conformance, AnObjectInsideAnArrayShowsTheMembersOfEveryClass) {
    script(
        [](ScriptedKernel& kernel) {
            kernel.runState = 1;
            // No position is known before the first go; onTheShelf supplies it.
            kernel.positionKnown = false;
            kernel.files = Value::array({programSource(kProgram)});
        },
        {onTheShelf});
    const auto session = loaded(kProgram);
    ASSERT_EQ(session->setBreakpoint(source(kProgram), 28), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    const auto window = DBGVARIABLELIST().New(session);
    // The pattern finds a single local, so variable 1 is aShelf.
    ASSERT_EQ(window->add("*", ST_LOCAL), 1);
    const auto shelf = window->getVariable(1)->explode();
    ASSERT_NE(shelf, nullptr);
    EXPECT_EQ(row(shelf->getItemsAsArray()),
              row({Value::array({"aShelf[1]", "Object of Class ITEM", "O", "local", "", ".T."}),
                   Value::array({"aShelf[2]", "{\"nested\", {7, 8}}", "A", "local", "", ".T."}),
                   Value::array({"aShelf[3]", "Object of Class ITEM", "O", "local", "", ".T."})}));
    // The item's own member, then Priced's and its super class Thing's, then Stocked's.
    const auto bolt = shelf->getVariable(1)->explode();
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(row(bolt->getItemsAsArray()),
              row({Value::array({"cName", "bolt", "C", "member", "", ".T."}),
                   Value::array({"nPrice", "2", "N", "member", "", ".T."}),
                   Value::array({"cLabel", "thing", "C", "member", "", ".T."}),
                   Value::array({"nStock", "40", "N", "member", "", ".T."})}));
    Value result;
    // Position 4 is nStock, the last row above, which belongs to a super class and is assigned
    // through its own handle.
    ASSERT_EQ(bolt->modifyVar(4, "39", {}, result), Value(true)) << row(result);
    // Reading through the array, not through the exploded list, shows that the object itself was
    // changed.
    EXPECT_EQ(session->executeMacro("aShelf[1]:nStock")->getValue(), Value(39));
    // The nested array by its path: aShelf[2][2].
    const auto nested = shelf->getVariable(2)->explode();
    ASSERT_NE(nested, nullptr);
    ASSERT_EQ(nested->count(), 2u);
    const auto pair = nested->getVariable(2);
    // Each explode adds one index: the second element of the shelf is {2}, and the second element
    // within it is {2, 2}.
    EXPECT_EQ(row(pair->getPath()), row({2, 2}));
    const auto numbers = pair->explode();
    ASSERT_NE(numbers, nullptr);
    // The names are built from the same path plus the element's own index, so 7 stands at
    // aShelf[2][2][1].
    EXPECT_EQ(row(numbers->getItemsAsArray()),
              row({Value::array({"aShelf[2][2][1]", "7", "N", "local", "", ".T."}),
                   Value::array({"aShelf[2][2][2]", "8", "N", "local", "", ".T."})}));
    EXPECT_EQ(session->unload(), Value(true));
}

}  // namespace
}  // namespace orl::test
