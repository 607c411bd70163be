// User breakpoint processing: hit rules, conditions, messages to a file or to the message
// sink, and the positions that hold no active breakpoint.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "orldapi/session/breakpoint_record.h"
#include "orldapi/session/debug_api.h"
#include "temp_dir.h"

namespace orl {
namespace {

using test::ScriptedKernel;

// A platform that counts the message files it opens and closes.
class CountingPlatform : public Platform {
public:
    // The counter rises before the call is passed on, so an attempt that fails is counted too. The
    // test with the missing directory depends on this: its two failed attempts must read as 2.
    long openForWriting(const std::string& path) override {
        ++opened;
        return Platform::openForWriting(path);
    }
    bool closeFile(long handle) override {
        ++closed;
        return Platform::closeFile(handle);
    }
    int opened = 0;
    int closed = 0;
};

// Walking /proc/self/fd needs a descriptor of its own, which is counted as well. The result is
// therefore only good for comparison with another call of this function, as in before + 1.
std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

class BreakpointHitTest : public test::ScriptedKernelTest {
protected:
    void SetUp() override {
        // A handle other than 0 stands for a loaded program. No program is started here; the
        // scripted kernel gives the answers.
        api->handle = 1;
        kernel->currentFile = "main.prg";
        kernel->currentLine = 10;
        api->setBreakpoint("main.prg", 10);
        record = api->getBreakpointOfFile("main.prg", 10);
        // A look-up that finds nothing answers an empty array, so the length shows that the
        // breakpoint exists. A failure here keeps the test body from running on a useless record.
        ASSERT_EQ(record.len(), BP_RECORD_LENGTH);
    }

    // Processes one stop; answers {result, stop}.
    std::pair<bool, bool> hit() {
        // Starts as true so that a false in the answer proves that the call wrote it, also where
        // no breakpoint was found.
        bool stop = true;
        const bool result = api->ProcessUserBreakpoint(stop);
        return {result, stop};
    }

    std::shared_ptr<DebugAPI> api = DEBUGAPI().New();
    Value record;
};

TEST_F(BreakpointHitTest, HitRulesDecideWhichHitsStopAndEveryHitIsCounted) {
    // A last hit of -1 sets no upper limit. The step counts from the first allowed hit, not from
    // hit 1: with {3, -1, 2} hits 3, 5 and 7 stop. With {3, 4, 2} only hit 3 does, because the
    // next in step, hit 5, lies beyond the last one.
    const struct {
        int first, last, everyNth;
        std::vector<bool> stops;  // per hit, from hit 1
    } cases[] = {
        {1, -1, 1, {true, true, true, true}},
        {3, -1, 2, {false, false, true, false, true, false, true}},
        {3, 4, 2, {false, false, true, false, false, false, false}},
        {2, 3, 1, {false, true, true, false, false}},
        {1, -1, 3, {true, false, false, true, false, false, true}},
        {2, -1, 0, {false, true, false, false}},  // a step of 0 only allows the first hit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << "," << c.last << "," << c.everyNth);
        record.set(BP_FIRST_HIT, c.first);
        record.set(BP_LAST_HIT, c.last);
        record.set(BP_EVERY_NTH, c.everyNth);
        // All cases share one record. Without this the hit numbers would run on from the case
        // before.
        record.set(BP_HIT_COUNT, 0);
        std::vector<bool> stops;
        for (std::size_t i = 0; i < c.stops.size(); ++i) {
            const auto [result, stop] = hit();
            // The result tells that an active breakpoint was processed, so it stays true for hits
            // that do not stop.
            EXPECT_TRUE(result);
            stops.push_back(stop);
        }
        EXPECT_EQ(stops, c.stops);
        // Hits outside the range or between two steps count as well; otherwise a first hit of 3
        // could not be reached.
        EXPECT_EQ(record.at(BP_HIT_COUNT), Value(static_cast<int>(c.stops.size())));
    }
}

// Hit 1 comes before the first allowed hit 2. The template still holds its starting text, which
// contains an expression between percent signs, so an empty log shows that neither the condition
// nor the message was evaluated.
TEST_F(BreakpointHitTest, HitsThatMayNotStopEvaluateNothing) {
    record.set(BP_FIRST_HIT, 2);
    record.set(BP_CONDITION, "nCount > 3");
    record.set(BP_MESSAGE_ACTION, BP_MESSAGE_TO_SINK);
    hit();
    EXPECT_TRUE(kernel->macroLog.empty());
}

TEST_F(BreakpointHitTest, ConditionsDecideWhetherAHitStops) {
    kernel->macroAnswers["n > 3"] = ScriptedKernel::typed("L", ".T.");
    kernel->macroAnswers["n > 9"] = ScriptedKernel::typed("L", ".F.");
    kernel->macroAnswers["n"] = ScriptedKernel::typed("N", "4");
    kernel->macroAnswers["short"] = "L";
    // The plain texts .T. and .F. are decided without asking the kernel. Anything else costs one
    // evaluation, and only a logical answer with the value .F. keeps the hit from stopping. The
    // mark for an invalid condition is recognised in any mix of case, as the last row shows, so it
    // is not put on twice.
    const struct {
        const char* condition;
        bool stops;
        const char* conditionAfter;
        bool evaluated;
    } cases[] = {
        {".T.", true, ".T.", false},
        {".F.", false, ".F.", false},
        {"n > 3", true, "n > 3", true},
        {"n > 9", false, "n > 9", true},
        {"short", true, "short", true},  // a logical answer without a value is not false
        // Not a logical, or an error in the debuggee: stops, and the condition is marked.
        {"n", true, "Invalid Condition (n)", true},
        {"nUnknown > 1", true, "Invalid Condition (nUnknown > 1)", true},
        {"invalid condition (x)", true, "invalid condition (x)", true},  // marked already
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        kernel->macroLog.clear();
        record.set(BP_CONDITION, c.condition);
        const auto [result, stop] = hit();
        EXPECT_TRUE(result);
        EXPECT_EQ(stop, c.stops);
        EXPECT_EQ(record.at(BP_CONDITION), Value(c.conditionAfter));
        EXPECT_EQ(kernel->macroLog.size(), c.evaluated ? 1u : 0u);
    }
}

// Only the first hit evaluates the text as it was entered. The marked text replaces it in the
// record and is sent again at each later hit, where it fails too, so the breakpoint goes on
// stopping.
TEST_F(BreakpointHitTest, AnInvalidConditionIsMarkedOnceOverManyHits) {
    record.set(BP_CONDITION, "x >");
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(hit().second);
    EXPECT_EQ(record.at(BP_CONDITION), Value("Invalid Condition (x >)"));
    EXPECT_EQ(kernel->macroLog,
              (std::vector<std::string>{"x >", "Invalid Condition (x >)", "Invalid Condition (x >)",
                                        "Invalid Condition (x >)"}));
}

// The condition comes before the message: the log holds lGo but not 1+1, so the template was not
// expanded although an action is set.
TEST_F(BreakpointHitTest, AFalseConditionProducesNoMessage) {
    kernel->macroAnswers["lGo"] = ScriptedKernel::typed("L", ".F.");
    record.set(BP_CONDITION, "lGo");
    record.set(BP_MESSAGE_ACTION, BP_MESSAGE_TO_SINK);
    record.set(BP_MESSAGE_TEMPLATE, "%1+1%");
    EXPECT_EQ(hit(), std::make_pair(true, false));
    EXPECT_EQ(kernel->macroLog, std::vector<std::string>{"lGo"});
}

TEST_F(BreakpointHitTest, PositionsWithoutAnActiveBreakpointGiveFalse) {
    const struct {
        const char* what;
        const char* file;
        int line;
        int state;
        int handle;
    } cases[] = {
        {"other line", "main.prg", 11, BP_STATE_SET, 1},
        {"other file", "util.prg", 10, BP_STATE_SET, 1},
        {"invalid", "main.prg", 10, BP_STATE_INVALID, 1},
        {"disabled", "main.prg", 10, BP_STATE_DISABLED, 1},
        {"no program", "main.prg", 10, BP_STATE_SET, 0},
    };
    // Each case sets all four inputs anew, so nothing has to be put back in between. The counter
    // is not reset: a hit wrongly counted in one case would also show in the ones after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kernel->currentFile = c.file;
        kernel->currentLine = c.line;
        record.set(BP_STATE, c.state);
        api->handle = c.handle;
        EXPECT_EQ(hit(), std::make_pair(false, false));
        EXPECT_EQ(record.at(BP_HIT_COUNT), Value(0));
    }
}

TEST_F(BreakpointHitTest, AnEmptyTableAsksNothing) {
    api->resetAllBreakpoints();
    // Emptying the table with a program loaded calls the kernel itself; those calls must not mix
    // with the ones of the hit.
    kernel->calls.clear();
    EXPECT_EQ(hit(), std::make_pair(false, false));
    // With no breakpoints to compare, the current position is not even asked for.
    EXPECT_EQ(kernel->count("_DBGGETCURRENTFILEANDLINE"), 0);
}

TEST_F(BreakpointHitTest, ARecordCutShortIsNoBreakpoint) {
    // The array is shortened in place, so the table itself now holds a record of 6 elements. The
    // hit passes over it instead of reading elements that are gone.
    record.asArray()->resize(6);
    EXPECT_EQ(hit(), std::make_pair(false, false));
}

TEST_F(BreakpointHitTest, MessagesGoToTheFileOpenedOnceWithoutLeakingHandles) {
    const auto counting = std::make_shared<CountingPlatform>();
    test::PlatformGuard platformGuard(counting);
    test::TempDir dir;
    // Text already in the file must survive, which shows that messages are appended.
    dir.write("hits.log", "earlier\r\n");
    // Without a stop the breakpoint only logs: the message is written and the program runs on,
    // hence {true, false} for each hit.
    record.set(BP_STOP, false);
    record.set(BP_MESSAGE_ACTION, BP_MESSAGE_TO_FILE);
    // The part between single percent signs is evaluated, and a doubled percent sign gives one:
    // the line reads "reached 2 times %".
    record.set(BP_MESSAGE_TEMPLATE, "reached %1+1% times %%");
    record.set(BP_MESSAGE_FILE, dir.file("hits.log"));
    kernel->macroAnswers["1+1"] = ScriptedKernel::typed("N", "2");

    const std::size_t before = openDescriptors();
    constexpr int kHits = 200;
    for (int i = 0; i < kHits; ++i) EXPECT_EQ(hit(), std::make_pair(true, false));
    // The first hit keeps the handle in the record and the other 199 write through it. Opening the
    // file per hit would show here and in the descriptor count.
    EXPECT_EQ(counting->opened, 1);
    EXPECT_EQ(openDescriptors(), before + 1);
    EXPECT_NE(record.at(BP_MESSAGE_HANDLE), Value(BP_NO_HANDLE));

    // Unloading ends the message file: it writes one more line end, seen at the end of the
    // expected text, and gives the descriptor back.
    api->unload();
    EXPECT_EQ(openDescriptors(), before);
    std::string expected = "earlier\r\n";
    for (int i = 0; i < kHits; ++i) expected += "reached 2 times %\r\n";
    EXPECT_EQ(dir.read("hits.log"), expected + "\r\n");
}

TEST_F(BreakpointHitTest, AMessageFileThatCannotBeOpenedIsSkippedAndTriedAgain) {
    const auto counting = std::make_shared<CountingPlatform>();
    test::PlatformGuard platformGuard(counting);
    test::TempDir dir;
    record.set(BP_MESSAGE_ACTION, BP_MESSAGE_TO_FILE);
    record.set(BP_MESSAGE_TEMPLATE, "here");
    // The directory does not exist, so opening fails. The record keeps BP_NO_HANDLE, which makes
    // the next hit try again, and the stop itself is not affected.
    record.set(BP_MESSAGE_FILE, dir.file("missing/hits.log"));

    EXPECT_EQ(hit(), std::make_pair(true, true));
    EXPECT_EQ(hit(), std::make_pair(true, true));
    EXPECT_EQ(counting->opened, 2);
    EXPECT_EQ(record.at(BP_MESSAGE_HANDLE), Value(BP_NO_HANDLE));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

TEST_F(BreakpointHitTest, AFileActionWithoutAFileNameWritesNothing) {
    const auto counting = std::make_shared<CountingPlatform>();
    test::PlatformGuard platformGuard(counting);
    record.set(BP_MESSAGE_ACTION, BP_MESSAGE_TO_FILE);
    EXPECT_EQ(hit(), std::make_pair(true, true));
    // The starting file name is empty, and then opening is not even attempted.
    EXPECT_EQ(counting->opened, 0);
}

TEST_F(BreakpointHitTest, MessagesGoToTheSinkWhenThereIsOne) {
    const auto host = std::make_shared<Platform>();
    test::PlatformGuard platformGuard(host);
    record.set(BP_MESSAGE_ACTION, BP_MESSAGE_TO_SINK);
    record.set(BP_MESSAGE_TEMPLATE, "stop at %1+1%");
    kernel->macroAnswers["1+1"] = ScriptedKernel::typed("N", "2");

    // Without a sink the message is dropped; the stop itself is unaffected.
    ASSERT_FALSE(host->hasMessageSink());
    EXPECT_EQ(hit(), std::make_pair(true, true));

    std::vector<std::pair<std::string, std::string>> received;
    host->registerMessageSink(
        [&received](const std::string& m, const std::string& e) { received.emplace_back(m, e); });
    EXPECT_EQ(hit(), std::make_pair(true, true));
    // Exactly one entry: the message dropped before the sink was registered is not delivered
    // later.
    EXPECT_EQ(received, (std::vector<std::pair<std::string, std::string>>{{"stop at 2", ""}}));
}

// Loads the bridge stand-in into the process, as the development environment loads its bridge,
// processes one stop and answers 0 when the message reached the bridge's function. Once a
// function of a module was looked up by name the module stays loaded, so this runs in a child
// process of its own.
int hitThroughTheBridge(DebugAPI& api, test::ScriptedKernel& kernel, Value record) {
    const auto host = std::make_shared<Platform>();
    test::PlatformGuard platformGuard(host);
    // A sink that existed before the module was loaded would make a success meaningless. Each
    // failing step has its own number from 1 to 5, so the exit code of the child process tells
    // where it ended.
    if (host->hasMessageSink()) return 1;
    // RTLD_GLOBAL makes the module's functions visible to look-ups by name across the whole
    // process; with RTLD_LOCAL such a look-up would not find them.
    void* bridge = dlopen(ORLDAPI_TEST_BRIDGE_MODULE, RTLD_NOW | RTLD_GLOBAL);
    if (!bridge) return 2;
    const auto lastMessage =
        reinterpret_cast<const char* (*)()>(dlsym(bridge, "WBStubLastMessage"));
    const auto calls = reinterpret_cast<int (*)()>(dlsym(bridge, "WBStubCalls"));
    if (!lastMessage || !calls || !host->hasMessageSink()) return 3;
    record.set(BP_MESSAGE_ACTION, BP_MESSAGE_TO_SINK);
    record.set(BP_MESSAGE_TEMPLATE, "stop at %1+1%");
    kernel.macroAnswers["1+1"] = ScriptedKernel::typed("N", "2");
    bool stop = false;
    if (!api.ProcessUserBreakpoint(stop) || !stop) return 4;
    return calls() == 1 && std::string(lastMessage()) == "stop at 2" ? 0 : 5;
}

TEST_F(BreakpointHitTest, MessagesReachTheBridgeFunctionTheHostOffersByName) {
    // The statement runs in the child process and its answer becomes the exit code. _Exit ends the
    // child at once, without running exit handlers or the destructors of static objects. The empty
    // pattern accepts whatever the child prints.
    EXPECT_EXIT(std::_Exit(hitThroughTheBridge(*api, *kernel, record)),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(BreakpointHitTest, NoMessageActionExpandsNothing) {
    record.set(BP_MESSAGE_TEMPLATE, "%1+1%");
    EXPECT_EQ(hit(), std::make_pair(true, true));
    // The template is looked at only when there is an action to deliver it.
    EXPECT_TRUE(kernel->macroLog.empty());
}

}  // namespace
}  // namespace orl
