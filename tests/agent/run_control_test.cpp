// Run control through the agent: breakpoints on lines that run, go, steps, stops from
// another thread, an unhandled error, the end with the program's exit code.
#include "agent_fixture.h"

namespace orl::test {
namespace {

using Kind = StopReason::Kind;

TEST_F(AgentTest, GoStopsAtABreakpointThenRunsToTheEnd) {
    const auto session = loaded("basics");
    EXPECT_EQ(stopKind(), Kind::Entry);
    EXPECT_EQ(session->exeHasDebugInfo(), Value(true));
    ASSERT_EQ(session->setBreakpoint(source("basics"), 5), Value(true));
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(stopKind(), Kind::Breakpoint);
    EXPECT_EQ(session->getCurrentFile(), Value(source("basics")));
    EXPECT_EQ(session->getCurrentLine(), Value(5));
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(stopKind(), Kind::Ended);
    EXPECT_EQ(session->getExitCode(), Value(0));
    EXPECT_EQ(session->getExitMessage(), "Program terminated, Exit Code: 0");
    EXPECT_NE(output().find("done 2"), std::string::npos);
    EXPECT_EQ(session->unload(), Value(true));
}

}  // namespace
}  // namespace orl::test
