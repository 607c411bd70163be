// Message templates: "%expression%" expanded by the debuggee, "%%" as one "%", and the
// fixed answer for templates that cannot be expanded.
#include "orldapi/session/message_template.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "kernel_fixture.h"
#include "orldapi/session/breakpoint_record.h"

namespace orl {
namespace {

using test::ScriptedKernel;

class MessageTemplateTest : public test::ScriptedKernelTest {
protected:
    void SetUp() override {
        kernel->macroAnswers["1+1"] = ScriptedKernel::typed("N", "2");
        kernel->macroAnswers["cName"] = ScriptedKernel::typed("C", "Anna");
        kernel->macroAnswers[R"(ProcName()+"(), LINE: "+LTrim(Str(ProcLine())))"] =
            ScriptedKernel::typed("C", "MAIN(), LINE: 10");
        kernel->macroAnswers["short"] = "N";
        kernel->macroAnswers["later"] = "prefix " + ScriptedKernel::error("Boom");
        kernel->macroAnswers["cut"] = std::string(kErrorMarker) + " ";
    }
};

TEST_F(MessageTemplateTest, ExpandsExpressionsAndPercentPairs) {
    const struct {
        const char* messageTemplate;
        const char* expected;
    } cases[] = {
        {"no expression here", "no expression here"},
        {"", ""},
        {"100%% done", "100% done"},
        {"%%", "%"},
        {"%1+1%", "2"},
        {"sum %1+1%, name %cName%.", "sum 2, name Anna."},
        {"50%%%1+1%", "50%2"},
        {BP_DEFAULT_TEMPLATE, "BREAKPOINT AT MAIN(), LINE: 10"},
        // An error in the debuggee is shown in parentheses, its first letter kept.
        {"x=%x%", "x=(variable does not exist: X)"},
        {"%later%", "(Boom)"},  // the description is counted from the marker
        // Garbled answers: too short for a value or a description.
        {"[%short%]", "[]"},
        {"[%cut%]", "[()]"},
        // Unbalanced "%".
        {"a%b", kInvalidBreakpointMessage},
        {"100%", kInvalidBreakpointMessage},
        {"%%%", kInvalidBreakpointMessage},
        {"%1+1%%", kInvalidBreakpointMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.messageTemplate);
        EXPECT_EQ(PARSEMSGSTRING(c.messageTemplate), c.expected);
    }
}

TEST_F(MessageTemplateTest, EvaluatesEachExpressionOnceAndNothingForLiteralPercents) {
    EXPECT_EQ(PARSEMSGSTRING("%1+1% and %%cName%% and %cName%"), "2 and %cName% and Anna");
    EXPECT_EQ(kernel->macroLog, (std::vector<std::string>{"1+1", "cName"}));
}

TEST_F(MessageTemplateTest, ATemplateThatIsNoTextCannotBeExpanded) {
    EXPECT_EQ(PARSEMSGSTRING(Value()), kInvalidBreakpointMessage);
    EXPECT_EQ(PARSEMSGSTRING(42), kInvalidBreakpointMessage);
    EXPECT_TRUE(kernel->calls.empty());
}

class ThrowingKernel : public ScriptedKernel {
public:
    Value _DBGEXECUTEMACRO(const Value&) override { throw std::runtime_error("pipe broken"); }
};

TEST(MessageTemplate, AKernelThatThrowsShowsAsALostConnection) {
    // The library's guard answers for a throwing kernel with its "no connection" error
    // text, which the message shows in parentheses like any error in the debuggee.
    test::KernelGuard guard(std::make_shared<ThrowingKernel>());
    EXPECT_EQ(PARSEMSGSTRING("value %1+1%"), "value (No connection to debugge)");
    EXPECT_EQ(PARSEMSGSTRING("no expression"), "no expression");
}

}  // namespace
}  // namespace orl
