// Variables over both kernels, stopped in Main before the call (line 43): every data type in
// every display style, an array paged, an element changed through its handle, and variable
// lists refreshed with their change records, also a list that follows the procedure into a
// call and a list of exploded elements.
#include "conformance_fixture.h"
#include "customers_play.h"

namespace orl::test {
namespace {

std::shared_ptr<DebugAPI> stoppedAt43(const std::shared_ptr<DebugAPI>& session,
                                      const std::string& file) {
    EXPECT_EQ(session->setBreakpoint(file, 43), Value(true));
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->getCurrentLine(), Value(43));
    return session;
}

TEST_P(Conformance, EveryDataTypeInEveryDisplayStyle) {
    const std::string file = source("customers");
    // The braces list one kernel state for each command that runs the program: one here for the go
    // in stoppedAt43, three in the test that also steps in and over. The lambdas hold file by
    // reference, so it has to be declared first and live as long as the session.
    script([&](ScriptedKernel& k) { customers::program(k, file); },
           {[&](ScriptedKernel& k) { customers::inMainBeforeTheCall(k, file); }});
    const auto session = stoppedAt43(loaded("customers"), file);
    const VariableVector locals = session->getLocalVariables();
    // An ASSERT, because the table below uses indices up to 8 and a shorter vector would be read
    // past its end.
    ASSERT_EQ(locals.size(), 9u);
    // Style indices count from 1 in the order of the type's styles; the elements style of
    // arrays and objects is shown by exploding, not as a text.
    const struct {
        // Counts from 0 as an index into locals, unlike the style next to it.
        std::size_t local;
        long style;
        // What setVarStyleIndex returns. False stands at the elements style of the array and the
        // objects.
        bool taken;
        // The text after the call, also after a refused one, which leaves the style before in
        // force. The refused style 2 of local 3 thus still shows "Object of Class CUSTOMER", set
        // by the row above it.
        const char* shown;
    } cases[] = {
        {0, 1, true, "42"},
        {0, 2, true, "42"},
        {0, 3, true, "0x0000002A"},
        {0, 4, true, "0b00000000000000000000000000101010"},
        {1, 1, true, "19841224"},
        {1, 2, true, "12/24/84"},
        {1, 3, true, "D:24 M:12 Y:1984"},
        {2, 1, true, "{1, \"two\", .T.}"},
        {2, 2, false, "{1, \"two\", .T.}"},
        {3, 1, true, "Object of Class CUSTOMER"},
        {3, 2, false, "Object of Class CUSTOMER"},
        {3, 3, true, "Customer(Miller, 7)"},
        {4, 1, true, "Array Len=25"},
        {6, 1, true, ".T."},
        {6, 2, true, "true"},
        {7, 1, true, "{|n| n * 2}"},
        {7, 2, true, "{|n| n * 2}"},
        {8, 1, true, "NIL"},
        {8, 2, true, "NIL"},
    };
    // The rows act on the same variables one after another, so a refused style is only meaningful
    // after the row that chose the style before it. Moving rows can change what is expected.
    for (const auto& c : cases) {
        SCOPED_TRACE(locals[c.local]->getName().asString() + " style " + std::to_string(c.style));
        EXPECT_EQ(locals[c.local]->setVarStyleIndex(c.style), c.taken);
        EXPECT_EQ(locals[c.local]->getValueStr(), Value(c.shown));
    }
    // No row above covers the second style of a text, so one is made by a macro.
    const auto text = session->executeMacro("\"Miller\"");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->setVarStyleIndex(2));
    // Each byte becomes two hex digits and a blank, the last one too: six letters give 18
    // characters, from 4D for M to 72 and a blank for r.
    EXPECT_EQ(text->getValueStr(), Value("4D 69 6C 6C 65 72 "));
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_P(Conformance, AnArrayIsPagedAndItsElementsAreTheProgramsOwn) {
    const std::string file = source("customers");
    script([&](ScriptedKernel& k) { customers::program(k, file); },
           {[&](ScriptedKernel& k) { customers::inMainBeforeTheCall(k, file); }});
    const auto session = stoppedAt43(loaded("customers"), file);
    // The local-variable window's variables belong to the session: their exploded lists
    // refresh through it. (Variables read by getLocalVariables have no owner, and a list
    // exploded from one passes no application handle to the kernel's refresh.)
    const auto window = DBGVARIABLELIST().New(session);
    // The result is the number of locals the pattern matched, the same nine that getLocalVariables
    // gives at this stop.
    ASSERT_EQ(window->add("*", ST_LOCAL), 9);
    const VariableVector locals = window->getVariables();
    // Only an array variable offers getLength and the paged explode; for another kind of variable
    // the cast gives null and the test ends at the next line.
    const auto page = std::dynamic_pointer_cast<DBGArrayVariable>(locals[4]);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getLength(), 25);
    const auto all = page->explode();
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->count(), 25u);
    EXPECT_EQ(row(all->getItems(1)), row({"aPage[1]", "10", "N", "local", "", ".T."}));
    EXPECT_EQ(row(all->getItems(25)), row({"aPage[25]", "250", "N", "local", "", ".T."}));
    // The arguments are the first element and the number of elements, so this page holds 11 to 15.
    // Element n of aPage holds 10 * n, which shows at once whether a page starts in the right
    // place.
    const auto middle = page->explode(11, 5);
    ASSERT_NE(middle, nullptr);
    ASSERT_EQ(middle->count(), 5u);
    EXPECT_EQ(row(middle->getItems(1)), row({"aPage[11]", "110", "N", "local", "", ".T."}));
    EXPECT_EQ(row(middle->getItems(5)), row({"aPage[15]", "150", "N", "local", "", ".T."}));
    // Places in a page count from 1, but the path keeps the index in the whole array: place 2 of a
    // page from 11 is element 11 + 2 - 1 = 12.
    EXPECT_EQ(row(middle->getVariable(2)->getPath()), row({12}));
    // From 24 on only elements 24 and 25 are left, so two of the five asked for come back.
    const auto tail = page->explode(24, 5);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->count(), 2u) << "a page past the end holds what there is";
    const auto items = locals[2]->explode();
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(row(items->getItemsAsArray()),
              row({Value::array({"aItems[1]", "1", "N", "local", "", ".T."}),
                   Value::array({"aItems[2]", "two", "C", "local", "", ".T."}),
                   Value::array({"aItems[3]", ".T.", "L", "local", "", ".T."})}));
    // An element changed through the list is the program's element; the list marks it.
    Value result;
    // The 2 is the place in the page, and so element 12 of the array. The new value goes as the
    // text "7" and arrives as the number 7, as the macro below reads it.
    ASSERT_EQ(middle->modifyVar(2, "7", {}, result), Value(true)) << row(result);
    EXPECT_EQ(session->executeMacro("aPage[12]")->getValue(), Value(7));
    Value changes = Value::array();
    // The result 1 means that some items changed and the list itself stayed.
    EXPECT_EQ(middle->refresh(changes), 1);
    // A record names the place in this list first, here 2 and not the array index 12.
    EXPECT_EQ(row(changes), row({Value::array({2, 1})}));
    EXPECT_EQ(row(middle->getItems(2)), row({"aPage[12]", "7", "N", "local", "v", ".T."}));
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_P(Conformance, AListThatFollowsTheProcedureIsRebuiltInTheCalledOne) {
    const std::string file = source("customers");
    script([&](ScriptedKernel& k) { customers::program(k, file); },
           {[&](ScriptedKernel& k) { customers::inMainBeforeTheCall(k, file); },
            [&](ScriptedKernel& k) { customers::enteringShowCustomer(k, file, 10); },
            [&](ScriptedKernel& k) { customers::inShowCustomer(k, file, 49, 42, 10); }});
    const auto session = stoppedAt43(loaded("customers"), file);
    const auto list = DBGVARIABLELIST().New(session);
    // The true at the end sets this list apart: after the step into the call it is rebuilt from
    // the new procedure's locals. The list in the last test of this file makes no such call and
    // keeps its old variables.
    list->setList("*", ST_LOCAL, {}, true);
    ASSERT_EQ(list->add("*", ST_LOCAL), 9);
    Value changes = Value::array();
    EXPECT_EQ(list->refresh(changes), 0) << "the same stop, nothing changed";
    EXPECT_EQ(session->stepInto(), Value(true));
    EXPECT_EQ(session->getCurrentLine(), Value(48));
    changes = Value::array();
    // The result 2 stands for a list rebuilt as a whole, against 1 for single changed items and 0
    // for none. Main's nine items give way to three.
    EXPECT_EQ(list->refresh(changes), 2);
    EXPECT_EQ(row(list->getItemsAsArray()),
              row({Value::array({"oCust", "Object of Class CUSTOMER", "O", "local", "", ".T."}),
                   Value::array({"nCount", "42", "N", "local", "", ".T."}),
                   Value::array({"cName", "NIL", "U", "local", "", ".T."})}));
    EXPECT_EQ(session->stepOver(), Value(true));
    EXPECT_EQ(session->getCurrentLine(), Value(49));
    changes = Value::array();
    EXPECT_EQ(list->refresh(changes), 1);
    EXPECT_EQ(row(changes), row({Value::array({3, 1})}));
    // Both letters are set because the value went from NIL to Miller and the data type from U to
    // C. The element changed in the paging test stayed a number and has only the v.
    EXPECT_EQ(row(list->getItems(3)), row({"cName", "Miller", "C", "local", "vd", ".T."}));
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_P(Conformance, AValueOfEveryTypeAssignedFromTheDebuggerReachesTheProgram) {
    const std::string file = source("customers");
    script([&](ScriptedKernel& k) { customers::program(k, file); },
           {[&](ScriptedKernel& k) { customers::inMainBeforeTheCall(k, file); }});
    const auto session = stoppedAt43(loaded("customers"), file);
    const VariableVector locals = session->getLocalVariables();
    ASSERT_EQ(locals.size(), 9u);
    // The last local, NIL at this stop. Every case assigns to it in turn, so each one also
    // replaces the type left by the case before.
    const auto nothing = locals[8];
    // A text is the new value's source; any other value goes as a literal of its type.
    const struct {
        Value sent;
        // The value as the program then holds it. For the text it differs from what was sent: the
        // square brackets are the literal's delimiters, which lets both kinds of quotes stand
        // inside, and they are gone when it is read.
        Value read;
    } cases[] = {
        {Value(-1.5), Value(-1.5)},
        {Value("[it's \"quoted\"]"), Value("it's \"quoted\"")},
        {Value(Date::fromYmd(2024, 12, 24).value()), Value(Date::fromYmd(2024, 12, 24).value())},
        {Value(true), Value(true)},
        {Value(), Value()},
        {Value::array({1, "a", Value::array({false})}),
         Value::array({1, "a", Value::array({false})})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(row(c.sent));
        Value error;
        EXPECT_TRUE(nothing->modify(c.sent, {}, error)) << row(error);
        // Reading by name through a macro asks the program itself, so a value changed only in the
        // debugger's own variable object would not pass.
        const auto back = session->executeMacro("xNothing");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(row(back->getValue()), row(c.read));
    }
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_P(Conformance, TheVariablesOfAFrameThatReturnedAreOutOfScope) {
    const std::string file = source("customers");
    script([&](ScriptedKernel& k) { customers::program(k, file); },
           {[&](ScriptedKernel& k) { customers::inShowCustomer(k, file, 50, 42); },
            [&](ScriptedKernel& k) { customers::inMainAfterTheCall(k, file, 43); }});
    const auto session = loaded("customers");
    // Both breakpoints are set before the first go, which stops at 50 inside ShowCustomer; the
    // second go leaves that frame and stops at 44 in Main. The shared helper is no use here, since
    // the list has to be filled in the called procedure.
    ASSERT_EQ(session->setBreakpoint(file, 50), Value(true));
    ASSERT_EQ(session->setBreakpoint(file, 44), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    const auto list = DBGVARIABLELIST().New(session);
    ASSERT_EQ(list->add("*", ST_LOCAL), 3);
    ASSERT_EQ(session->go(), Value(true));
    ASSERT_EQ(session->getCurrentLine(), Value(44));
    // Their records keep the last values read, marked out of scope.
    Value changes = Value::array();
    EXPECT_EQ(list->refresh(changes), 1);
    // All three records carry 4, where a new value gave 1 in the tests above.
    EXPECT_EQ(row(changes),
              row({Value::array({1, 4}), Value::array({2, 4}), Value::array({3, 4})}));
    // The value 42 stays readable, while the capital V and the .F. tell that the item's validity
    // changed and that it is now invalid.
    EXPECT_EQ(row(list->getItems(2)), row({"nCount", "42", "N", "local", "V", ".F."}));
    EXPECT_EQ(session->unload(), Value(true));
}

}  // namespace
}  // namespace orl::test
