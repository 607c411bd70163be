// The program's output and the debugger's reports share one stream: what a line wrote is
// shown before the report of the stop after it, at every step, with no wait for the output to
// go quiet.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tools/orldbg/cli/debugger.h"

namespace {

TEST(OutputOrder, WhatALineWroteComesBeforeTheStopAfterItAtEveryStep) {
    std::ostringstream out;
    orldbg::cli::Debugger debugger(out);
    ASSERT_TRUE(debugger.loadProgram(std::string(ORLDBG_TEST_PROGRAMS) + "/chatty.tvx"));
    debugger.execute("break 6");
    debugger.execute("run");
    for (int turn = 1; turn <= 150; ++turn) {
        SCOPED_TRACE(turn);
        out.str("");
        debugger.execute("next");  // over the ? line
        const std::string answer = out.str();
        const std::string written = "turn " + std::to_string(turn) + "\n";
        const std::size_t output = answer.find(written);
        const std::size_t report = answer.find("Step: MAIN at chatty.tvx:");
        ASSERT_NE(output, std::string::npos) << answer;
        ASSERT_NE(report, std::string::npos) << answer;
        EXPECT_LT(output, report) << answer;
        out.str("");
        debugger.execute(turn < 150 ? "continue" : "next");  // to the ? line again
    }
}

}  // namespace
