// The command line (DbgCommand) over both kernels, stopped in Main before the call (line 43):
// variable lists by name and storage class, their refresh, the local-variable window, the
// settings lists, and the answers to a wrong line.
#include "conformance_fixture.h"
#include "customers_play.h"

namespace orl::test {
namespace {

// One session is stopped once, and a single DbgCommand then takes a series of command lines whose
// answers are either list objects or an error text. The command object remembers the lists it
// opened, so later steps depend on earlier ones: the refresh needs the preceding vl, and the
// second ll needs the first. An assignment in between changes nCount from 42 to 50, which shows
// what a refresh marks as changed.
TEST_P(Conformance, TheCommandLineOpensAndRefreshesItsLists) {
    const std::string file = source("customers");
    script([&](ScriptedKernel& k) { customers::program(k, file); }, {[&](ScriptedKernel& k) {
               customers::inMainBeforeTheCall(k, file);
               customers::settings(k);
           }});
    const auto session = loaded("customers");
    ASSERT_EQ(session->setBreakpoint(file, 43), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    const auto command = DBGCOMMAND().New(session);

    const auto page = command->_execute("vl aPage local").as<DBGVariableList>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(row(page->getItemsAsArray()),
              row({Value::array({"aPage", "Array Len=25", "A", "local", "", ".T."})}));
    const auto count = command->_execute("vl nCount").as<DBGVariableList>();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(row(count->getItemsAsArray()),
              row({Value::array({"nCount", "42", "N", "local", "", ".T."})}));
    // The assignment bypasses the command line, so the open list learns of the new value through
    // the rvl that follows.
    ASSERT_NE(session->executeMacro("nCount := 50"), nullptr);
    EXPECT_EQ(command->_execute("rvl").as<DBGVariableList>(), count) << "the last vl";
    // This is the same list object as before: the value went from 42 to 50, and the fifth column
    // now carries the "v" mark.
    EXPECT_EQ(row(count->getItemsAsArray()),
              row({Value::array({"nCount", "50", "N", "local", "v", ".T."})}));

    const auto locals = command->_execute("ll").as<DbgAdaptedVarList>();
    ASSERT_NE(locals, nullptr);
    ASSERT_EQ(locals->count(), 9u);
    // No "v" here, although the value is 50: this window was opened after the assignment and has
    // no older value to compare with.
    EXPECT_EQ(row(locals->getItems(1)), row({"nCount", "50", "N", "local", "", ".T."}));
    EXPECT_EQ(command->_execute("ll").as<DbgAdaptedVarList>(), locals) << "refreshed, not new";

    const auto settings = command->_execute("sl 3 4").as<DbgSetList>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(row(settings->getItemsAsArray()),
              row({Value::array({"DECIMALS", "2", "N", "result", "", ".T."}),
                   Value::array({"DATEFORMAT", "yyyy-mm-dd", "C", "result", "", ".T."})}));
    // Here the range is given by names instead of numbers; the same name at both ends yields one
    // row, in a list of its own.
    const auto deleted = command->_execute("sll deleted deleted").as<DbgSetList>();
    ASSERT_NE(deleted, nullptr);
    EXPECT_NE(deleted, settings);
    EXPECT_EQ(row(deleted->getItemsAsArray()),
              row({Value::array({"DELETED", ".F.", "L", "result", "", ".T."})}));

    const Value wrong = command->_execute("nosuch 1");
    ASSERT_TRUE(wrong.isString());
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the text open.
    EXPECT_EQ(wrong.asString().rfind("Error:", 0), 0u) << wrong.asString();
    EXPECT_EQ(session->unload(), Value(true));
}

}  // namespace
}  // namespace orl::test
