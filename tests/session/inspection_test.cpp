// Inspection and remote calls: reading variables by storage class (with the hidden-record
// filter), evaluating expressions, calling functions and class methods, base classes, and
// a stop that reads, shows and modifies a local.
#include <gtest/gtest.h>

#include "kernel_fixture.h"
#include "orldapi/core/date.h"
#include "orldapi/core/error.h"
#include "orldapi/core/value_text.h"
#include "orldapi/session/debug_api.h"
#include "orldapi/variables/dbg_variable.h"
#include "orldapi/variables/typed_variables.h"

namespace orl {
namespace {

using test::ScriptedKernel;

// Sets up a session that counts as having a program loaded, while the tests script what the kernel
// reads and evaluates. The kernel's macro log holds the expression texts in the order they were
// sent, so an empty log proves that a call was refused before it reached the debuggee.
class InspectionTest : public test::ScriptedKernelTest {
protected:
    // The variables a session hands out carry this handle, which is why tests compare
    // getAppHandle() with 7.
    void SetUp() override { api->handle = 7; }

    // Keeps the order of the variables, so a comparison checks order and completeness together.
    std::vector<std::string> names(const VariableVector& vars) const {
        std::vector<std::string> result;
        for (const auto& var : vars) result.push_back(var->getName().asString());
        return result;
    }

    std::shared_ptr<DebugAPI> api = DEBUGAPI().New();
};

using Names = std::vector<std::string>;

TEST_F(InspectionTest, LocalsAndStaticsComeFromTheRecordArrays) {
    // A record gives the handle, a further field, the name, the type letter and the value. An
    // element that does not have this form is skipped without losing the ones after it: three
    // elements give two locals.
    kernel->locals =
        Value::array({"\\$HANDLE00000001 t nA N: 1", "garbled", "\\$HANDLE00000002 t cB C: x"});
    kernel->statics = Value::array({"\\$HANDLE00000003 t sC L: .T."});
    const auto locals = api->getLocalVariables();
    EXPECT_EQ(names(locals), (Names{"nA", "cB"}));
    EXPECT_EQ(locals[0]->getAppHandle(), Value(7));
    EXPECT_EQ(names(api->getStaticVariables()), Names{"sC"});
    // The arrays are still filled, so the empty results come from the failed read alone.
    kernel->readsSucceed = false;
    EXPECT_TRUE(api->getLocalVariables().empty());
    EXPECT_TRUE(api->getStaticVariables().empty());
}

TEST_F(InspectionTest, RecordListTextsAreCutAndHiddenRecordsLeftOut) {
    // Here the records arrive as one text and are cut where the next handle begins, whether two
    // blanks, one or none stand before it. A blank inside a value stays: pB keeps "two words". The
    // keys of the map are 1 for public, 2 for private and 3 for field variables.
    kernel->privatePublicTexts[2] =
        "\\$HANDLE00000001 t pA N: 1  \\$HANDLE00000002 t pB C: two words \\$HANDLE00000003 t pC "
        "L: .F.";
    // Two of the four records are hidden ones: the second because of its name, the third because
    // of its value, although gB is an ordinary name. gA and gC remain.
    kernel->privatePublicTexts[1] =
        "\\$HANDLE00000001 t gA N: 1\\$HANDLE00000002 t x@PARAy N: 2\\$HANDLE00000003 t gB C: "
        "_QZ2DEBUGGERRUNNING\\$HANDLE00000004 t gC N: 4";
    kernel->privatePublicTexts[3] = "\\$HANDLE00000009 t FIELD1 C: value  ";
    const auto privates = api->getPrivateVariables();
    EXPECT_EQ(names(privates), (Names{"pA", "pB", "pC"}));
    EXPECT_EQ(privates[1]->getValueStr(), Value("two words"));
    EXPECT_EQ(names(api->getPublicVariables()), (Names{"gA", "gC"}));
    const auto fields = api->getFieldVariables();
    ASSERT_EQ(names(fields), Names{"FIELD1"});
    // The digits after HANDLE become a number, so 00000009 is compared as 9.
    EXPECT_EQ(fields[0]->getHandle(), Value(9));
    kernel->privatePublicTexts.clear();
    EXPECT_TRUE(api->getPrivateVariables().empty());
    // A failed read gives no variables even though a text is available.
    kernel->readsSucceed = false;
    kernel->privatePublicTexts[2] = "\\$HANDLE00000001 t pA N: 1";
    EXPECT_TRUE(api->getPrivateVariables().empty());
}

TEST_F(InspectionTest, EveryVariableNamesTheStorageClassItWasReadFrom) {
    const std::string record = "\\$HANDLE00000001 t nA N: 1";
    // The same record is served to all five readers, so the storage class cannot come from the
    // text; it has to be added by the method that read it.
    kernel->locals = Value::array({record});
    kernel->statics = Value::array({record});
    kernel->privatePublicTexts = {{1, record}, {2, record}, {3, record}};
    const struct {
        const char* storageClass;
        VariableVector (DebugAPI::*read)();
    } cases[] = {
        {"local", &DebugAPI::getLocalVariables},     {"static", &DebugAPI::getStaticVariables},
        {"private", &DebugAPI::getPrivateVariables}, {"public", &DebugAPI::getPublicVariables},
        {"field", &DebugAPI::getFieldVariables},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storageClass);
        // The inner parentheses are needed because a call binds tighter than .*, and the shared
        // pointer is dereferenced first because it offers no ->* of its own.
        const VariableVector variables = ((*api).*c.read)();
        ASSERT_EQ(variables.size(), 1u);
        EXPECT_EQ(variables[0]->getAsArray().at(4), Value(c.storageClass));
    }
}

TEST_F(InspectionTest, ExecuteMacroGivesTheExpressionResult) {
    kernel->macroAnswers["nCount * 2"] = ScriptedKernel::typed("N", "84");
    const auto result = api->executeMacro("nCount * 2");
    ASSERT_NE(result, nullptr);
    // The type letter of the answer chooses the class of the variable: N gives a numeric one,
    // whose value is the number 84 and not the text.
    EXPECT_EQ(result->className(), "DbgNumericVariable");
    EXPECT_EQ(result->getName(), Value("Expression Result"));
    EXPECT_EQ(result->getValue(), Value(84));
    EXPECT_EQ(result->getOwner(), api);
    EXPECT_EQ(result->getAppHandle(), Value(7));
}

TEST_F(InspectionTest, ExecuteMacroFailureGivesNilAndTheDescription) {
    kernel->macroAnswers["1/"] = ScriptedKernel::error("Syntax error");
    Value errorText;
    EXPECT_EQ(api->executeMacro("1/", errorText), nullptr);
    EXPECT_EQ(errorText, Value("Syntax error"));
    // The form without an error text fails the same way; the description is just not handed out.
    EXPECT_EQ(api->executeMacro("1/"), nullptr);
}

TEST_F(InspectionTest, CallFuncAndCallClassMethodSendTheirTexts) {
    // Answers every expression with a logical, so a null result could only mean that the call was
    // not sent.
    kernel->macroHandler = [](const std::string&) { return ScriptedKernel::typed("L", ".T."); };
    ASSERT_NE(api->callFunc("Refresh"), nullptr);
    // Arguments are expression texts and are joined as they stand: nCount is sent as a name for
    // the debuggee to evaluate, not as a string.
    ASSERT_NE(api->callFunc("Max", Value::array({"1", "nCount"})), nullptr);
    // Arguments that are no array count as none, and the call is still made.
    ASSERT_NE(api->callFunc("Now", "not an array"), nullptr);
    // The class is an expression as well. With its own quotes it is a class name; without them, as
    // cClass below, the debuggee evaluates it.
    ASSERT_NE(api->callClassMethod("\"Customer\"", "count", Value::array({"1"})), nullptr);
    const auto result = api->callClassMethod("cClass", "new");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->getName(), Value("Expression Result"));
    EXPECT_EQ(kernel->macroLog,
              (Names{"Refresh()", "Max(1,nCount)", "Now()", "ClassObject(\"Customer\"):count(1)",
                     "ClassObject(cClass):new()"}));
}

// Without a handle the two kinds of call differ only in their empty answer: a null variable from
// the public ones, NIL from the private ones.
TEST_F(InspectionTest, CallsWithoutHandleEvaluateNothing) {
    api->handle = Value{};
    EXPECT_EQ(api->callFunc("f"), nullptr);
    EXPECT_TRUE(api->callFuncPrivate("f").isNil());
    EXPECT_EQ(api->callClassMethod("c", "m"), nullptr);
    EXPECT_TRUE(api->callClassMethodPrivate("c", "m").isNil());
    EXPECT_TRUE(kernel->macroLog.empty());
}

TEST_F(InspectionTest, CallFuncPrivateWritesEveryArgumentAsALiteral) {
    struct Case {
        Value arguments;
        const char* expression;
    };
    // Unlike callFunc, this call sends values. A string goes into brackets unless it contains a
    // closing one, then into double quotes. If no single kind of delimiter fits, the text is
    // split: x]+Quit()+[" goes into single quotes, the rest 'y into brackets, and a plus sign
    // joins both.
    const Case cases[] = {
        {Value::array({"abc", "x"}), "f([abc],[x])"},
        {Value{}, "f()"},
        {Value::array({"a]b"}), R"(f("a]b"))"},
        {Value::array({R"(x]+Quit()+["'y)"}), R"(f('x]+Quit()+["'+['y]))"},
        {Value::array({42, -1.5, true, Value{}}), "f(42,-1.5,.T.,NIL)"},
        {Value::array({*Date::fromYmd(2024, 12, 24)}), R"(f(SToD("20241224")))"},
    };
    kernel->macroHandler = [](const std::string&) { return ScriptedKernel::typed("N", "1"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(api->callFuncPrivate("f", c.arguments), Value(1));
        EXPECT_EQ(kernel->macroLog.back(), c.expression);
    }
}

TEST_F(InspectionTest, CallFuncPrivateRefusesArgumentsWithoutALiteral) {
    const Value object = Value(std::make_shared<Error>("x"));
    // One argument without a literal form refuses the whole call, although "a" could be written.
    // The empty log matters here, since NIL is also the answer to a failed evaluation.
    EXPECT_TRUE(api->callFuncPrivate("f", Value::array({"a", object})).isNil());
    EXPECT_TRUE(api->callFuncPrivate("f", Value::array({Value::codeBlock("{|| Quit()}")})).isNil());
    EXPECT_TRUE(kernel->macroLog.empty());
}

TEST_F(InspectionTest, PrivateCallsConvertTheValueText) {
    struct Case {
        const char* answer;
        Value expected;
    };
    // The type letter decides how the text is converted. An empty text gives NIL even for type C,
    // not an empty string, and an error description gives NIL too, so a caller cannot tell these
    // apart by the value.
    const Case cases[] = {
        {"N: 42", 42},
        {"C: text", "text"},
        {"L: .T.", true},
        {"D: 20241224", *Date::fromYmd(2024, 12, 24)},
        {"C: ", Value{}},  // an empty value text
        {"oError:description : Argument error", Value{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        kernel->macroAnswers["f()"] = c.answer;
        // Both private calls get the same answer under their own expression and must convert it
        // alike.
        kernel->macroAnswers["ClassObject(\"C\"):m()"] = c.answer;
        EXPECT_EQ(api->callFuncPrivate("f"), c.expected);
        EXPECT_EQ(api->callClassMethodPrivate("\"C\"", "m"), c.expected);
    }
}

TEST_F(InspectionTest, BaseClassNamesAreTheFirstElements) {
    // The answer is the text of an array with one row per base class. Only the first element of
    // each row is kept, and the rows may differ in length: three and two elements give two names.
    kernel->macroAnswers["ClassObject(\"Customer\"):classDescribe(5)"] =
        ScriptedKernel::typed("A", R"({{"Person", 1, "x"}, {"Base Object", 2}})");
    EXPECT_EQ(valueToText(api->getBaseClassNames("Customer")), R"({"Person", "Base Object"})");
}

TEST_F(InspectionTest, BaseClassNamesFailQuietly) {
    kernel->macroAnswers["ClassObject(\"Empty\"):classDescribe(5)"] =
        ScriptedKernel::typed("A", "");
    kernel->macroAnswers["ClassObject(\"NoBrace\"):classDescribe(5)"] =
        ScriptedKernel::typed("A", "NIL");
    // An empty value, a value that is no array and an expression the kernel has no answer for end
    // alike in an empty array, so callers can go through the result without testing for NIL.
    for (const char* name : {"Empty", "NoBrace", "Unknown"}) {
        SCOPED_TRACE(name);
        const Value names = api->getBaseClassNames(name);
        EXPECT_TRUE(names.isArray());
        EXPECT_EQ(names.len(), 0u);
    }
}

TEST_F(InspectionTest, ClassNamesThatLeaveTheirQuotesAreRefused) {
    // The name is placed between double quotes in the expression. The first one contains such
    // quotes and would end the text early, adding calls of its own; the others are a text with a
    // line break, NIL and a number.
    for (const Value& name :
         {Value(R"(X"):Quit():classDescribe(")"), Value("A\nB"), Value{}, Value(5)}) {
        SCOPED_TRACE(valueToText(name));
        const Value names = api->getBaseClassNames(name);
        EXPECT_TRUE(names.isArray());
        EXPECT_EQ(names.len(), 0u);
    }
    // An empty array is also what a failed evaluation gives, so only the log shows that these
    // names were not sent.
    EXPECT_TRUE(kernel->macroLog.empty());
}

// A stop: the locals are read, shown in two styles, and one is changed in the debuggee.
TEST_F(InspectionTest, AStopReadsShowsAndModifiesLocals) {
    kernel->locals = Value::array(
        {"\\$HANDLE0000001A 0001 nCount N: 255", "\\$HANDLE0000001B 0002 cName C: AB"});
    // A change is sent as an assignment to the handle text of the record, not to the name nCount.
    kernel->macroAnswers["\\$HANDLE0000001A:=42"] = ScriptedKernel::typed("N", "42");
    const auto locals = api->getLocalVariables();
    ASSERT_EQ(locals.size(), 2u);
    const auto& count = locals[0];
    const auto& name = locals[1];

    EXPECT_EQ(count->getValueStr(), Value("255"));
    EXPECT_EQ(name->getValueStr(), Value("AB"));
    // The style number is read according to the variable's type. Style 3 shows 255 as eight
    // hexadecimal digits; style 2 below shows each character of "AB" as its code with a blank
    // after it, the last one included.
    ASSERT_TRUE(count->setVarStyleIndex(3));
    ASSERT_TRUE(name->setVarStyleIndex(2));
    EXPECT_EQ(count->getValueStr(), Value("0x000000FF"));
    EXPECT_EQ(name->getValueStr(), Value("41 42 "));
    // The array form follows the chosen style too, while getValue() still gives the plain 255.
    EXPECT_EQ(count->getAsArray().at(2), Value("0x000000FF"));

    Value error;
    EXPECT_TRUE(count->modify("42", {}, error));
    EXPECT_EQ(kernel->macroLog, Names{"\\$HANDLE0000001A:=42"});
    // The variable shows the new value only after its next refresh.
    EXPECT_EQ(count->getValue(), Value(255));
}

}  // namespace
}  // namespace orl
