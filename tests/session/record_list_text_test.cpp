// Privates, publics and fields arrive as one record list text: it is cut into records at
// every handle marker, the debugger's own helper records are left out, and each record is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "orldapi/session/debug_api.h"
#include "orldapi/variables/dbg_variable.h"
#include "orldapi/variables/records.h"

namespace orl {
namespace {

using Names = std::vector<std::string>;

// Builds record list texts, hands them to the kernel and checks which variables the session reads
// from them. Each record starts with a handle marker, followed by the name and the value, and runs
// up to the next marker, so blanks alone never end it. The tests compare names in order for all
// three getters, then values and handles for the private variables.
std::string record(long handle, const std::string& name, const std::string& value) {
    return HANDLETOSTR(handle) + " P " + name + " C: " + value;
}

class RecordListTextTest : public test::ScriptedKernelTest {
protected:
    std::shared_ptr<DebugAPI> session = DEBUGAPI().New();
    void SetUp() override { session->handle = 3; }

    // Keeps the order and any duplicates, so one comparison covers the number of records, their
    // order and which were left out.
    Names namesOf(const VariableVector& variables) {
        Names names;
        for (const VariablePtr& variable : variables)
            names.push_back(variable->getName().asString());
        return names;
    }
};

TEST_F(RecordListTextTest, EveryRecordOfTheTextIsReadInOrder) {
    const struct {
        const char* label;
        std::string text;
        Names names;
    } cases[] = {
        {"one record", record(1, "cOne", "a"), {"cOne"}},
        {"records one after another, blanks between",
         record(1, "cOne", "a") + "   " + record(2, "cTwo", "b b") + " " + record(3, "cThree", "c"),
         {"cOne", "cTwo", "cThree"}},
        {"helper records left out",
         record(1, "@PARA1", "x") + " " + record(2, "cKept", "y") + " " +
             record(3, "_QZ2DEBUGGERRUNNING", "z"),
         {"cKept"}},
        {"text before the first marker is no record",
         "noise " + record(5, "cAfter", "v"),
         {"cAfter"}},
        {"empty text", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The whole map is replaced, so no text of an earlier case remains. All three keys hold
        // the same text, which makes the getters comparable.
        kernel->privatePublicTexts = {{1, c.text}, {2, c.text}, {3, c.text}};
        EXPECT_EQ(namesOf(session->getPrivateVariables()), c.names);
        EXPECT_EQ(namesOf(session->getPublicVariables()), c.names);
        EXPECT_EQ(namesOf(session->getFieldVariables()), c.names);
    }
}

TEST_F(RecordListTextTest, AValueWithBlanksKeepsThemUpToTheNextRecord) {
    kernel->privatePublicTexts = {
        {2, record(1, "cText", "two words") + "  " + record(2, "n", "1")}};
    const VariableVector variables = session->getPrivateVariables();
    ASSERT_EQ(variables.size(), 2u);
    // The blank inside the value stays, while the two blanks before the next marker are dropped.
    // Cutting at the first blank would give "two".
    EXPECT_EQ(variables[0]->getValueStr(), Value("two words"));
    EXPECT_EQ(variables[0]->getHandle(), Value(1));
    EXPECT_EQ(variables[1]->getHandle(), Value(2));
}

}  // namespace
}  // namespace orl
