// With no kernel installed, a new session debugs a real program: the default kernel starts it.
#include <gtest/gtest.h>

#include <filesystem>

#include "orldapi/orldapi.h"
#include "temp_dir.h"
#include "value_printer.h"

namespace orl::test {
namespace {

TEST(DefaultKernelSession, LoadsAProgramByItsNameAndStopsAtABreakpoint) {
    setDebugKernel(nullptr);
    TempDir directory;
    WorkingDirectoryGuard workingDirectory{directory.path()};
    // "app" names app.exe in the working folder.
    std::filesystem::copy_file(std::string(AGENT_EXECUTABLES_DIR) + "/basics.exe",
                               directory.path() + "/app.exe");
    auto session = DEBUGAPI().New();
    ASSERT_TRUE(session->load("app"));
    EXPECT_EQ(session->exeHasDebugInfo(), Value(true));
    ASSERT_EQ(session->setBreakpoint("basics.tvx", 12), Value(true));
    session->go();
    EXPECT_EQ(session->isRunning(), Value(1));  // stopped
    EXPECT_EQ(session->getCurrentLine(), Value(12));
    session->go();
    EXPECT_EQ(session->isRunning(), Value(0));  // ended
    EXPECT_EQ(session->getExitCode(), Value(0));
    session->unload();
}

}  // namespace
}  // namespace orl::test
