// The settings, locale and memory views over both kernels, stopped in Main (line 43): the
// runtime's settings with their defaults, one changed through the view, the locale of the
// debuggee's C library, the memory rows.
#include "conformance_fixture.h"
#include "customers_play.h"

namespace orl::test {
namespace {

std::shared_ptr<DebugAPI> stoppedAt43(const std::shared_ptr<DebugAPI>& session,
                                      const std::string& file) {
    EXPECT_EQ(session->setBreakpoint(file, 43), Value(true));
    EXPECT_EQ(session->go(), Value(true));
    return session;
}

TEST_P(Conformance, TheSettingsViewShowsAndChangesTheRuntimesSettings) {
    const std::string file = source("customers");
    script([&](ScriptedKernel& k) { customers::program(k, file); }, {[&](ScriptedKernel& k) {
               customers::inMainBeforeTheCall(k, file);
               customers::settings(k);
           }});
    const auto session = stoppedAt43(loaded("customers"), file);
    const auto settings = DBGSETLIST().New(session);
    // The result is the number after the last setting read, 5 + 1, not a count of rows.
    EXPECT_EQ(settings->add(1, 5), 6);
    EXPECT_EQ(row(settings->getItemsAsArray()),
              row({Value::array({"EXACT", ".F.", "L", "result", "", ".T."}),
                   Value::array({"FIXED", "NIL", "U", "result", "", ".T."}),
                   Value::array({"DECIMALS", "2", "N", "result", "", ".T."}),
                   Value::array({"DATEFORMAT", "yyyy-mm-dd", "C", "result", "", ".T."}),
                   Value::array({"EPOCH", "1900", "N", "result", "", ".T."})}));
    // DELETED is setting 11, so the result is 12 although it becomes row 6.
    EXPECT_EQ(settings->add("DELETED", "DELETED"), 12);
    Value result;
    // An ASSERT, because the checks after it depend on the changed value.
    ASSERT_EQ(settings->modifyVar(3, "4", {}, result), Value(true)) << row(result);
    EXPECT_EQ(session->executeMacro("Set(3)")->getValue(), Value(4));
    Value changes = Value::array();
    // One row differs since it was last read: DECIMALS gets the mark "v" in its fifth column,
    // DELETED stays unmarked.
    EXPECT_EQ(settings->refresh(changes), 1);
    EXPECT_EQ(row(settings->getItems(3)), row({"DECIMALS", "4", "N", "result", "v", ".T."}));
    EXPECT_EQ(row(settings->getItems(6)), row({"DELETED", ".F.", "L", "result", "", ".T."}));
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_P(Conformance, TheLocaleAndMemoryViewsReadTheDebuggee) {
    const std::string file = source("customers");
    script([&](ScriptedKernel& k) { customers::program(k, file); }, {[&](ScriptedKernel& k) {
               customers::inMainBeforeTheCall(k, file);
               customers::settings(k);
           }});
    const auto session = stoppedAt43(loaded("customers"), file);
    const auto locale = DBGSETLOCALELIST().New(session);
    EXPECT_GT(locale->add(), 1);
    ASSERT_GE(locale->count(), 4u);
    // The debuggee's C library runs in the "C" locale; the unnamed number 7 has no row.
    EXPECT_EQ(row(locale->getItems(3)), row({"NLS_SDECIMAL", ".", "C", "result", "", ".T."}));
    // From number 8 on a row stands one below its number, as 7 is left out: SetLocale(16) is row
    // 15 and SetLocale(18) is row 17.
    EXPECT_EQ(row(locale->getItems(15)), row({"NLS_SYES", "Y", "C", "result", "", ".T."}));
    EXPECT_EQ(row(locale->getItems(17)),
              row({"NLS_SDAYNAME1", "Monday", "C", "result", "", ".T."}));
    const auto memory = DBGMEMORYSTATE().New(session);
    EXPECT_EQ(memory->add(), 9);
    ASSERT_EQ(memory->count(), 8u);
    // The sizes differ from run to run in a real process, so type, validity and sign are checked,
    // not amounts.
    for (std::size_t i = 1; i <= memory->count(); ++i) {
        const auto item = memory->getVariable(i);
        SCOPED_TRACE(item->getName().asString());
        EXPECT_EQ(item->getDataType(), Value("N"));
        EXPECT_TRUE(item->getValid());
        EXPECT_GE(item->getValue().asNumber(), 0);
    }
    EXPECT_GT(memory->getVariable(3)->getValue().asNumber(), 0) << "the total RAM";
    EXPECT_EQ(session->unload(), Value(true));
}

}  // namespace
}  // namespace orl::test
