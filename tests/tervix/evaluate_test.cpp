// Evaluating expression texts in the context of a stopped frame: the entry point the
// debugger calls and `&` macros share.
#include "tervix/evaluate.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "runtime_support.h"
#include "tervix/builtins/builtins.h"
#include "tervix/display.h"
#include "tervix/frames.h"

namespace tvx {
namespace {

// The program calls Stop() where the test wants to look around; the test's callback runs
// there, with the caller's frame on top.
std::function<void(Thread&)>* gAtStop = nullptr;

// Runs the test's callback in the middle of the program. The native call adds no entry of its own
// to the thread's frames, so the last one is the routine that called Stop(). Without a callback it
// does nothing.
Value stopHere(NativeContext& c) {
    if (gAtStop) (*gAtStop)(c.thread());
    return Value();
}

// Each run() builds its own Runtime, lets the program reach Stop() and hands the live thread to
// the callback, where answer() evaluates texts. Output and exit code are known only after run()
// returns, so tests check them after the callback's own expectations.
class EvaluateTest : public ::testing::Test {
protected:
    // Runs the program, calling `atStop` at each Stop().
    std::string run(const std::string& source, std::function<void(Thread&)> atStop) {
        std::string out;
        Runtime rt;
        rt.capture = &out;
        rt.intern("STOP")->native = stopHere;
        // Points at run()'s own parameter, so it is valid only until run() returns and is cleared
        // below.
        gAtStop = &atStop;
        const auto errors = loadTexts(rt, {{"eval.tvx", source}});
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : formatDiagnostic(errors[0]));
        exitCode = runProgram(rt, {});
        gAtStop = nullptr;
        return out;
    }

    // The text of an evaluation's answer: "N: 42", or "error: description".
    static std::string answer(Thread& th, const std::string& text,
                              const EvaluationOptions& o = {}) {
        // Takes the innermost frame, so the thread must have at least one.
        const Evaluation e = evaluateInFrame(th, th.frames.size() - 1, text, o);
        if (!e.ok) return "error: " + e.description;
        // The type letter keeps the number 1 ("N: 1") apart from the text "1" ("C: 1").
        return std::string(1, typeLetter(e.value)) + ": " + displayText(th.rt, e.value);
    }

    test::ScratchDir dir;
    // Starts at a value the tests never expect, so a program that did not run is noticed.
    int exitCode = -1;
};

constexpr const char* kProgram = R"(
STATIC sFile := "file static"

PROCEDURE Main
   LOCAL nCount := 42, cName := "Miller", aItems := {1, "two", {3}}
   PRIVATE pShared := "private of main"
   PUBLIC gAll := 7
   Show(nCount, @cName)
   ? nCount, cName, aItems[2]
RETURN

PROCEDURE Show(nValue, cName)
   STATIC sCalls := 0
   LOCAL bAdd := {|x| x + nValue}
   sCalls++
   Stop()
   ? "after stop", nValue, cName
RETURN
)";

TEST_F(EvaluateTest, TextsSeeTheFramesVariablesByName) {
    std::vector<std::pair<std::string, std::string>> cases = {
        {"nValue * 2", "N: 84"},
        {"cName", "C: Miller"},
        {"sCalls", "N: 1"},
        {"sFile", "C: file static"},
        {"pShared", "C: private of main"},
        {"gAll + 1", "N: 8"},
        {"Eval(bAdd, 8)", "N: 50"},
        {"ProcName()+\"(), LINE: \"+LTrim(Str(ProcLine()))", "C: SHOW(), LINE: 16"},
        {"ThreadObject() == NIL .OR. ThreadObject():active == .F.", "L: .T."},
        {"nCount", "error: variable does not exist"},
        {"1/", "error: syntax error"},
        {"Invalid Condition (nValue > 40)", "error: syntax error"},
        {"nValue / 0", "error: zero divide"},
        {"cName:nosuch()", "error: no exported method"},
        {"nValue := 100", "N: 100"},
        {"cName := cName + '!'", "C: Miller!"},
    };
    const std::string out = run(kProgram, [&](Thread& th) {
        for (const auto& [text, expected] : cases) {
            SCOPED_TRACE(text);
            EXPECT_EQ(answer(th, text), expected);
        }
    });
    // The assignments changed the stopped frame's variables, and through the reference the
    // caller's; the failing evaluations ended nothing.
    EXPECT_EQ(out, "after stop 100 Miller!\n42 Miller! two\n");
    EXPECT_EQ(exitCode, 0);
}

// A caller's frame (not the innermost) is a context too: its own variables, its own line.
TEST_F(EvaluateTest, ACallersFrameIsAContext) {
    // The frames come innermost first, so stack[0] is Show and stack[1] is Main. An ASSERT in here
    // leaves only the callback; the program then runs on to its end.
    const std::string out = run(kProgram, [&](Thread& th) {
        const std::vector<FrameInfo> stack = walkFrames(th);
        ASSERT_EQ(stack.size(), 2u);
        EXPECT_EQ(stack[0].routine, "SHOW");
        EXPECT_EQ(stack[1].routine, "MAIN");
        // Positions in the walk differ from positions in the thread's frames, so evaluations use
        // the frameIndex and not the 1.
        const std::size_t caller = stack[1].frameIndex;
        auto in = [&](const std::string& text) {
            const Evaluation e = evaluateInFrame(th, caller, text);
            return e.ok ? displayText(th.rt, e.value) : "error: " + e.description;
        };
        EXPECT_EQ(in("nCount"), "42");
        EXPECT_EQ(in("aItems[3][1]"), "3");
        EXPECT_EQ(in("nValue"), "error: variable does not exist");
        // Changes Main's variable while Show is still running. Show got its nValue as a copy, so
        // the program later prints 42 there and 43 in Main.
        EXPECT_EQ(in("nCount := nCount + 1"), "43");
        std::vector<std::string> names;
        for (const VariableInfo& v : frameLocals(th, caller)) names.push_back(v.name);
        EXPECT_EQ(names, (std::vector<std::string>{"nCount", "cName", "aItems"}));
        std::vector<std::string> statics;
        // The routine's own statics are listed before those of the file.
        for (const VariableInfo& v : frameStatics(th, stack[0].frameIndex))
            statics.push_back(v.name);
        EXPECT_EQ(statics, (std::vector<std::string>{"sCalls", "sFile"}));
    });
    EXPECT_EQ(out, "after stop 42 Miller\n43 Miller two\n");
}

// Handle references resolve through the caller's resolver, also as assignment targets.
class MapResolver : public HandleResolver {
public:
    // nullptr marks an unknown handle, which the evaluation reports as an error. Any other pointer
    // is read and also written through, so it must stay valid during the evaluation.
    Value* locate(std::uint32_t handle) override {
        auto it = slots.find(handle);
        return it == slots.end() ? nullptr : it->second;
    }
    // Not owned: the pointers refer to variables of the stopped frame or of the test.
    std::map<std::uint32_t, Value*> slots;
};

TEST_F(EvaluateTest, HandleReferencesGoThroughTheResolver) {
    const std::string out = run(
        "PROCEDURE Main\n"
        "   LOCAL aItems := {1, {2, 3}}, nOne := 1\n"
        "   Stop()\n"
        "   ? aItems[2][1], nOne\n"
        "RETURN\n",
        [&](Thread& th) {
            MapResolver resolver;
            Value container;
            for (const VariableInfo& v : frameLocals(th, th.frames.size() - 1)) {
                // The location is the live variable itself, so assignments through the handle show
                // in the program's output, "x 100".
                if (v.name == "aItems") resolver.slots[0x1A] = v.location;
                if (v.name == "nOne") resolver.slots[0x11] = v.location;
            }
            // Starts without an array and lives only in the callback; it shows that a handle can
            // receive a value that is no program variable.
            resolver.slots[0xF001] = &container;
            EvaluationOptions o;
            o.resolver = &resolver;
            // The eight digits are hexadecimal, so 0000001A finds slot 0x1A. The steps build on
            // each other: aItems[2][1] becomes "x" before aItems[2] is assigned to the container,
            // which is why that answer is {"x", 3}.
            EXPECT_EQ(answer(th, "Len(\\$HANDLE0000001A[2])", o), "N: 2");
            EXPECT_EQ(answer(th, "\\$HANDLE0000001A[2][1]:='x'", o), "C: x");
            EXPECT_EQ(answer(th, "\\$HANDLE00000011:=100", o), "N: 100");
            EXPECT_EQ(answer(th, "\\$HANDLE0000F001 := \\$HANDLE0000001A[2]", o), "A: {\"x\", 3}");
            EXPECT_TRUE(container.isArray());
            EXPECT_EQ(answer(th, "\\$HANDLE00000099", o), "error: unknown handle");
            // The slot exists, but without the options no resolver is passed, so the handle is
            // unknown.
            EXPECT_EQ(answer(th, "\\$HANDLE0000001A"), "error: unknown handle");
        });
    EXPECT_EQ(out, "x 100\n");
}

TEST_F(EvaluateTest, ABudgetEndsEndlessEvaluations) {
    run("PROCEDURE Main\n"
        "   LOCAL b := {|| Eval(b) + Eval(b)}\n"
        "   Stop()\n"
        "RETURN\n"
        "FUNCTION Forever()\n"
        "   DO WHILE .T.\n"
        "   ENDDO\n"
        "RETURN NIL\n",
        [&](Thread& th) {
            EvaluationOptions o;
            // The limit applies to each evaluation anew: after two exhausted ones, "1 + 1" still
            // succeeds with the same options.
            o.budget = 10000;
            EXPECT_EQ(answer(th, "Forever()", o), "error: evaluation budget exhausted");
            // The block calls itself twice and has no end condition, so recursion must be stopped
            // by the budget as well as the plain loop.
            EXPECT_EQ(answer(th, "Eval(b)", o), "error: evaluation budget exhausted");
            EXPECT_EQ(answer(th, "1 + 1", o), "N: 2");
            EXPECT_EQ(th.frames.size(), 1u) << "the stopped frame is on top again";
        });
    EXPECT_EQ(exitCode, 0);
}

TEST_F(EvaluateTest, ClassesAndCastsInEvaluations) {
    run(R"tvx(
CLASS Person
   VAR cName
   METHOD init, show
ENDCLASS
CLASS Customer FROM Person
   VAR nId
   METHOD init, show, debugPrint
ENDCLASS
METHOD Person:init(c)
   ::cName := c
RETURN Self
METHOD Person:show()
RETURN "person " + ::cName
METHOD Customer:init(c, n)
   ::Person:init(c)
   ::nId := n
RETURN Self
METHOD Customer:show()
RETURN "customer " + ::cName
METHOD Customer:debugPrint()
RETURN "Customer(" + ::cName + ", " + LTrim(Str(::nId)) + ")"
PROCEDURE Main
   LOCAL oCust := Customer():new("Miller", 7)
   Stop()
RETURN
)tvx",
        [&](Thread& th) {
            // Customer:init passes the name on to Person:init, so both the inherited and the own
            // variable are set.
            EXPECT_EQ(answer(th, "oCust:debugPrint()"), "C: Customer(Miller, 7)");
            // Naming the superclass gives the same object seen as a PERSON. show() then runs
            // Person's method, while oCust:show() without the cast runs Customer's override.
            EXPECT_EQ(answer(th, "oCust:Person"), "O: PERSON");
            EXPECT_EQ(answer(th, "oCust:Person:show()"), "C: person Miller");
            EXPECT_EQ(answer(th, "oCust:show()"), "C: customer Miller");
            EXPECT_EQ(answer(th, "ClassObject(\"Customer\"):classDescribe(5)"),
                      "A: {{\"PERSON\", 1}}");
            // Creates a second object inside the evaluation, which leaves oCust as it was.
            EXPECT_EQ(answer(th, "ClassObject(\"Customer\"):new(\"Z\", 1):nId"), "N: 1");
            EXPECT_EQ(answer(th, "oCust:nId := 8"), "N: 8");
        });
    EXPECT_EQ(exitCode, 0);
}

}  // namespace
}  // namespace tvx
