// The command line: splitting lines, help texts, every command with its parameters, unknown
// words and other texts that are not commands, error recovery and the shared command object.
#include "orldapi/commands/dbg_command.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "orldapi/core/error.h"
#include "orldapi/core/value_text.h"
#include "orldapi/items/environment_views.h"
#include "orldapi/items/variable_list.h"
#include "orldapi/session/debug_api.h"

namespace orl {
namespace {

const std::string kHelpHelp = "help     : displays list of commands";
const std::string kHelpVl = "vl <var> : creates a variable list";
const std::string kHelpRvl = "rvl      : refreshes a variable list";
// What a bare "help" answers. It lists three words only, although ll, sl and sll run as commands
// too.
const std::string kCommandList = "help rvl vl";

// A list that records what the commands ask of it instead of asking the kernel.
struct ListCall {
    std::string what;
    // The arguments of add exactly as the command passed them; a refresh leaves both nil.
    Value first;
    Value second;
};

// Works over any list class whose add and refresh are virtual with these signatures. The using
// declarations matter: overriding one overload hides the base's others of the same name, so
// callers of those would no longer compile.
template <class Base>
class RecordingList : public Base {
public:
    using Base::add;
    using Base::refresh;
    // Answers 1 without calling the base, so nothing is looked up and the list itself stays empty;
    // only the call is kept.
    long add(const Value& first, const Value& second) override {
        calls.push_back({"add", first, second});
        return 1;
    }
    int refresh(Value&) override {
        calls.push_back({"refresh", {}, {}});
        return 0;
    }
    // In order of arrival and not cleared between commands, so an expectation has to name every
    // call since the list was made.
    std::vector<ListCall> calls;
};

using RecordingVariableList = RecordingList<DBGVariableList>;
using RecordingLocalList = RecordingList<DbgAdaptedVarList>;
using RecordingSetList = RecordingList<DbgSetList>;

// The command object with recording lists and its state open to the test.
class TestCommand : public DbgCommand {
public:
    std::shared_ptr<DebugAPI> session() const { return oDebugApi; }
    // Null in two cases: no list was made yet, or one was made that is not a recording list. A
    // non-null answer therefore also proves that the command went through newVariableList below.
    std::shared_ptr<RecordingVariableList> watch() const {
        return std::dynamic_pointer_cast<RecordingVariableList>(oWatch);
    }
    std::shared_ptr<RecordingLocalList> locals() const {
        return std::dynamic_pointer_cast<RecordingLocalList>(oLocals);
    }
    std::shared_ptr<RecordingSetList> sets() const {
        return std::dynamic_pointer_cast<RecordingSetList>(oSets);
    }

protected:
    // The three factories replace only the class of the list. Each still hands over the command's
    // own session, which is what the getOwner checks compare with.
    std::shared_ptr<DBGVariableList> newVariableList() const override {
        return create<RecordingVariableList>(oDebugApi);
    }
    std::shared_ptr<DbgAdaptedVarList> newLocalList() const override {
        return create<RecordingLocalList>(oDebugApi);
    }
    std::shared_ptr<DbgSetList> newSetList() const override {
        return create<RecordingSetList>(oDebugApi);
    }
};

// The size check comes first because the loop indexes both vectors. A failed ASSERT leaves only
// this helper, so the calling test goes on after it.
void expectCalls(const std::vector<ListCall>& actual, const std::vector<ListCall>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].what, expected[i].what);
        EXPECT_EQ(actual[i].first, expected[i].first);
        EXPECT_EQ(actual[i].second, expected[i].second);
    }
}

class CommandTest : public ::testing::Test {
protected:
    // The shared command object is static and outlives a test. Without clearing it on both sides,
    // getDefault would hand a later test the object bound to an earlier test's session.
    CommandTest() { DbgCommand::oneShot = nullptr; }
    ~CommandTest() override { DbgCommand::oneShot = nullptr; }

    std::shared_ptr<DebugAPI> session = DEBUGAPI().New();
    // Must stay below session: members are initialized in the order of their declaration, and this
    // one is built from it.
    std::shared_ptr<TestCommand> command = create<TestCommand>(session);
};

// --- splitting ---

struct SplitCase {
    Value line;
    // How many variables the call offers, which may be more or fewer than the words in the line.
    std::size_t variables;
    // The answer expected from the split: the number of variables it filled, 0 for a blank line or
    // a value that is no string.
    long count;
    std::vector<Value> expected;  // every variable after the split; "old" where untouched
};

// With two variables "a b c d" gives "a" and "b c d". Blanks before the rest are dropped, but a
// rest of several words keeps its inner and trailing blanks, as in "cust  public  extra ", while a
// single last word loses them: "  vl   x  " ends in "x".
TEST(SplitParams, StoresWordsAndPutsTheRestIntoTheLastVariable) {
    const SplitCase cases[] = {
        {"vl  cust public", 2, 2, {"vl", "cust public"}},
        {"ll a b", 1, 1, {"ll a b"}},
        {"help", 2, 1, {"help", "old"}},
        {"a b c", 3, 3, {"a", "b", "c"}},
        {"a b c d", 2, 2, {"a", "b c d"}},
        {"  vl   x  ", 2, 2, {"vl", "x"}},
        {"vl cust  public  extra ", 2, 2, {"vl", "cust  public  extra "}},
        {"", 2, 0, {"old", "old"}},
        {"    ", 2, 0, {"old", "old"}},
        {Value{}, 2, 0, {"old", "old"}},
        {42, 1, 0, {"old"}},
        {"a b", 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(valueToText(c.line) + " into " + std::to_string(c.variables));
        // The marker "old" tells a variable that was left alone from one that was set to nil or to
        // an empty text.
        std::vector<Value> values(c.variables, Value("old"));
        // These refer to the elements of values, so that vector must not be resized while they are
        // in use.
        std::vector<std::reference_wrapper<Value>> refs(values.begin(), values.end());
        EXPECT_EQ(DbgCommand::splitParams(c.line, refs), c.count);
        EXPECT_EQ(values, c.expected);
    }
}

TEST(SplitParams, TakesItsVariablesDirectly) {
    Value command;
    Value params;
    EXPECT_EQ(DbgCommand::splitParams("vl  cust public", command, params), 2);
    EXPECT_EQ(command, Value("vl"));
    EXPECT_EQ(params, Value("cust public"));
}

// --- help texts ---

TEST_F(CommandTest, HelpTextsOfEveryCommand) {
    // ll, sl and sll answer the text of vl, and so does vl without a name. Command words match in
    // either case, and "_execute help vl" reaches the same answer through one more round of
    // _execute.
    const struct {
        const char* line;
        std::string expected;
    } cases[] = {
        {"help", kCommandList},   {"help vl", kHelpVl},   {"help rvl", kHelpRvl},
        {"help help", kHelpHelp}, {"help ll", kHelpVl},   {"help sl", kHelpVl},
        {"help sll", kHelpVl},    {"vl", kHelpVl},        {"  help   vl  ", kHelpVl},
        {"HELP", kCommandList},   {"Help RVL", kHelpRvl}, {"_execute help vl", kHelpVl},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(command->_execute(c.line), Value(c.expected));
    }
    EXPECT_EQ(command->watch(), nullptr) << "a help request created a list";
    EXPECT_EQ(command->locals(), nullptr);
    EXPECT_EQ(command->sets(), nullptr);
}

// With the flag set, "help" describes itself; the command list comes only from help without the
// flag and without a parameter.
TEST_F(CommandTest, TheHelpFlagOfExecuteAsksTheCommandForItsHelp) {
    EXPECT_EQ(command->_execute("vl", true), Value(kHelpVl));
    EXPECT_EQ(command->_execute("rvl", true), Value(kHelpRvl));
    EXPECT_EQ(command->_execute("help", true), Value(kHelpHelp));
    EXPECT_EQ(command->help(false, Value{}), Value(kCommandList));
}

// Only a single word after help asks for a help text. Here "vl cust" remains, so the line runs as
// if help were not there and answers the new list.
TEST_F(CommandTest, HelpWithFurtherWordsRunsTheCommand) {
    const Value result = command->_execute("help vl cust");
    ASSERT_NE(command->watch(), nullptr);
    EXPECT_EQ(result.asObject(), command->watch());
    expectCalls(command->watch()->calls, {{"add", "cust", Value{}}});
}

// --- texts that are not commands ---

TEST_F(CommandTest, TextsThatAreNotCommandsAnswerAnErrorText) {
    // A tab does not separate words, so "vl\tcust" is one unknown word. "_execute" alone has no
    // line left to run.
    const Value lines[] = {"frob",  "frob x y",  "",    "     ",    Value{},   42,
                           "vlx a", "help frob", "ll;", "_execute", "vl\tcust"};
    for (const auto& line : lines) {
        SCOPED_TRACE(valueToText(line));
        const Value result = command->_execute(line);
        ASSERT_TRUE(result.isString());
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(result.asString().rfind("Error:", 0), 0u) << result.asString();
    }
    EXPECT_EQ(command->_execute("frob x"), Value("Error:no method frob"));
    EXPECT_EQ(command->_execute(""), Value("Error:no command word"));
    EXPECT_EQ(command->watch(), nullptr);
}

// Each help passes the rest of the line to another _execute, so 100000 of them would nest that
// deep on the stack; the line has to end in an error text instead. In "help help help" the first
// passes on "help help", which answers the help text of help.
TEST_F(CommandTest, DeeplyNestedLinesAreRefusedNotOverflowed) {
    std::string line;
    for (int i = 0; i < 100000; ++i) line += "help ";
    const Value result = command->_execute(line);
    EXPECT_EQ(result, Value("Error:command line nested too deeply"));
    // A short chain still runs: each help hands the rest of the line on.
    EXPECT_EQ(command->_execute("help help help"), Value(kHelpHelp));
}

// --- vl and rvl ---

TEST_F(CommandTest, VlCreatesAVariableListForTheNameAndStorageType) {
    // The storage word is looked up in either case and handed on as its number. Text that is no
    // such word as a whole, like "bogus" or "public extra", gives nil, the same as leaving it out,
    // and the list is still made.
    const struct {
        const char* line;
        Value name;
        Value code;
    } cases[] = {
        {"vl cust PUBLIC", "cust", 16},
        {"vl cust public", "cust", 16},
        {"vl  cust   Static", "cust", 6},
        {"vl cust", "cust", Value{}},
        {"vl cust bogus", "cust", Value{}},
        {"vl cust public extra", "cust", Value{}},
        {"vl * local", "*", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Value result = command->_execute(c.line);
        ASSERT_NE(command->watch(), nullptr);
        EXPECT_EQ(result.asObject(), command->watch());
        EXPECT_EQ(command->watch()->getOwner(), session);
        // One add per line is enough because every vl makes a new list with an empty record.
        expectCalls(command->watch()->calls, {{"add", c.name, c.code}});
    }
}

// The test holds both lists itself, so the first stays alive after the command lets go of it. rvl
// must then reach the second only: the first keeps its single add.
TEST_F(CommandTest, VlReplacesTheListButLeavesTheFormerOneIntact) {
    const auto first = command->_execute("vl a").as<RecordingVariableList>();
    const auto second = command->_execute("vl b").as<RecordingVariableList>();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(command->watch(), second);
    EXPECT_TRUE(first->getValid());
    EXPECT_EQ(first->getOwner(), session);
    command->_execute("rvl");
    EXPECT_EQ(first->calls.size(), 1u) << "the former list was refreshed";
    expectCalls(second->calls, {{"add", "b", Value{}}, {"refresh", {}, {}}});
}

// rvl makes no list of its own, and words after it change nothing.
TEST_F(CommandTest, RvlBeforeAnyVlAnswersNil) {
    EXPECT_TRUE(command->_execute("rvl").isNil());
    EXPECT_TRUE(command->_execute("rvl extra words").isNil());
}

// --- ll ---

TEST_F(CommandTest, LlCreatesTheLocalListOnceAndThenRefreshesIt) {
    const Value first = command->_execute("ll");
    ASSERT_NE(command->locals(), nullptr);
    EXPECT_EQ(first.asObject(), command->locals());
    EXPECT_EQ(command->locals()->getOwner(), session);
    // The list exists by now, so the name "other" is ignored and the command only refreshes. The
    // bare first run had added "*" with 1, the number that vl passes for "local".
    const Value second = command->_execute("ll other");
    EXPECT_EQ(second.asObject(), command->locals());
    expectCalls(command->locals()->calls, {{"add", "*", 1}, {"refresh", {}, {}}});
}

TEST_F(CommandTest, LlTakesANameAndAStorageTypeOnItsFirstRun) {
    const struct {
        const char* line;
        Value name;
        Value code;
    } cases[] = {
        {"ll cust", "cust", 1},
        {"ll cust Private", "cust", 8},
        {"ll cust bogus", "cust", Value{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A new command for each case, since ll heeds its words only while it has no list. A
        // missing storage word means 1 here, but an unknown one still passes nil.
        const auto fresh = create<TestCommand>(session);
        fresh->_execute(c.line);
        ASSERT_NE(fresh->locals(), nullptr);
        expectCalls(fresh->locals()->calls, {{"add", c.name, c.code}});
    }
}

// --- sl and sll ---

TEST_F(CommandTest, SlAddsARangeOrRefreshesTheSettingsList) {
    // A bare sl refreshes even on the run that creates the list. With words it adds to that same
    // list, and the bounds stay texts: "1" and "5", not numbers.
    const Value first = command->_execute("sl");
    ASSERT_NE(command->sets(), nullptr);
    EXPECT_EQ(first.asObject(), command->sets());
    EXPECT_EQ(command->sets()->getOwner(), session);
    command->_execute("sl 1 5");
    command->_execute("sl  DELETED");
    EXPECT_EQ(command->_execute("sl").asObject(), first.asObject()) << "sl made a new list";
    expectCalls(
        command->sets()->calls,
        {{"refresh", {}, {}}, {"add", "1", "5"}, {"add", "DELETED", Value{}}, {"refresh", {}, {}}});
}

TEST_F(CommandTest, SllReplacesTheSettingsListWithANewRange) {
    const auto first = command->_execute("sll").as<RecordingSetList>();
    ASSERT_NE(first, nullptr);
    // Without a range sll still adds, passing nil for both bounds, where a bare sl would refresh.
    expectCalls(first->calls, {{"add", Value{}, Value{}}});
    const auto second = command->_execute("sll 3 7").as<RecordingSetList>();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(command->sets(), second);
    expectCalls(second->calls, {{"add", "3", "7"}});
    // Checked again after the second sll: the replaced list received nothing more.
    expectCalls(first->calls, {{"add", Value{}, Value{}}});
}

// --- the lists the plain class makes ---

TEST_F(CommandTest, ThePlainClassMakesTheListsOfTheCommands) {
    const auto plain = DBGCOMMAND().New(session);
    const struct {
        const char* line;
        const char* className;
    } cases[] = {{"vl cust", "DBGVariableList"},
                 {"ll", "DbgAdaptedVarList"},
                 {"sl", "DbgSetList"},
                 {"sll", "DbgSetList"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto list = plain->_execute(c.line).as<DBGItem>();
        ASSERT_NE(list, nullptr);
        // The lists are real ones here and record no calls, so only their class and their owner
        // are compared.
        EXPECT_EQ(list->className(), c.className);
        EXPECT_EQ(list->getOwner(), session);
    }
}

// --- every method by its name ---

TEST_F(CommandTest, EveryMethodIsReachableByItsName) {
    // init run from a line is given no session; the command must keep the one it has.
    EXPECT_EQ(command->_execute("init").asObject(), command);
    EXPECT_EQ(command->session(), session) << "init from a line lost the session";
    // A line can pass no variables to fill, so the split has nowhere to store "a" and "b" and
    // counts 0.
    EXPECT_EQ(command->_execute("splitParams a b"), Value(0));
    EXPECT_TRUE(command->_execute("initClass").isNil());

    const auto shared = command->_execute("getDefault").as<DbgCommand>();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared, DbgCommand::oneShot);
    // Null is harmless here because the shared object already exists and is handed out as it is.
    EXPECT_EQ(shared, DbgCommand::getDefault(nullptr));
    const auto list = shared->_execute("vl x").as<DBGItem>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getOwner(), session) << "getDefault from a line bound no session";
}

// A subclass adds a command and overrides one; both are reached by name.
class ExtendedCommand : public TestCommand {
public:
    // The help flag has to be answered before anything is done, or a help request would create a
    // list.
    Value vl(bool help, const Value& params) override {
        return help ? Value("vl of the subclass") : TestCommand::vl(help, params);
    }

protected:
    // Own names are tried first and the rest goes to the base; without that last call the
    // inherited commands could not be found. vl needs no entry here, as its override is virtual.
    CommandMethod findMethod(const std::string& name) const override {
        if (name == "echo") {
            return [](DbgCommand&, bool, const Value& params) -> Value { return params; };
        }
        return TestCommand::findMethod(name);
    }
};

TEST_F(CommandTest, ASubclassAddsAndOverridesCommands) {
    const auto extended = create<ExtendedCommand>(session);
    // The double blank survives because everything after the command word arrives as one
    // parameter.
    EXPECT_EQ(extended->_execute("echo a  b"), Value("a  b"));
    EXPECT_EQ(extended->_execute("help vl"), Value("vl of the subclass"));
    EXPECT_EQ(extended->_execute("help rvl"), Value(kHelpRvl));
}

// --- error recovery ---

class FailingCommand : public TestCommand {
public:
    // Must be set before a vl that makes a list: calling an empty std::function throws an
    // exception of its own.
    std::function<void()> failure;

protected:
    std::shared_ptr<DBGVariableList> newVariableList() const override {
        // Runs before the list is made, so the exception starts in the middle of vl.
        failure();
        return TestCommand::newVariableList();
    }
};

TEST_F(CommandTest, AFailingCommandAnswersErrorAndItsDescription) {
    const auto failing = create<FailingCommand>(session);
    // Three kinds of throw: the library's Error, a standard exception, and an int, which carries
    // no description and so gets a fixed text.
    const struct {
        std::function<void()> failure;
        const char* expected;
    } cases[] = {
        {[] { throw Error("list refused"); }, "Error:list refused"},
        {[] { throw std::runtime_error("out of lists"); }, "Error:out of lists"},
        {[] { throw 7; }, "Error:unexpected failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        failing->failure = c.failure;
        EXPECT_EQ(failing->_execute("vl cust"), Value(c.expected));
        // Called directly, vl has no _execute around it to catch the failure, so it must turn it
        // into the error text itself.
        EXPECT_EQ(failing->vl(false, "cust"), Value(c.expected)) << "the failure escaped vl";
    }
}

// --- the shared command object ---

TEST_F(CommandTest, GetDefaultHandsOutOneObjectBoundToTheFirstSession) {
    const auto other = DEBUGAPI().New();
    const auto first = DbgCommand::getDefault(session);
    // The second session is not taken over: the object stays bound to the one it was made with, as
    // the owner of its list shows below.
    const auto second = DbgCommand::getDefault(other);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(DbgCommand::oneShot, first);
    EXPECT_EQ(first->_execute("vl a").as<DBGItem>()->getOwner(), session);
}

TEST_F(CommandTest, GetDefaultMakesOneObjectWhenManyThreadsAskAtOnce) {
    // Holds the threads back until all are started, so that their calls fall together as closely
    // as possible.
    std::atomic<bool> go{false};
    // Sized beforehand: each thread writes only its own element, which needs no lock, and nothing
    // is reallocated meanwhile.
    std::vector<std::shared_ptr<DbgCommand>> seen(16);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value, since the loop changes it while the threads run.
        threads.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            seen[i] = DbgCommand::getDefault(session);
        });
    }
    go = true;
    // The joins also order the writes to seen before the reads that follow.
    for (auto& thread : threads) thread.join();
    ASSERT_NE(seen.front(), nullptr);
    for (const auto& command : seen) EXPECT_EQ(command, seen.front());
}

TEST(DbgCommandClass, TheClassFunctionMakesCommandObjects) {
    const auto session = DEBUGAPI().New();
    EXPECT_EQ(&DBGCOMMAND(), &DBGCOMMAND());
    EXPECT_EQ(DBGCOMMAND().className(), "DbgCommand");
    // Still 1 after repeated calls of DBGCOMMAND(), here and in other tests of the same run: the
    // class object is made once per process.
    EXPECT_EQ(classObjectsCreated("DbgCommand"), 1);
    const auto command = DBGCOMMAND().New(session);
    EXPECT_EQ(command->className(), "DbgCommand");
    EXPECT_TRUE(command->varlist.isNil());
    EXPECT_EQ(command->_execute("help"), Value(kCommandList));
}

}  // namespace
}  // namespace orl
