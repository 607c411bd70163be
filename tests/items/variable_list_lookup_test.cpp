// DBGVariableList's findItem: the first variable of exactly that name, whatever changed in
// the list since the last look-up (loads, refreshes, replacements, renames).
#include <gtest/gtest.h>

#include "kernel_fixture.h"
#include "orldapi/items/variable_list.h"
#include "orldapi/session/debug_api.h"
#include "orldapi/variables/records.h"
#include "orldapi/variables/system_data.h"
#include "probe_item.h"

namespace orl {
namespace {

Value record(long handle, const std::string& name, const std::string& letter,
             const std::string& valueText) {
    Value data = Value::newArray(SD_LENGTH);
    data.set(SD_NAME, name);
    data.set(SD_VALUE_TEXT, valueText);
    data.set(SD_TYPE, letter);
    data.set(SD_STORAGE_TYPE, 1);
    data.set(SD_CHANGED, 0);
    data.set(SD_VALID, true);
    data.set(SD_HANDLE, handle);
    data.set(SD_HANDLE_TEXT, HANDLETOSTR(handle));
    return data;
}

class VariableListLookupTest : public test::ScriptedKernelTest {
protected:
    std::shared_ptr<DebugAPI> session = DEBUGAPI().New();
    std::shared_ptr<DBGVariableList> list;

    void SetUp() override {
        session->handle = 2;
        kernel->varLists["n"] = Value::array(
            {record(1, "nA", "N", "1"), record(2, "nB", "N", "2"), record(3, "nA", "N", "3")});
        list = DBGVARIABLELIST().New(session);
        list->add("n", 1);
    }
    void TearDown() override { list->destroy(); }

    void refresh() {
        Value changes;
        list->refresh(changes);
    }

    // The next refresh changes the record at the position as the kernel would.
    void nextRefreshChanges(std::size_t position, std::size_t field, const Value& value,
                            int flags) {
        kernel->refreshHandler = [=](Value& records, const Value&) {
            records.at(position).set(field, value);
            records.at(position).set(SD_CHANGED, flags);
            return Value(0);
        };
    }
};

TEST_F(VariableListLookupTest, FindsTheFirstVariableOfExactlyThatName) {
    EXPECT_EQ(list->findItem("nA"), 1u);
    EXPECT_EQ(list->findItem("nB"), 2u);
    EXPECT_EQ(list->findItem("na"), 0u);
    EXPECT_EQ(list->findItem("nC"), 0u);
    EXPECT_EQ(list->findItem(Value()), 0u);
    EXPECT_EQ(list->findItem(1), 0u);
}

TEST_F(VariableListLookupTest, FollowsRenamesLoadsAndRefreshes) {
    ASSERT_EQ(list->findItem("nA"), 1u);  // the names cache is built here

    list->getVariable(1)->setName("nX");
    EXPECT_EQ(list->findItem("nX"), 1u);
    EXPECT_EQ(list->findItem("nA"), 3u);

    kernel->varLists["c"] = Value::array({record(4, "cD", "C", "d")});
    list->add("c", 1);
    EXPECT_EQ(list->findItem("cD"), 4u);

    // The kernel renames a variable in a refresh.
    nextRefreshChanges(2, SD_NAME, "nY", CHG_VALUE);
    refresh();
    EXPECT_EQ(list->findItem("nY"), 2u);
    EXPECT_EQ(list->findItem("nB"), 0u);

    // A new type replaces the variable object; the name still finds the new one.
    nextRefreshChanges(3, SD_TYPE, "C", CHG_VALUE | CHG_TYPE);
    const VariablePtr old = list->getVariable(3);
    refresh();
    ASSERT_NE(list->getVariable(3), old);
    EXPECT_EQ(list->findItem("nA"), 3u);

    // A rebuild makes new variables of the kernel's records.
    kernel->refreshHandler = [](Value& records, const Value&) {
        records.at(1).set(SD_NAME, "nFirst");
        return Value(2);
    };
    refresh();
    EXPECT_EQ(list->findItem("nFirst"), 1u);
    EXPECT_EQ(list->findItem("nX"), 0u);
}

// A caller renames in the record getSysData gives (the variable's own) and hands it back by
// setSysData: the new name is found and the old one not, although the record already held
// the new name when setSysData compared.
TEST_F(VariableListLookupTest, FollowsRenamesThroughTheSystemData) {
    ASSERT_EQ(list->findItem("nB"), 2u);  // the names cache is built here
    const VariablePtr variable = list->getVariable(2);
    Value data = variable->getSysData();
    data.set(SD_NAME, "nQ");
    variable->setSysData(data);
    EXPECT_EQ(list->findItem("nQ"), 2u);
    EXPECT_EQ(list->findItem("nB"), 0u);
    EXPECT_EQ(list->findItem("nA"), 1u);
}

TEST_F(VariableListLookupTest, AnItemThatIsNoVariableIsPassedOver) {
    list->DBGList::add(test::probe("nZ"));
    kernel->varLists["z"] = Value::array({record(5, "nZ", "N", "5")});
    list->add("z", 1);
    EXPECT_EQ(list->findItem("nZ"), 5u);
    EXPECT_EQ(list->findByName("nZ"), 4u);
}

}  // namespace
}  // namespace orl
