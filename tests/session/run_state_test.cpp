// Run state: the idle test, the exit message with its error-log check, and the last kernel
// error in words.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "kernel_fixture.h"
#include "orldapi/session/debug_api.h"
#include "temp_dir.h"

namespace orl {
namespace {

using test::ScriptedKernel;

// Handle 1 makes the session count as having a program without a load, so these tests script only
// the kernel's answers. The member initializer creates api before SetUp runs, which is why SetUp
// can already use it.
class RunStateTest : public test::ScriptedKernelTest {
protected:
    void SetUp() override { api->handle = 1; }
    std::shared_ptr<DebugAPI> api = DEBUGAPI().New();
};

constexpr const char* kLastIdleQuestion = "ThreadObject() == NIL .OR. ThreadObject():active == .F.";

// The result is not a logical in the normal case: it is text that keeps its leading ": ", as in ":
// .T.". An error answer gives true, and an answer too short to hold a value gives empty text.
TEST_F(RunStateTest, IsIdleAsksThreeQuestionsAndUsesTheLastAnswer) {
    const struct {
        const char* what;
        std::string answer;
        Value expected;
    } cases[] = {
        {"idle", ScriptedKernel::typed("L", ".T."), ": .T."},
        {"busy", ScriptedKernel::typed("L", ".F."), ": .F."},
        {"error", ScriptedKernel::error("no thread object"), true},
        {"short", "L", ""},
        {"empty", "", ""},
    };
    // This answer stays .F. in every case while the last question's answer changes, so the
    // differing results can only come from the last one.
    kernel->macroAnswers["ThreadObject() == NIL"] = ScriptedKernel::typed("L", ".F.");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The log grows with every question, so without clearing it the second case would see six
        // entries instead of three.
        kernel->macroLog.clear();
        kernel->macroAnswers[kLastIdleQuestion] = c.answer;
        EXPECT_EQ(api->isIdle(), c.expected);
        EXPECT_EQ(kernel->macroLog,
                  (std::vector<std::string>{"ThreadObject() == NIL", "ThreadObject():active",
                                            kLastIdleQuestion}));
    }
}

class ExitMessageTest : public RunStateTest {
protected:
    // The directory must be declared before the guard that takes its path. Members are destroyed
    // in reverse order, so the guard also ends before the directory does.
    test::TempDir dir;
    test::WorkingDirectoryGuard inDir{dir.path()};
};

TEST_F(ExitMessageTest, TellsHowTheProgramEndedWithoutAnErrorLog) {
    // A log under another name must not turn the message into the "abnormally" form.
    dir.write("other.log", "not an error log");
    const struct {
        // Only -1 and a value that is no number count as "not available". A negative code such as
        // -5 is printed like any other.
        Value code;
        const char* expected;
    } cases[] = {
        {0, "Program terminated, Exit Code: 0"},
        {3, "Program terminated, Exit Code: 3"},
        {-5, "Program terminated, Exit Code: -5"},
        {-1, "Program terminated Exit Code not available"},
        {-1073741510, "Program terminated by CTRL-C Exception"},
        {Value(), "Program terminated Exit Code not available"},  // garbled: no number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        kernel->exitCode = c.code;
        EXPECT_EQ(api->getExitMessage(), c.expected);
    }
}

// No program is loaded here, so the log's age alone decides: 0 seconds counts, 5 does not. A stale
// log does not end the search for a fresh one, and the codes for CTRL-C and "not available" win
// over a fresh log.
TEST(ExitMessage, AFreshErrorLogIsNamedAndAStaleOneIgnored) {
    const struct {
        const char* what;
        // Names are given in mixed case on purpose: they match regardless of case, and the message
        // shows them in capitals.
        std::vector<std::pair<const char*, int>> logs;  // name, seconds since written
        Value code;
        const char* expected;
    } cases[] = {
        {"fresh",
         {{"orlerror.log", 0}},
         1,
         "Program terminated abnormally, see ORLERROR.LOG, Exit Code: 1"},
        {"stale", {{"ORLERROR.LOG", 5}}, 1, "Program terminated, Exit Code: 1"},
        {"fresh past stale",
         {{"ORLERROR.LOG", 60}, {"OrlFatal.Log", 0}},
         2,
         "Program terminated abnormally, see ORLFATAL.LOG, Exit Code: 2"},
        {"no exit code", {{"ORLERROR.LOG", 0}}, -1, "Program terminated Exit Code not available"},
        {"ctrl-c", {{"ORLFATAL.LOG", 0}}, -1073741510, "Program terminated by CTRL-C Exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Kernel and directory are new for each case, since a log left by one case would be found
        // by the next.
        const auto kernel = std::make_shared<ScriptedKernel>();
        test::KernelGuard guard(kernel);
        test::TempDir dir;
        test::WorkingDirectoryGuard inDir(dir.path());
        for (const auto& [name, age] : c.logs) {
            dir.write(name, "error");
            if (age) dir.age(name, age);
        }
        kernel->exitCode = c.code;
        EXPECT_EQ(DEBUGAPI().New()->getExitMessage(), c.expected);
    }
}

// Being young is not enough once a program was loaded: the log must also have been written after
// the load. The exit code is 0 throughout, so only the log can make an ending abnormal.
TEST(ExitMessage, AnErrorLogCountsOnlyWhenTheLoadedProgramWroteIt) {
    using namespace std::chrono_literals;
    enum class Log { None, Before, BeforeThisSecond, ByTheRun, RewrittenByTheRun };
    const struct {
        const char* what;
        Log log;
        const char* expected;
    } cases[] = {
        {"none", Log::None, "Program terminated, Exit Code: 0"},
        // An earlier run's log, a second old and so still young, or of this very second.
        {"before the load", Log::Before, "Program terminated, Exit Code: 0"},
        {"before the load, same second", Log::BeforeThisSecond, "Program terminated, Exit Code: 0"},
        {"by the run", Log::ByTheRun,
         "Program terminated abnormally, see ORLFATAL.LOG, Exit Code: 0"},
        {"rewritten by the run", Log::RewrittenByTheRun,
         "Program terminated abnormally, see ORLFATAL.LOG, Exit Code: 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto kernel = std::make_shared<ScriptedKernel>();
        test::KernelGuard guard(kernel);
        test::TempDir dir;
        test::WorkingDirectoryGuard inDir(dir.path());
        dir.write("app.exe", "");
        // These three cases need the log in place before load, so that the session meets it as an
        // earlier run's file.
        if (c.log == Log::Before || c.log == Log::BeforeThisSecond ||
            c.log == Log::RewrittenByTheRun)
            dir.write("ORLFATAL.LOG", "an earlier run's error\n");
        // One second is still young enough to count by age, so only the comparison with the load
        // can rule this log out.
        if (c.log == Log::Before) dir.age("ORLFATAL.LOG", 1);
        const auto session = DEBUGAPI().New();
        ASSERT_TRUE(session->load(dir.file("app.exe")));
        // The run's own write comes a moment later (past the file system's clock tick).
        std::this_thread::sleep_for(30ms);
        if (c.log == Log::ByTheRun || c.log == Log::RewrittenByTheRun)
            dir.write("ORLFATAL.LOG", "this run's error\n");
        kernel->exitCode = 0;
        EXPECT_EQ(session->getExitMessage(), c.expected);
    }
}

// A host whose system message texts show the number asked for.
class NumberedMessages : public Platform {
public:
    // Putting the number into the text shows which error number the session asked about,
    // independent of the host's own wording.
    std::string systemMessage(long errorNumber) override {
        return "system text " + std::to_string(errorNumber);
    }
};

class LastErrorTest : public RunStateTest {
protected:
    // The base class has already made api when this guard installs the host, so the numbered texts
    // depend on the session looking up the platform at the time of the call.
    test::PlatformGuard host{std::make_shared<NumberedMessages>()};
};

// The long form is the short message, ": " and the explanation. Negative codes are shown as
// unsigned 32-bit hex: -1073741819 + 4294967296 = 3221225477, which is 0xC0000005. Code 262 is
// explained by system error 2 rather than by its own number, codes without a message of their own
// (5, 280) are named by number, and NIL counts as 0.
TEST_F(LastErrorTest, LastMessageAndLastErrorStrPutTheErrorInWords) {
    const struct {
        Value code;
        const char* message;
        const char* errorStr;
    } cases[] = {
        {263, "Debuggee was stopped", "Debuggee was stopped: system text 263"},
        {256, "OS System error", "OS System error: system text 256"},
        {276, "User interface not running", "User interface not running: system text 276"},
        {257, "File has no debug information",
         "File has no debug information: File was not compiled/linked with Tervix debug "
         "information"},
        {262, "File could not be opened", "File could not be opened: system text 2"},
        {-1073741819, "Exception: 0xC0000005",
         "Exception: 0xC0000005: Possible DLL version conflict"},
        {-1, "Exception: 0xFFFFFFFF", "Exception: 0xFFFFFFFF: Possible DLL version conflict"},
        {5, "OS System error: 5", "OS System error: 5: system text 5"},
        {277, "The answer is too large (over 64 MiB)",
         "The answer is too large (over 64 MiB): the debugger's channel carries at most 64 MiB "
         "per message"},
        {278, "Debuggee is stopped by a signal",
         "Debuggee is stopped by a signal: SIGCONT lets it go on"},
        {279, "Debuggee did not answer in time",
         "Debuggee did not answer in time: it may hang; a stop request or a kill ends the wait"},
        {280, "OS System error: 280", "OS System error: 280: system text 280"},
        {Value(), "OS System error: 0", "OS System error: 0: system text 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        kernel->lastError = c.code;
        EXPECT_EQ(api->getLastMessage(), c.message);
        EXPECT_EQ(api->getLastErrorStr(), c.errorStr);
    }
}

// The number comes from the argument, so no kernel error is set beforehand.
TEST_F(LastErrorTest, ExplanationsOfErrorNumbers) {
    EXPECT_EQ(api->getExplanation(257),
              "File was not compiled/linked with Tervix debug information");
    EXPECT_EQ(api->getExplanation(262), "system text 2");
    EXPECT_EQ(api->getExplanation(-3), "Possible DLL version conflict");
    EXPECT_EQ(api->getExplanation(13), "system text 13");
}

// This uses the plain fixture, so the real platform answers. Its wording varies by host and is
// therefore taken from the platform itself.
TEST_F(RunStateTest, TheRealHostExplainsSystemErrorNumbers) {
    kernel->lastError = 262;
    const std::string text = api->getLastErrorStr();
    EXPECT_EQ(text, "File could not be opened: " + platform().systemMessage(2));
    // The comparison above would also hold if the system text were empty, so the length check
    // proves that there is an explanation.
    EXPECT_GT(text.size(), std::string("File could not be opened: ").size());
}

}  // namespace
}  // namespace orl
