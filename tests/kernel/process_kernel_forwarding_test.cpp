// Every kernel function the agent answers goes over the channel with all its arguments, and
// its answer fills the by-reference ones; without a debuggee to ask, each one gives the
// refusing kernel's answer and the last error says why.
#include <csignal>
#include <functional>
#include <vector>

#include "fake_agent_kernel.h"
#include "orldapi/core/value_text.h"
#include "value_printer.h"

namespace orl::test {
namespace {

using Arguments = std::vector<Value>;

// One row drives all the tests below: function is both the name expected in the request and the
// name of the test, and call runs the method on whichever kernel it is given.
struct Forwarded {
    const char* function;
    bool takesHandle;     // argument 1 is the application handle
    unsigned references;  // bit n set: argument n (1-based) is by reference
    // The handle is counted too: _DBGGETELEMENTS has arity 4, a handle and three more.
    std::size_t arity;
    // The arguments come as a changeable vector, so a by-reference parameter writes straight into
    // its element and the test can read it afterwards.
    std::function<Value(DebugKernel&, Arguments&)> call;
};

// The arguments of a call: the handle first where the function takes one, then texts
// that name their position.
Arguments argumentsFor(const Forwarded& entry, const Value& handle) {
    // With handle 7, _DBGGETMODULES gets {7, "in2"} and _DBGEXECUTEMACRO gets {"in1"}. As no two
    // texts are alike, a swapped or repeated argument is noticed.
    Arguments arguments;
    for (std::size_t i = 1; i <= entry.arity; ++i)
        arguments.push_back(i == 1 && entry.takesHandle ? handle : Value("in" + std::to_string(i)));
    return arguments;
}

bool isReference(const Forwarded& entry, std::size_t position) {
    // For ref(2) | ref(3), which is 12, position 2 gives 12 >> 2 = 3 with its lowest bit set, and
    // position 1 gives 6 with it clear.
    return (entry.references >> position & 1u) != 0;
}

constexpr unsigned ref(unsigned position) { return 1u << position; }

// Text and call come from the same name, so they cannot drift apart. The arguments after arity are
// the call's own and may be absent, as for _DBGCONNEWNIL; the cast to void then keeps the unused
// parameter from raising a warning.
#define FORWARDED(name, handle, refs, arity, ...)                \
    Forwarded {                                                  \
#name, handle, refs, arity, [](DebugKernel& k, Arguments& a) { \
                  (void)a;                                \
                  return k.name(__VA_ARGS__);             \
              } \
    }

// The arity must cover every a[n] in the row, because the vector holds just that many elements and
// operator[] does not check: a[2] with arity 2 would read past the end. The mask is not checked by
// the compiler either; a wrong bit shows up only when the arguments are compared after the call.
const std::vector<Forwarded>& forwardedFunctions() {
    // Built at the first call, so it is ready even when test registration asks for it during
    // static initialisation.
    static const std::vector<Forwarded> table = {
        FORWARDED(_DBGAPICONFIGURE, true, 0, 3, a[0], a[1], a[2]),
        FORWARDED(_DBGSETUSERBREAKPOINT, true, 0, 3, a[0], a[1], a[2]),
        FORWARDED(_DBGRESETUSERBREAKPOINT, true, 0, 3, a[0], a[1], a[2]),
        FORWARDED(_DBGDELETEUSERBREAKPOINTS, true, 0, 1, a[0]),
        FORWARDED(_DBGREADBREAKPOINTS, true, ref(3), 3, a[0], a[1], a[2]),
        FORWARDED(_DBGGETCURRENTFILEANDLINE, true, ref(2) | ref(3), 3, a[0], a[1], a[2]),
        FORWARDED(_DBGGETMODULES, true, ref(2), 2, a[0], a[1]),
        FORWARDED(_DBGGETFILENAMES, true, ref(2), 2, a[0], a[1]),
        FORWARDED(_DBGGETMODULEFILES, true, ref(3), 3, a[0], a[1], a[2]),
        FORWARDED(_DBGGETMODULEPROCEDURES, true, ref(3), 3, a[0], a[1], a[2]),
        FORWARDED(_DBGGETCONTEXT, true, ref(2) | ref(3) | ref(4), 4, a[0], a[1], a[2], a[3]),
        FORWARDED(_DBGGETMODULEFILE, true, 0, 2, a[0], a[1]),
        FORWARDED(_DBGADDSOURCEPATH, true, 0, 2, a[0], a[1]),
        FORWARDED(_DBGSEARCHSOURCEFILE, true, 0, 2, a[0], a[1]),
        FORWARDED(_DBGGETFIRSTPROCEDURELINE, true, 0, 3, a[0], a[1], a[2]),
        FORWARDED(_DBGGETPROCEDURELINE, true, 0, 3, a[0], a[1], a[2]),
        FORWARDED(_DBGSETPROCEDURE, true, 0, 4, a[0], a[1], a[2], a[3]),
        FORWARDED(_DBGEXECUTEMACRO, false, 0, 1, a[0]),
        FORWARDED(_DBGREADLOCALS, true, ref(2) | ref(3), 3, a[0], a[1], a[2]),
        FORWARDED(_DBGREADSTATICS, true, ref(2) | ref(3), 3, a[0], a[1], a[2]),
        FORWARDED(_DBGREADPRIVATEPUBLIC, true, ref(2), 3, a[0], a[1], a[2]),
        FORWARDED(_DBGGETVARLIST, true, 0, 3, a[0], a[1], a[2]),
        FORWARDED(_DBGREFRESHVARLIST, true, ref(2), 3, a[0], a[1], a[2]),
        FORWARDED(_DBGGETMEMBER, false, 0, 2, a[0], a[1]),
        FORWARDED(_DBGCONNEWNIL, false, 0, 0),
        FORWARDED(_DBGCONRELEASE, false, 0, 1, a[0]),
        FORWARDED(_DBGGETELEMENTS, true, 0, 4, a[0], a[1], a[2], a[3]),
        FORWARDED(_DBGREADCALLSTACK, true, ref(2), 2, a[0], a[1]),
        FORWARDED(_DBGGETINCALLSTACK, false, 0, 0),
        FORWARDED(_DBGGETALLTHREADS, true, ref(2), 2, a[0], a[1]),
        FORWARDED(_DBGGETCURRENTTHREAD, true, 0, 1, a[0]),
        FORWARDED(_DBGDISABLETHREAD, true, 0, 2, a[0], a[1]),
        FORWARDED(_DBGENABLETHREAD, true, 0, 2, a[0], a[1]),
        FORWARDED(_DBGSETTHREADFOCUS, true, 0, 2, a[0], a[1]),
        FORWARDED(_DBGREMOVETHREADFOCUS, true, 0, 2, a[0], a[1]),
    };
    return table;
}

// GoogleTest finds this by the argument's type and uses it in its messages; without it a row would
// be printed as raw bytes.
void PrintTo(const Forwarded& entry, std::ostream* out) { *out << entry.function; }

class ForwardedCall : public FakeAgentTest, public ::testing::WithParamInterface<Forwarded> {};

TEST_P(ForwardedCall, CarriesEveryArgumentAndFillsTheReferences) {
    const Forwarded& entry = GetParam();
    const Value handle = load("echo");
    ASSERT_NE(handle, Value(0));
    Arguments arguments = argumentsFor(entry, handle);
    // The call overwrites the by-reference elements, so what was sent has to be kept for the
    // comparison.
    const Arguments before = arguments;
    const Value result = entry.call(*kernel, arguments);

    // The echo agent answers with the request it read, its sequence taken off.
    ASSERT_TRUE(result.isArray()) << valueToText(result);
    // The function name comes first, then every argument, so four arguments give five elements.
    // By-reference ones are sent with the value they had before the call.
    ASSERT_EQ(result.len(), entry.arity + 1) << valueToText(result);
    EXPECT_EQ(result.at(1), Value(entry.function));
    for (std::size_t i = 1; i <= entry.arity; ++i)
        EXPECT_EQ(result.at(i + 1), before[i - 1]) << "argument " << i;
    // The agent numbers its reference answers among themselves, not by position:
    // _DBGREADBREAKPOINTS gets R1 in argument 3, and _DBGGETCONTEXT gets R1 to R3 in arguments 2
    // to 4. The counter moves only when an argument is by reference.
    std::size_t reference = 0;
    for (std::size_t i = 1; i <= entry.arity; ++i) {
        const Value expected =
            isReference(entry, i) ? Value("R" + std::to_string(++reference)) : before[i - 1];
        EXPECT_EQ(arguments[i - 1], expected) << "argument " << i << " after the call";
    }
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(0));
}

TEST_P(ForwardedCall, WithNothingLoadedGivesTheRefusingAnswerAndNoConnection) {
    const Forwarded& entry = GetParam();
    // The expected answer is not written down but asked of RefusingKernel with the same arguments.
    // Each call gets its own copy, as either may write to its by-reference ones.
    RefusingKernel refusing;
    Arguments arguments = argumentsFor(entry, 1);
    Arguments forRefusing = arguments;
    EXPECT_EQ(valueToText(entry.call(*kernel, arguments)),
              valueToText(entry.call(refusing, forRefusing)));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(265));
}

TEST_P(ForwardedCall, AfterTheDebuggeeDiedGivesTheRefusingAnswerAndTerminated) {
    const Forwarded& entry = GetParam();
    const Value handle = load("echo");
    ASSERT_NE(handle, Value(0));
    ::kill(static_cast<pid_t>(kernel->debuggeeProcessId()), SIGKILL);
    RefusingKernel refusing;
    Arguments arguments = argumentsFor(entry, handle);
    Arguments forRefusing = arguments;
    // Killed from outside: the death shows at the channel or at the process, whichever
    // the call meets first; either way the answer is the failure and the process is reaped.
    EXPECT_EQ(valueToText(entry.call(*kernel, arguments)),
              valueToText(entry.call(refusing, forRefusing)));
    // A program that died is told apart from none loaded, which gives 265.
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(261));
    EXPECT_EQ(kernel->_DBGRUNSTATE(handle), Value(0));
    EXPECT_EQ(kernel->_DBGEXITCODE(handle), Value(-1073741510));
}

// The functions that take an application handle.
std::vector<Forwarded> handleFunctions() {
    // Five rows drop out, among them _DBGEXECUTEMACRO and _DBGGETMEMBER, since they have no handle
    // that could be wrong.
    std::vector<Forwarded> functions;
    for (const Forwarded& entry : forwardedFunctions())
        if (entry.takesHandle) functions.push_back(entry);
    return functions;
}

// A suite of its own, so that its test runs over the shorter table only; the tests of
// ForwardedCall are not repeated for it.
class HandleCheckedCall : public ForwardedCall {};

TEST_P(HandleCheckedCall, WithAHandleThisKernelDidNotGiveIsRefusedUnsent) {
    const Forwarded& entry = GetParam();
    const Value handle = load("echo");
    ASSERT_NE(handle, Value(0));
    // One above the handle just given is a number this kernel has not handed out.
    Arguments arguments = argumentsFor(entry, handle.asNumber() + 1);
    RefusingKernel refusing;
    Arguments forRefusing = arguments;
    // The echo agent would have answered with an array holding the request, so the refusing answer
    // shows that the kernel decided by itself.
    EXPECT_EQ(valueToText(entry.call(*kernel, arguments)),
              valueToText(entry.call(refusing, forRefusing)));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(258));
}

INSTANTIATE_TEST_SUITE_P(Functions, ForwardedCall, ::testing::ValuesIn(forwardedFunctions()),
                         [](const ::testing::TestParamInfo<Forwarded>& info) {
                             // Test names must be unique within a suite, so a function can have
                             // only one row in the table.
                             return std::string(info.param.function);
                         });

INSTANTIATE_TEST_SUITE_P(Functions, HandleCheckedCall, ::testing::ValuesIn(handleFunctions()),
                         [](const ::testing::TestParamInfo<Forwarded>& info) {
                             return std::string(info.param.function);
                         });

}  // namespace
}  // namespace orl::test
