// The command layer on a session another front end made and loaded (as the Debug Adapter runs
// its REPL commands): runCommandLine answers the text of one line, numbers the breakpoints that
// front end set, keeps its state between lines, and never unloads the session.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "orldapi/orldapi.h"
#include "tools/orldbg/cli/debugger.h"
#include "tools/orldbg/debug_build.h"

namespace {

class CommandLayer : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        build = orldbg::DebugBuild::make(std::string(ORLDBG_TEST_PROGRAMS) + "/counter.tvx", error);
        ASSERT_TRUE(build) << error;
        orl::setDebugKernel(kernel);
        session = orl::DEBUGAPI().New();
        ASSERT_TRUE(session->load(build->executable()));
        // Set through the session and not by a command, so that the command layer has a breakpoint
        // it did not make and must number itself.
        ASSERT_EQ(session->setBreakpoint(build->sources().front(), 12), orl::Value(true));
        ASSERT_EQ(session->go(), orl::Value(true));
    }
    void TearDown() override {
        // Runs even when an ASSERT in SetUp failed, so session may still be null here. The layer's
        // state for the session is dropped while the session is still loaded.
        orldbg::cli::forgetCommandLineSession(session);
        if (session) session->unload();
        orl::setDebugKernel(nullptr);
    }

    // The callback discards what the debuggee prints, keeping it out of the test's output.
    // Declared before session, the kernel pointer is released after it.
    std::shared_ptr<orl::ProcessKernel> kernel = [] {
        auto made = std::make_shared<orl::ProcessKernel>();
        made->setOutputCallback([](int, std::string_view) {});
        return made;
    }();
    std::optional<orldbg::DebugBuild> build;
    std::shared_ptr<orl::DebugAPI> session;
};

TEST_F(CommandLayer, OneLineAnswersItsTextOnTheLoadedSession) {
    struct Case {
        const char* line;
        const char* answer;
    };
    // The cases run in order on one session, and none resumes the program, so n stays 1: n + 254
    // is 255, shown as eight hex digits.
    const Case cases[] = {
        {"bt", "*#0  TWICE at counter.tvx:12\n #1  MAIN at counter.tvx:5\n"},
        {"p n", "n = 1\n"},
        {"p/x n + 254", "n + 254 = 0x000000FF\n"},
        {"frobnicate", "Undefined command: \"frobnicate\". Try \"help\".\n"},
        {"", ""},
        // The breakpoint the front end set gets a number of its own.
        {"info breakpoints", "Num  Disp  Enb  Hits  Where\n1    keep  y    0     counter.tvx:12\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(orldbg::cli::runCommandLine(session, c.line), c.answer);
    }
    // A long text is cut after 500 characters, its length said.
    EXPECT_EQ(orldbg::cli::runCommandLine(session, "p Replicate(\"x\", 501)"),
              "Replicate(\"x\", 501) = \"" + std::string(500, 'x') + "\"... (501 characters)\n");
}

TEST_F(CommandLayer, StateLastsBetweenLinesAndTheSessionStaysLoaded) {
    // With n = 1 the display gives 10; continue stops in the next call, where n = 2 gives 20,
    // hence the changed mark.
    EXPECT_EQ(orldbg::cli::runCommandLine(session, "display n * 10"), "1: n * 10 = 10\n");
    const std::string stop = orldbg::cli::runCommandLine(session, "continue");
    EXPECT_NE(stop.find("TWICE at counter.tvx:12"), std::string::npos) << stop;
    EXPECT_NE(stop.find("1: n * 10 = 20  (changed)"), std::string::npos) << stop;
    EXPECT_EQ(orldbg::cli::runCommandLine(session, "quit"), "");
    EXPECT_NE(session->handle.asNumber(), 0) << "a borrowed session is never unloaded";
    orldbg::cli::forgetCommandLineSession(session);
    EXPECT_EQ(orldbg::cli::runCommandLine(session, "info display"), "No displays.\n")
        << "a forgotten session starts afresh";
    EXPECT_EQ(orldbg::cli::runCommandLine(nullptr, "bt"), "No session.\n");
}

TEST_F(CommandLayer, CompletionOffersCommandsFilesProceduresAndVariablesInScope) {
    std::ostringstream out;
    orldbg::cli::Debugger debugger(out, session);
    using Words = std::vector<std::string>;
    struct Case {
        std::string line;
        std::size_t wordStart;
        Words expected;
    };
    // wordStart is the zero-based offset of the word to complete: in "print n + nR" it is 10, the
    // start of "nR". Vectors are compared whole, so the order of the offers counts too.
    const Case cases[] = {
        {"brea", 0, {"break"}},
        {"u", 0, {"undisplay", "until", "up"}},
        {"info br", 5, {"breakpoints"}},
        {"break coun", 6, {"counter.tvx:"}},
        {"list tw", 5, {"TWICE"}},
        {"print n", 6, {"n", "nResult"}},
        {"print n + nR", 10, {"nResult"}},
        {"print x", 6, {}},
        {"frobnicate a", 11, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(debugger.complete(c.line, c.wordStart), c.expected);
    }
    EXPECT_EQ(out.str(), "") << "completion writes nothing";
}

}  // namespace
