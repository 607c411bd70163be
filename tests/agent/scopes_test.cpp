// Statics, privates, publics and fields through the agent, read where the program stopped, and
// a run to a line.
#include "agent_fixture.h"

namespace orl::test {
namespace {

// Joins the variables as name=value, each followed by a space, so the expected texts below end
// with a space too. The order of the list is part of the comparison.
std::string names(const VariableVector& variables) {
    std::string text;
    for (const VariablePtr& v : variables)
        text += v->getName().asString() + "=" + v->getValueStr().asString() + " ";
    return text;
}

TEST_F(AgentTest, StaticsPrivatesAndPublicsAreReadWhereTheProgramStopped) {
    const auto session = loaded("scopes");
    ASSERT_EQ(session->setBreakpoint(source("scopes"), 14), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    EXPECT_EQ(names(session->getStaticVariables()), "s_nCalls=1 s_nFile=5 ");
    // The name comes back in the case it was declared with, unlike the error messages, which show
    // names in upper case.
    EXPECT_EQ(names(session->getPrivateVariables()), "p_nLevel=1 ") << "as declared";
    EXPECT_EQ(names(session->getPublicVariables()), "g_cName=global ");
    // The four scopes are kept apart: the variables read above must not turn up among the locals.
    EXPECT_TRUE(session->getLocalVariables().empty());
    // A private assigned through its handle is the program's own.
    const VariableVector privates = session->getPrivateVariables();
    // Guards the index used below, as an empty list would make it invalid.
    ASSERT_EQ(privates.size(), 1u);
    Value error;
    // Sets the private from 1 to 9. The program prints it later, so "after 9" proves that its own
    // variable was changed.
    ASSERT_TRUE(privates[0]->modify("9", {}, error)) << valueToText(error);
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_NE(output().find("after 9"), std::string::npos) << output();
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(AgentTest, TheFieldsOfTheCurrentRecordAreRead) {
    const auto session = loaded("fields");
    // Without an open table the result is an empty list, not a failure.
    EXPECT_TRUE(session->getFieldVariables().empty()) << "no table open yet";
    ASSERT_EQ(session->setBreakpoint(source("fields"), 8), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    const VariableVector fields = session->getFieldVariables();
    EXPECT_EQ(names(fields), "NAME=Miller AGE=42 ");
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[1]->getDataType(), Value("N"));
    // A field can also be reached through its alias in an expression, and AGE is a real number
    // there: 42 + 1 = 43.
    EXPECT_EQ(session->executeMacro("people->AGE + 1")->getValue(), Value(43));
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_NE(output().find("name Miller"), std::string::npos);
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(AgentTest, GoUntilRunsToTheLineAndLeavesNoBreakpoint) {
    const auto session = loaded("scopes");
    ASSERT_TRUE(session->goUntil(source("scopes"), 13));
    EXPECT_EQ(session->getCurrentLine(), Value(13));
    EXPECT_EQ(kernel->lastStopReason().kind, StopReason::Kind::Breakpoint);
    // The next go has to reach the end of the program without another stop.
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(kernel->lastStopReason().kind, StopReason::Kind::Ended);
    EXPECT_EQ(session->unload(), Value(true));
}

}  // namespace
}  // namespace orl::test
