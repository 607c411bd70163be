// The session's lifecycle: creation, loading with the name rules and the PATH search,
// hand-over of the breakpoint table, unloading, reset and the session-wide services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kernel_fixture.h"
#include "orldapi/core/value_text.h"
#include "orldapi/session/breakpoint_record.h"
#include "orldapi/session/debug_api.h"
#include "temp_dir.h"

namespace orl {
namespace {

using ::testing::_;
using ::testing::InSequence;
using ::testing::Return;
using ::testing::StrictMock;

// A host with scripted answers; its message files are real, every write and close noted.
class FakeHost : public Platform {
public:
    // Decides whether load searches PATH at all: it does for "Linux" and "Windows 95", while tests
    // that are not about the search set "Windows_NT" to skip it.
    std::string system = "Linux";
    // No value means that PATH is not set.
    std::optional<std::string> path;
    std::set<std::string> files;
    std::vector<std::string> probes;  // every fileExists question, in order
    std::set<std::string> modules;
    std::vector<std::string> moduleQueries;
    long ownProcess = 100;
    std::map<long long, long> windowOwners;
    std::vector<std::pair<long, std::string>> appended;
    std::vector<long> closed;

    bool hasModuleLoaded(const std::string& name) override {
        // Noted before the answer, so a question about an absent module is recorded too.
        moduleQueries.push_back(name);
        return modules.count(name) > 0;
    }
    long currentProcessId() override { return ownProcess; }
    long windowProcessId(const Value& window) override {
        const auto found = windowOwners.find(window.asInteger());
        // A window that is not in the map gets 0, the same answer as one listed with owner 0.
        return found == windowOwners.end() ? 0 : found->second;
    }
    std::string operatingSystemName() override { return system; }
    std::optional<std::string> environmentVariable(const std::string& name) override {
        // PATH is the one variable that can be set here; other names count as unset.
        return name == "PATH" ? path : std::nullopt;
    }
    bool fileExists(const std::string& name) override {
        probes.push_back(name);
        return files.count(name) > 0;
    }
    bool appendToFile(long handle, const std::string& text) override {
        // The text is noted first and then really written, so a test can check both the number of
        // writes and the content of the file.
        appended.emplace_back(handle, text);
        return Platform::appendToFile(handle, text);
    }
    bool closeFile(long handle) override {
        // A handle closed twice would appear twice here, which is how the tests find out that a
        // shared file ended once.
        closed.push_back(handle);
        return Platform::closeFile(handle);
    }
};

// The scripted kernel, noting the arguments of every load.
class LoadRecordingKernel : public test::ScriptedKernel {
public:
    std::vector<std::vector<Value>> loads;
    Value _DBGLOADAPPLICATION(const Value& file, const Value& arguments, const Value& option,
                              const Value& environment) override {
        // Recorded before the scripted answer is made, so a load that fails is noted as well.
        loads.push_back({file, arguments, option, environment});
        return ScriptedKernel::_DBGLOADAPPLICATION(file, arguments, option, environment);
    }
};

// The guards are initialised from the members declared before them, so the order of these fields
// matters. A session local to a test body is destroyed before the fixture, while the host and the
// directory still exist.
class Lifecycle : public ::testing::Test {
protected:
    std::shared_ptr<LoadRecordingKernel> kernel = std::make_shared<LoadRecordingKernel>();
    test::KernelGuard kernelGuard{kernel};
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    test::PlatformGuard platformGuard{host};
    test::TempDir dir;

    // Has the session open a real message file for the breakpoint the way a hit does (the
    // hit writes "hit\r\n" into it), then puts the record's settings and counter back and
    // forgets the hit's calls and writes; answers the file's handle.
    long openMessageFile(DebugAPI& session, const std::string& name, const std::string& file,
                         int line) {
        // The record shares its storage with the session's table: the settings below take effect
        // in the session, and the handle the session stores can be read from here afterwards.
        Value record = session.getBreakpointOfFile(file, line);
        record.set(BP_MESSAGE_ACTION, BP_MESSAGE_TO_FILE);
        record.set(BP_MESSAGE_TEMPLATE, "hit");
        record.set(BP_MESSAGE_FILE, dir.file(name));
        // Kept so that a session without a program can borrow handle 1 for the hit and get its own
        // value back afterwards.
        const Value loaded = session.handle;
        if (loaded == Value(0)) session.handle = 1;  // a hit needs a program
        // The kernel must report the breakpoint's own position, or the hit would not find this
        // record.
        kernel->currentFile = file;
        kernel->currentLine = line;
        bool stop = false;
        // This call opens the file, writes the first line and leaves the file's handle in the
        // record.
        EXPECT_TRUE(session.ProcessUserBreakpoint(stop));
        session.handle = loaded;
        // The handle is deliberately not put back: the record looks as if it was never hit, except
        // that its file is still open.
        record.set(BP_MESSAGE_ACTION, BP_MESSAGE_NONE);
        record.set(BP_MESSAGE_TEMPLATE, BP_DEFAULT_TEMPLATE);
        record.set(BP_MESSAGE_FILE, "");
        record.set(BP_HIT_COUNT, 0);
        // From here on the host's list holds only later writes, such as the line break that ends a
        // file.
        host->appended.clear();
        kernel->calls.clear();
        const Value handle = record.at(BP_MESSAGE_HANDLE);
        // A record with no open file holds -1, so a number from 0 up shows that the hit really
        // opened one.
        EXPECT_TRUE(handle.isNumber() && handle.asNumber() >= 0);
        return static_cast<long>(handle.asInteger());
    }
};

// The same with a mock kernel, for the exact calls.
class LifecycleCalls : public ::testing::Test {
protected:
    // A strict mock fails the test on a call that has no expectation, so these tests also prove
    // which kernel calls are not made.
    std::shared_ptr<StrictMock<test::MockKernel>> kernel =
        std::make_shared<StrictMock<test::MockKernel>>();
    test::KernelGuard kernelGuard{kernel};
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    test::PlatformGuard platformGuard{host};
};

TEST_F(Lifecycle, TheClassFunctionGivesOneClassWhoseSessionsStartEmpty) {
    EXPECT_EQ(&DEBUGAPI(), &DEBUGAPI());
    EXPECT_EQ(DEBUGAPI().className(), "DebugAPI");
    const auto session = DEBUGAPI().New();
    EXPECT_EQ(session->handle, Value(0));
    EXPECT_FALSE(session->stopRequested);
    EXPECT_EQ(valueToText(session->getAllBreakpoints()), "{}");
    // The host module is absent here, so creating a session needs nothing from the kernel.
    EXPECT_TRUE(kernel->calls.empty());
}

TEST_F(LifecycleCalls, InitSwitchesAutomaticFocusOffOnlyInTheFocusOwningHost) {
    // Absent has to come first, because the module stays in the host's set once it is inserted.
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "host module present" : "host module absent");
        host->moduleQueries.clear();
        if (present) host->modules.insert("VisualTervix.Exe");
        EXPECT_CALL(*kernel, _DBGAPICONFIGURE(Value(0), Value(1), Value(false)))
            .Times(present ? 1 : 0)
            .WillRepeatedly(Return(Value(true)));
        // The session is dropped at the end of this statement, so its destructor is held to the
        // same expectations.
        DEBUGAPI().New();
        EXPECT_EQ(host->moduleQueries, std::vector<std::string>{"VisualTervix.Exe"});
        ::testing::Mock::VerifyAndClearExpectations(kernel.get());
    }
}

TEST_F(LifecycleCalls, SessionWideServicesCallTheKernel) {
    const auto session = DEBUGAPI().New();
    // The kernel answers false and the method still gives the session back: the answer is not
    // passed on, and calls can be chained.
    EXPECT_CALL(*kernel, _DBGAPICONFIGURE(Value(0), Value(1), Value(true)))
        .WillOnce(Return(Value(false)));
    EXPECT_EQ(session->setAutoFocus(true), session);
    EXPECT_CALL(*kernel, _DBGEXECUTEMACRO(Value("IsDebug(53086035)")))
        .WillOnce(Return(Value("L: .T.")));
    EXPECT_EQ(session->setIsDebugTrue(), session);
    // A text in place of a logical value shows that the kernel's answer is handed on unconverted.
    EXPECT_CALL(*kernel, _DBGHASDEBUGINFO()).WillOnce(Return(Value("as the kernel says")));
    EXPECT_EQ(session->exeHasDebugInfo(), Value("as the kernel says"));
}

TEST_F(Lifecycle, LoadAddsExeWhenTheNameHasNone) {
    host->system = "Windows_NT";  // the host's loader searches itself
    // A name counts as having the extension when ".exe" occurs anywhere in it, in upper or lower
    // case: "old.exe.d\prog" stays as it is, while "prog.ex" becomes "prog.ex.exe".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"prog", "prog.exe"},       {"PROG.EXE", "PROG.EXE"},
        {"prog.Exe", "prog.Exe"},   {"old.exe.d\\prog", "old.exe.d\\prog"},
        {"prog.ex", "prog.ex.exe"},
    };
    for (const auto& [given, started] : cases) {
        SCOPED_TRACE(given);
        kernel->loads.clear();
        const auto session = DEBUGAPI().New();
        EXPECT_TRUE(session->load(given));
        // The size is asserted before the element is read, since a refused load would leave the
        // list empty.
        ASSERT_EQ(kernel->loads.size(), 1u);
        EXPECT_EQ(kernel->loads[0][0], Value(started));
    }
}

TEST_F(Lifecycle, LoadPassesArgumentsOptionAndEnvironmentOn) {
    host->system = "Windows_NT";
    const auto session = DEBUGAPI().New();
    const Value environment = Value::array({"A=1"});
    EXPECT_TRUE(session->load("prog", "-v", 2, environment));
    EXPECT_TRUE(session->load("prog"));
    ASSERT_EQ(kernel->loads.size(), 2u);
    EXPECT_EQ(kernel->loads[0], (std::vector<Value>{"prog.exe", "-v", 2, environment}));
    // Arguments left out reach the kernel as nil, not as empty texts or zeros.
    EXPECT_EQ(kernel->loads[1], (std::vector<Value>{"prog.exe", {}, {}, {}}));
    EXPECT_EQ(session->handle, Value(1));
}

TEST_F(Lifecycle, LoadWithoutANameIsRefusedBeforeTheKernel) {
    const auto session = DEBUGAPI().New();
    // Nil, a number and an array stand for names that are not text; an array holding a usable name
    // is not unpacked.
    for (const Value& exe : {Value(), Value(5), Value::array({"prog"})}) {
        SCOPED_TRACE(valueToText(exe));
        EXPECT_FALSE(session->load(exe));
    }
    EXPECT_TRUE(kernel->calls.empty());
    // The host searches PATH by default, so an empty list shows that the type of the name is
    // checked before the file system is asked.
    EXPECT_TRUE(host->probes.empty());
}

// One PATH search: the host, the name given to load, and what must happen.
struct PathCase {
    const char* what;
    // Picks the separators: ";" and "\" for Windows, ":" and "/" for POSIX.
    bool windows;
    // Chooses between searching and leaving it to the loader, independently of the separators.
    const char* system;
    std::optional<std::string> path;
    std::set<std::string> files;
    const char* exe;
    const char* started;  // "" when load must give false without calling the kernel
    // Compared with order and repeats, so probing one name twice is part of the expectation.
    std::vector<std::string> probes;
};

// Load first completes the name and probes it as given. Only if that file is missing and the name
// holds no directory does it walk PATH. With "C:\bin;D:\tools" and the file in D:\tools, it asks
// for prog.exe, C:\bin\prog.exe and D:\tools\prog.exe, then starts the last.
TEST_F(Lifecycle, LoadSearchesPathByTheHostsConventions) {
    // Empty PATH entries differ by place: the leading one in ";C:\bin" probes prog.exe a second
    // time, while the one after "C:\bin;" is skipped. A missing file whose name holds a directory
    // still goes to the kernel, which then decides; a bare name not found is refused.
    const std::vector<PathCase> cases = {
        {"first directory that holds it",
         true,
         "Windows 95",
         "C:\\bin;D:\\tools",
         {"D:\\tools\\prog.exe"},
         "prog",
         "D:\\tools\\prog.exe",
         {"prog.exe", "C:\\bin\\prog.exe", "D:\\tools\\prog.exe"}},
        {"the search stops at the first find",
         true,
         "Windows 95",
         "C:\\bin;D:\\tools",
         {"C:\\bin\\prog.exe", "D:\\tools\\prog.exe"},
         "prog",
         "C:\\bin\\prog.exe",
         {"prog.exe", "C:\\bin\\prog.exe"}},
        {"a leading separator tries the bare name first",
         true,
         "Windows 95",
         ";C:\\bin",
         {"C:\\bin\\prog.exe"},
         "prog",
         "C:\\bin\\prog.exe",
         {"prog.exe", "prog.exe", "C:\\bin\\prog.exe"}},
        {"an empty remainder is not tried",
         true,
         "Windows 95",
         "C:\\bin;",
         {},
         "prog",
         "",
         {"prog.exe", "C:\\bin\\prog.exe"}},
        {"no PATH at all", true, "Windows 95", std::nullopt, {}, "prog", "", {"prog.exe"}},
        {"a file of that name exists",
         true,
         "Windows 95",
         "C:\\bin",
         {"prog.exe"},
         "prog",
         "prog.exe",
         {"prog.exe"}},
        {"a name with a backslash is not searched",
         true,
         "Windows 95",
         "C:\\bin",
         {},
         "sub\\prog",
         "sub\\prog.exe",
         {"sub\\prog.exe"}},
        {"a slash is no directory on this host",
         true,
         "Windows 95",
         "C:\\bin",
         {},
         "sub/prog",
         "",
         {"sub/prog.exe", "C:\\bin\\sub/prog.exe"}},
        {"an NT loader searches itself",
         true,
         "Windows_NT",
         "C:\\bin",
         {"C:\\bin\\prog.exe"},
         "prog",
         "prog.exe",
         {}},
        {"an OS/2 loader searches itself",
         true,
         "OS/2 Warp",
         "C:\\bin",
         {},
         "prog",
         "prog.exe",
         {}},
        {"POSIX directories",
         false,
         "Linux",
         "/usr/bin:/opt/bin",
         {"/opt/bin/prog.exe"},
         "prog",
         "/opt/bin/prog.exe",
         {"prog.exe", "/usr/bin/prog.exe", "/opt/bin/prog.exe"}},
        {"POSIX leading separator",
         false,
         "Linux",
         ":/opt/bin",
         {},
         "prog",
         "",
         {"prog.exe", "prog.exe", "/opt/bin/prog.exe"}},
        {"a name with a slash is not searched on POSIX",
         false,
         "Linux",
         "/usr/bin",
         {},
         "bin/prog",
         "bin/prog.exe",
         {"bin/prog.exe"}},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.what);
        // One host and one kernel serve all cases, so everything a case depends on is set or
        // cleared before its session is created.
        host->setConventions(c.windows ? PathConventions::windows() : PathConventions::posix());
        host->system = c.system;
        host->path = c.path;
        host->files = c.files;
        host->probes.clear();
        kernel->loads.clear();
        kernel->calls.clear();

        const auto session = DEBUGAPI().New();
        const bool loaded = session->load(c.exe, "arg");
        EXPECT_EQ(host->probes, c.probes);
        // An empty text begins with its terminating zero, so this is false exactly for the cases
        // that expect a refusal.
        if (*c.started) {
            EXPECT_TRUE(loaded);
            ASSERT_EQ(kernel->loads.size(), 1u);
            EXPECT_EQ(kernel->loads[0][0], Value(c.started));
        } else {
            EXPECT_FALSE(loaded);
            EXPECT_TRUE(kernel->calls.empty());
        }
    }
}

// Follows a breakpoint's state through a load: 0 is not handed over yet, 1 accepted by the kernel,
// 2 refused by it, and 3 switched off. States 0 and 2 are offered to the kernel, and its answer
// decides between 1 and 2.
TEST_F(LifecycleCalls, LoadHandsTheTableToTheKernelByState) {
    host->system = "Windows_NT";
    const auto session = DEBUGAPI().New();
    session->setBreakpoint("a.prg", 10);  // state 0
    session->setBreakpoint("a.prg", 20);
    // Written by hand, as if an earlier load had been refused, to show that a refused breakpoint
    // is offered again.
    session->getBreakpointOfFile("a.prg", 20).set(BP_STATE, 2);
    session->setBreakpoint("a.prg", 30);
    session->toggleBreakpoint("a.prg", 30);  // state 3
    session->setBreakpoint("b.prg", 5);

    {
        InSequence inOrder;
        EXPECT_CALL(*kernel, _DBGLOADAPPLICATION(Value("prog.exe"), _, _, _))
            .WillOnce(Return(Value(7)));
        EXPECT_CALL(*kernel, _DBGSETUSERBREAKPOINT(Value(7), Value("a.prg"), Value(10)))
            .WillOnce(Return(Value(true)));
        EXPECT_CALL(*kernel, _DBGSETUSERBREAKPOINT(Value(7), Value("a.prg"), Value(20)))
            .WillOnce(Return(Value(true)));
        EXPECT_CALL(*kernel, _DBGSETUSERBREAKPOINT(Value(7), Value("b.prg"), Value(5)))
            .WillOnce(Return(Value(false)));
    }
    EXPECT_TRUE(session->load("prog"));
    EXPECT_EQ(session->handle, Value(7));
    EXPECT_EQ(session->getBreakpointState("a.prg", 10), Value(1));
    EXPECT_EQ(session->getBreakpointState("a.prg", 20), Value(1));
    EXPECT_EQ(session->getBreakpointState("a.prg", 30), Value(3));
    EXPECT_EQ(session->getBreakpointState("b.prg", 5), Value(2));
}

TEST_F(LifecycleCalls, AFailedLoadLeavesTheTableUntouched) {
    host->system = "Windows_NT";
    // Zero, nil and a text are all answers that are no usable handle.
    for (const Value& answer : {Value(0), Value(), Value("no handle")}) {
        SCOPED_TRACE(valueToText(answer));
        const auto session = DEBUGAPI().New();
        session->setBreakpoint("a.prg", 10);
        // Kept as text, because a Value would share its storage with the table and change along
        // with it.
        const std::string before = valueToText(session->getAllBreakpoints());
        EXPECT_CALL(*kernel, _DBGLOADAPPLICATION(_, _, _, _)).WillOnce(Return(answer));
        EXPECT_FALSE(session->load("prog"));
        // The kernel's odd answer is not stored: the handle is 0 even after "no handle".
        EXPECT_EQ(session->handle, Value(0));
        EXPECT_EQ(valueToText(session->getAllBreakpoints()), before);
        ::testing::Mock::VerifyAndClearExpectations(kernel.get());
    }
}

TEST_F(Lifecycle, UnloadResetsCountersAndEndsEveryMessageFileOnce) {
    const auto session = DEBUGAPI().New();
    // Loaded before the breakpoints are set, so they go to the kernel at once and have state 1
    // rather than 0.
    ASSERT_TRUE(session->load("dir/prog.exe"));
    session->setBreakpoint("a.prg", 10);
    session->setBreakpoint("a.prg", 20);
    session->setBreakpoint("b.prg", 5);
    session->setBreakpoint("b.prg", 6);
    session->toggleBreakpoint("b.prg", 6);
    const long own = openMessageFile(*session, "own.txt", "a.prg", 10);
    const long shared = openMessageFile(*session, "shared.txt", "a.prg", 20);
    // Two breakpoints now name the same open file, which must still be ended and closed only once.
    session->getBreakpointOfFile("b.prg", 5).set(BP_MESSAGE_HANDLE, shared);
    session->getBreakpointOfFile("a.prg", 10).set(BP_HIT_COUNT, 4);
    session->getBreakpointOfFile("b.prg", 5).set(BP_HIT_COUNT, 2);
    session->stopRequested = true;
    // An unusual answer makes it visible that unload returns what the kernel said.
    kernel->deleteAnswer = "released";

    EXPECT_EQ(session->unload(), Value("released"));
    EXPECT_EQ(session->handle, Value(0));
    EXPECT_FALSE(session->stopRequested);
    // The first line break ends the line "hit"; the second is written when the file is ended, just
    // before it is closed.
    EXPECT_EQ(dir.read("own.txt"), "hit\r\n\r\n");
    EXPECT_EQ(dir.read("shared.txt"), "hit\r\n\r\n");
    EXPECT_EQ(host->closed, (std::vector<long>{own, shared}));
    EXPECT_EQ(host->appended.size(), 2u);
    // The breakpoints stay, with their states, counters at 0 and no file open.
    EXPECT_EQ(
        valueToText(session->getAllBreakpoints()),
        valueToText(Value::array({
            Value::array({"a.prg", Value::array({
                                       Value::array({10, 1, ".T.", 1, -1, 1, 0, true, 0,
                                                     BP_DEFAULT_TEMPLATE, "", -1}),
                                       Value::array({20, 1, ".T.", 1, -1, 1, 0, true, 0,
                                                     BP_DEFAULT_TEMPLATE, "", -1}),
                                   })}),
            Value::array(
                {"b.prg",
                 Value::array({
                     Value::array({5, 1, ".T.", 1, -1, 1, 0, true, 0, BP_DEFAULT_TEMPLATE, "", -1}),
                     Value::array({6, 3, ".T.", 1, -1, 1, 0, true, 0, BP_DEFAULT_TEMPLATE, "", -1}),
                 })}),
        })));

    // A second unload finds nothing left to close; a new load sets the table again.
    session->unload();
    EXPECT_EQ(host->closed.size(), 2u);
    kernel->calls.clear();
    ASSERT_TRUE(session->load("dir/prog.exe"));
    EXPECT_EQ(kernel->count("_DBGSETUSERBREAKPOINT"), 3);
}

TEST_F(LifecycleCalls, LoadOnALoadedSessionReleasesTheOldProgramFirst) {
    host->system = "Windows_NT";
    const auto session = DEBUGAPI().New();
    session->setBreakpoint("a.prg", 10);
    {
        // Handle 7 must be released before the second program is loaded, and the breakpoint is
        // then set again under the new handle 8. A session that loaded first and released later
        // would break this order.
        InSequence inOrder;
        EXPECT_CALL(*kernel, _DBGLOADAPPLICATION(Value("first.exe"), _, _, _))
            .WillOnce(Return(Value(7)));
        EXPECT_CALL(*kernel, _DBGSETUSERBREAKPOINT(Value(7), Value("a.prg"), Value(10)))
            .WillOnce(Return(Value(true)));
        EXPECT_CALL(*kernel, _DBGDELETEAPPLICATION(Value(7))).WillOnce(Return(Value(true)));
        EXPECT_CALL(*kernel, _DBGLOADAPPLICATION(Value("second.exe"), _, _, _))
            .WillOnce(Return(Value(8)));
        EXPECT_CALL(*kernel, _DBGSETUSERBREAKPOINT(Value(8), Value("a.prg"), Value(10)))
            .WillOnce(Return(Value(true)));
    }
    ASSERT_TRUE(session->load("first"));
    session->getBreakpointOfFile("a.prg", 10).set(BP_HIT_COUNT, 3);
    ASSERT_TRUE(session->load("second"));
    EXPECT_EQ(session->handle, Value(8));
    // Releasing the first program takes the counter from 3 back to 0, so the second run starts
    // counting afresh.
    EXPECT_EQ(session->getBreakpointOfFile("a.prg", 10).at(BP_HIT_COUNT), Value(0));
}

TEST_F(LifecycleCalls, UnloadWithNothingLoadedStillAsksTheKernel) {
    const auto session = DEBUGAPI().New();
    // The handle passed is 0. Unload does not return early for an empty session, and its caller
    // gets the kernel's answer here too.
    EXPECT_CALL(*kernel, _DBGDELETEAPPLICATION(Value(0))).WillOnce(Return(Value(false)));
    EXPECT_EQ(session->unload(), Value(false));
}

TEST_F(Lifecycle, ResetOnALoadedSessionUnloadsFirst) {
    const auto session = DEBUGAPI().New();
    ASSERT_TRUE(session->load("dir/prog.exe"));
    session->setBreakpoint("a.prg", 10);
    openMessageFile(*session, "m.txt", "a.prg", 10);
    kernel->calls.clear();

    EXPECT_TRUE(session->reset().isNil());
    // The release is the only call: the breakpoint is forgotten without a separate kernel call to
    // remove it.
    EXPECT_EQ(kernel->calls, std::vector<std::string>{"_DBGDELETEAPPLICATION"});
    EXPECT_EQ(session->handle, Value(0));
    EXPECT_EQ(valueToText(session->getAllBreakpoints()), "{}");
    EXPECT_EQ(dir.read("m.txt"), "hit\r\n\r\n");
    EXPECT_EQ(host->closed.size(), 1u);

    // Without a program, reset only forgets the breakpoints.
    session->setBreakpoint("a.prg", 10);
    kernel->calls.clear();
    session->reset();
    // This differs from unload, which calls the kernel even when nothing is loaded.
    EXPECT_TRUE(kernel->calls.empty());
    EXPECT_EQ(valueToText(session->getAllBreakpoints()), "{}");
}

TEST_F(Lifecycle, ALaterLoadEndsTheEarlierRunsFilesEvenWhenItFails) {
    const auto session = DEBUGAPI().New();
    ASSERT_TRUE(session->load("dir/prog.exe"));
    session->setBreakpoint("a.prg", 10);
    const long file = openMessageFile(*session, "m.txt", "a.prg", 10);
    // From now on the scripted kernel answers a load with 0, which the session takes as failure.
    kernel->loadHandle = 0;
    ASSERT_FALSE(session->load("dir/prog.exe"));  // releases the first program, then fails
    EXPECT_EQ(host->closed, std::vector<long>{file});
    EXPECT_EQ(dir.read("m.txt"), "hit\r\n\r\n");

    session->reset();
    // The first release put -1 into the record, so reset finds no handle and the list keeps its
    // single entry.
    EXPECT_EQ(host->closed, std::vector<long>{file});  // nothing was left to close
}

TEST_F(Lifecycle, ASessionLetGoWithoutUnloadStillEndsItsMessageFiles) {
    auto session = DEBUGAPI().New();
    ASSERT_TRUE(session->load("dir/prog.exe"));
    session->setBreakpoint("a.prg", 10);
    const long file = openMessageFile(*session, "m.txt", "a.prg", 10);
    kernel->calls.clear();

    // This is the shared pointer's reset, not the session's own method: it drops the last owner
    // and so runs the destructor.
    session.reset();
    EXPECT_EQ(host->closed, std::vector<long>{file});
    EXPECT_EQ(dir.read("m.txt"), "hit\r\n\r\n");
    EXPECT_TRUE(kernel->calls.empty());  // the kernel is not called from the destructor
}

TEST_F(Lifecycle, ActiveProcessesLeaveOutTheHostAndRepeatedProcesses) {
    host->ownProcess = 100;
    // Window 11 belongs to the host's own process, 13 has no known owner, and 14 repeats process
    // 200 of window 12. That leaves windows 12 and 15.
    host->windowOwners = {{11, 100}, {12, 200}, {13, 0}, {14, 200}, {15, 300}};
    // The order matters: the first window of a process supplies the handle and title, so process
    // 200 appears as "Editor" and not "Editor 2".
    kernel->windowHandles = Value::array({11, 12, 13, 14, 15});
    kernel->windowTitles = {{11, "Debugger"}, {12, "Editor"}, {14, "Editor 2"}, {15, "Shell"}};
    const auto session = DEBUGAPI().New();
    EXPECT_EQ(valueToText(session->getActiveProcesses()),
              "{{12, 200, \"Editor\"}, {15, 300, \"Shell\"}}");

    // A kernel that gives nil instead of an array of windows leads to an empty list.
    kernel->windowHandles = Value();
    EXPECT_EQ(valueToText(session->getActiveProcesses()), "{}");
}

// A session a front end keeps in a global: built before the library's process-wide holders
// were first used, so it is destroyed after everything those made at exit.
std::shared_ptr<DebugAPI> globalSession;

// In a child process: a global session whose breakpoint opened a message file, then exit
// without unload. The session's destructor still reaches the platform to end the file.
[[noreturn]] void exitWithAGlobalSessionHoldingAMessageFile(const std::string& messageFile) {
    auto kernel = std::make_shared<test::ScriptedKernel>();
    // The position must match the breakpoint set below, or no hit would happen and no file would
    // be opened.
    kernel->currentFile = "a.prg";
    kernel->currentLine = 10;
    setDebugKernel(kernel);
    // The plain platform, not the fake one: the parent process can check only what really reaches
    // the disk.
    setPlatform(std::make_shared<Platform>());
    globalSession = DEBUGAPI().New();
    globalSession->setBreakpoint("a.prg", 10);
    Value record = globalSession->getBreakpointOfFile("a.prg", 10);
    record.set(BP_MESSAGE_ACTION, BP_MESSAGE_TO_FILE);
    record.set(BP_MESSAGE_TEMPLATE, "hit");
    record.set(BP_MESSAGE_FILE, messageFile);
    bool stop = false;
    // Load has to come first because a hit needs a program; if it fails, the hit is not tried.
    const bool ok =
        globalSession->load("dir/prog.exe") && globalSession->ProcessUserBreakpoint(stop);
    // Exit destroys globals but not this function's locals, so the session is ended by the
    // destruction of globalSession. Code 3 tells a failed preparation apart from the expected 0.
    std::exit(ok ? 0 : 3);
}

TEST(LifecycleAtExit, AGlobalSessionEndsItsMessageFileAsTheProcessExits) {
    // The child leaves through exit without destroying its copy of this local, so the directory is
    // still there when the parent reads the file.
    test::TempDir dir;
    const std::string messageFile = dir.file("hits.log");
    // The child is forked from here. Under AddressSanitizer a destructor that reaches a
    // destroyed holder fails the exit.
    EXPECT_EXIT(exitWithAGlobalSessionHoldingAMessageFile(messageFile),
                ::testing::ExitedWithCode(0), "");
    // Read after the child has ended. The hit wrote "hit" and its line break; the last line break
    // can come only from the destructor, since the child never unloads.
    EXPECT_EQ(dir.read("hits.log"), "hit\r\n\r\n");
}

}  // namespace
}  // namespace orl
