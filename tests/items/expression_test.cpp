// Watch expressions and watch lists on the scripted kernel: evaluation, set templates, the
// read-only refusal, refresh with its change records, type changes, detaching and text forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "orldapi/core/date.h"
#include "orldapi/core/error.h"
#include "orldapi/items/environment_views.h"
#include "orldapi/items/expression_list.h"
#include "orldapi/variables/records.h"

namespace orl::test {
namespace {

using Args = std::vector<Value>;

// Tests watch expressions from their set templates up to whole lists that are refreshed, printed,
// detached and cloned. WatchTest keeps a table of scripted answers by expression text; a test
// changes an answer, refreshes the list, and compares the status, the change records and the
// watch's value. The kernel's macro log serves as the second witness: it shows what text was sent,
// how often, and that refused changes sent nothing. The template tests at the start need no kernel
// and work on single watches.
std::shared_ptr<DbgExpression> expressionAt(const std::shared_ptr<DBGVariableList>& list,
                                            std::size_t position) {
    return std::dynamic_pointer_cast<DbgExpression>(list->collection()->get(position));
}

// Builds the expected change array from pairs: {{2, 1}} becomes an array holding the one record
// {2, 1}, and an empty list becomes an empty array, not NIL.
Value changeRecords(std::initializer_list<std::pair<int, int>> records) {
    Value result = Value::array();
    for (const auto& [position, kind] : records) result.append(Value::array({position, kind}));
    return result;
}

// Compares change arrays element by element ({position, kind} records).
void expectChanges(const Value& actual, const Value& expected) {
    ASSERT_TRUE(actual.isArray());
    // The lengths must agree before the loop, which reads both arrays at the same positions. A
    // failed assertion leaves this helper alone; the calling test goes on.
    ASSERT_EQ(actual.len(), expected.len());
    for (std::size_t i = 1; i <= expected.len(); ++i) {
        SCOPED_TRACE("change record " + std::to_string(i));
        EXPECT_EQ(actual.at(i).at(1), expected.at(i).at(1));
        EXPECT_EQ(actual.at(i).at(2), expected.at(i).at(2));
    }
}

// Falls back to a marker text when the value holds no error object, so a comparison fails with a
// message instead of using a null pointer.
std::string errorDescription(const Value& error) {
    const auto object = error.as<Error>();
    return object ? object->description : "<no error object>";
}

// Adds short ways to script and count evaluations. Answers are keyed by the exact expression text,
// so a set expression such as Set(11, .T.) needs an answer of its own beside Set(11).
class WatchTest : public ScriptedKernelTest {
protected:
    // A second call for the same expression replaces the earlier answer, which is how the tests
    // let a watched value change.
    void answer(const std::string& expression, const std::string& letter,
                const std::string& valueText) {
        kernel->macroAnswers[expression] = ScriptedKernel::typed(letter, valueText);
    }
    void fail(const std::string& expression) {
        kernel->macroAnswers[expression] = ScriptedKernel::error("Variable does not exist");
    }
    // Counts exact matches over the whole log, so tests compare the count before and after a step
    // unless the log is known to be new.
    long evaluations(const std::string& expression) const {
        return std::count(kernel->macroLog.begin(), kernel->macroLog.end(), expression);
    }

    std::shared_ptr<DbgExpressionList> list = DBGEXPRESSIONLIST().New();
};

TEST(SetTemplate, PlaceholdersAreFilledWithTheirArguments) {
    struct Case {
        const char* name;
        Value setTemplate;
        Args arguments;
        Value expected;
    };
    // The template is filled in one pass, so a placeholder that arrives inside an argument stays
    // as text. The number is read with all its digits: placeholder 10 with one argument remains,
    // and is not taken for placeholder 1 followed by a 0. An empty template counts as none and
    // gives NIL.
    const Case cases[] = {
        {"one argument", "Set(11, \\$%1)", {"42"}, "Set(11, 42)"},
        {"placeholder twice", "f(\\$%1, \\$%1)", {"x"}, "f(x, x)"},
        {"placeholder without argument stays", "f(\\$%1, \\$%2)", {"x"}, "f(x, \\$%2)"},
        {"no arguments", "f(\\$%1)", {}, "f(\\$%1)"},
        {"two arguments", "f(\\$%2, \\$%1)", {"a", "b"}, "f(b, a)"},
        {"argument text is not searched again", "f(\\$%1, \\$%2)", {"\\$%2", "y"}, "f(\\$%2, y)"},
        {"placeholder 10 is not placeholder 1", "f(\\$%10, \\$%1)", {"a"}, "f(\\$%10, a)"},
        {"placeholder 10 with ten arguments",
         "f(\\$%10)",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"},
         "f(ten)"},
        {"marker without number", "f(\\$%)", {"a"}, "f(\\$%)"},
        {"non-text argument in its text form", "f(\\$%1)", {42}, "f(42)"},
        {"empty template", "", {"a"}, Value{}},
        {"no template", Value{}, {"a"}, Value{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expression = DBGEXPRESSION().New();
        expression->setSetExpr(c.setTemplate);
        EXPECT_EQ(expression->getSetExpr(c.arguments), c.expected);
    }
}

// A value that is no source text reaches the debuggee as the literal that rebuilds it, in a
// set template and in an argument list alike: its display text would make a date a number
// and let an element text close its quotes and run code of its own.
TEST(SourceTexts, ValuesThatAreNoTextGoAsTheirLiteral) {
    const Value christmas(Date::fromYmd(2024, 12, 24).value());
    // The array cases show that the rule also holds for elements: the text with quotes is written
    // between square brackets, so its quotes end nothing, and the date keeps its SToD call.
    const struct {
        const char* name;
        Value value;
        std::string literal;
    } cases[] = {
        {"date", christmas, "SToD(\"20241224\")"},
        {"element text holding quotes", Value::array({"a\"+Quit()+\"b"}), "{[a\"+Quit()+\"b]}"},
        {"date in an array", Value::array({christmas, 1}), "{SToD(\"20241224\"),1}"},
        {"large number", 1e20, "100000000000000000000"},
        {"logical", true, ".T."},
        {"NIL", Value(), "NIL"},
    };
    const auto watch = DBGEXPRESSION().New();
    watch->setSetExpr("Set(4, \\$%1)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(watch->getSetExpr({c.value}), Value("Set(4, " + c.literal + ")"));
        // The leading x is text and goes bare, while the second element takes the same literal as
        // in the template.
        EXPECT_EQ(ARRAYPARAM2STR(Value::array({"x", c.value})), "x," + c.literal);
    }
    // A value without a literal fills no template and goes as NIL in an argument list.
    const Value object(std::make_shared<Error>("e"));
    EXPECT_TRUE(watch->getSetExpr({object}).isNil());
    EXPECT_EQ(ARRAYPARAM2STR(Value::array({"x", object})), "x,NIL");
}

TEST_F(WatchTest, AddEvaluatesOnceAndMakesAReadOnlyWatch) {
    answer("nCount", "N", "42");
    // The result is the new watch's position.
    EXPECT_EQ(list->add("count", "nCount"), 1);
    ASSERT_EQ(list->count(), 1u);
    const auto watch = expressionAt(list, 1);
    ASSERT_TRUE(watch);
    // Checked before the getters below, so the single evaluation is the one made by add.
    EXPECT_EQ(evaluations("nCount"), 1);
    EXPECT_EQ(watch->getName(), Value("count"));
    EXPECT_EQ(watch->getGetExpr(), Value("nCount"));
    EXPECT_EQ(watch->getDataType(), Value("N"));
    EXPECT_EQ(watch->getValue(), Value(42));
    EXPECT_EQ(watch->getStorageType(), Value(STORAGE_RESULT));
    EXPECT_EQ(watch->getChanged(), Value(0));  // cleared although it was just evaluated
    EXPECT_TRUE(watch->getValid());
    EXPECT_TRUE(watch->getSetExpr({"1"}).isNil());
}

TEST_F(WatchTest, ModifyWithoutTemplateIsRefusedAsReadonly) {
    answer("nCount", "N", "42");
    list->add("count", "nCount");
    // The log already holds the evaluation from add, so its size is compared and not tested for
    // being empty.
    const auto logged = kernel->macroLog.size();
    Value error;
    EXPECT_FALSE(expressionAt(list, 1)->modify("7", {}, error));
    const auto object = error.as<Error>();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->description, "Expression is readonly");
    EXPECT_EQ(object->genCode, 77);
    EXPECT_EQ(kernel->macroLog.size(), logged);  // nothing sent
}

TEST_F(WatchTest, ModifySendsTheFilledTemplateAndKeepsTheShownValue) {
    answer("Set(11)", "L", ".F.");
    answer("Set(11, .T.)", "L", ".F.");
    const auto watch = DBGEXPRESSION().New();
    watch->setGetExpr("Set(11)");
    watch->setSetExpr("Set(11, \\$%1)");
    // A watch built by hand has no value until create evaluates its get expression, so both
    // expressions are set first.
    watch->create();
    Value error;
    EXPECT_TRUE(watch->modify(".T.", {}, error));
    EXPECT_EQ(kernel->macroLog.back(), "Set(11, .T.)");
    // The assignment succeeded, yet the watch still shows .F.: modify does not put the new value
    // into the watch itself.
    EXPECT_EQ(watch->getValue(), Value(false));

    // A failed assignment passes the debuggee's error back.
    EXPECT_FALSE(watch->modify("'x'", {}, error));
    EXPECT_EQ(kernel->macroLog.back(), "Set(11, 'x')");
    EXPECT_EQ(errorDescription(error), "variable does not exist: SET(11, 'X')");

    // A value that is no text goes as its literal; one without a literal is refused unsent.
    watch->modify(Value(Date::fromYmd(2024, 12, 24).value()), {}, error);
    EXPECT_EQ(kernel->macroLog.back(), "Set(11, SToD(\"20241224\"))");
    const auto sent = kernel->macroLog.size();
    EXPECT_FALSE(watch->modify(Value::codeBlock("{|| Quit()}"), {}, error));
    EXPECT_EQ(errorDescription(error), "The new value cannot be written as source text");
    EXPECT_EQ(kernel->macroLog.size(), sent);
}

TEST_F(WatchTest, LoadValueAndConvertLeaveTheWatchAsItIs) {
    answer("a", "N", "1");
    list->add("a", "a");
    const auto watch = expressionAt(list, 1);
    // The answer changes after add has stored the first one, so a fresh load and the stored state
    // can be told apart.
    answer("a", "C", "abc");
    // The record holds the new type and text, but the watch keeps N and 1 until it is refreshed.
    const Value record = watch->loadValue();
    EXPECT_EQ(record.at(SD_TYPE), Value("C"));
    EXPECT_EQ(record.at(SD_VALUE_TEXT), Value("abc"));
    EXPECT_EQ(watch->getDataType(), Value("N"));
    EXPECT_EQ(watch->getValue(), Value(1));

    // The new object takes over the stored value 1, although the kernel would now answer abc.
    const auto converted = watch->convert();
    ASSERT_TRUE(converted);
    EXPECT_NE(converted, watch);
    EXPECT_EQ(converted->getName(), Value("a"));
    EXPECT_EQ(converted->getValue(), Value(1));
    EXPECT_NE(converted->getSysData(), watch->getSysData());  // its own copy
}

TEST_F(WatchTest, RefreshReportsChangesAndInaccessibleWatches) {
    answer("a", "N", "1");
    answer("b", "C", "x");
    list->add("a", "a");
    list->add("b", "b");

    struct Step {
        const char* name;
        std::function<void()> prepare;
        int status;
        Value changes;
    };
    // The steps build on each other and must stay in this order. After b becomes y, the next
    // refresh reports row 2 once more although nothing new happened, because the display mark goes
    // away; only the refresh after that is quiet. Becoming inaccessible and becoming evaluable
    // again each count as a change of row 1.
    const Step steps[] = {
        {"unchanged", [] {}, 0, changeRecords({})},
        {"second changed", [&] { answer("b", "C", "y"); }, 1, changeRecords({{2, 1}})},
        {"change shown once is cleared", [] {}, 1, changeRecords({{2, 1}})},
        {"steady again", [] {}, 0, changeRecords({})},
        {"first inaccessible", [&] { fail("a"); }, 1, changeRecords({{1, 1}})},
        {"evaluable again", [&] { answer("a", "N", "2"); }, 1, changeRecords({{1, 1}})},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.prepare();
        // Declared inside the loop because refresh appends: with one shared array, the records of
        // earlier steps would still be in it.
        Value changes;  // NIL: the caller receives an array
        EXPECT_EQ(list->refresh(changes), step.status);
        expectChanges(changes, step.changes);
    }
    EXPECT_EQ(expressionAt(list, 1)->getValue(), Value(2));
}

TEST_F(WatchTest, AnInaccessibleWatchIsValidAndShowsSo) {
    answer("a", "N", "1");
    list->add("a", "a");
    fail("a");
    Value changes = Value::array();
    EXPECT_EQ(list->refresh(changes), 1);
    expectChanges(changes, changeRecords({{1, 1}}));
    const auto watch = expressionAt(list, 1);
    // A failed evaluation does not make the watch invalid; it stays in the list with a replacement
    // text as its value.
    EXPECT_TRUE(watch->getValid());
    EXPECT_EQ(watch->getSysData().at(SD_VALUE_TEXT), Value(INACCESSIBLE_VALUE));
    EXPECT_EQ(watch->getValueStr(), Value(INACCESSIBLE_VALUE));
    EXPECT_EQ(kernel->count("_DBGREFRESHVARLIST"), 0);  // watches never ask for records
}

TEST_F(WatchTest, ACallersEarlierChangeRecordsStayAsTheyWere) {
    answer("a", "N", "1");
    list->add("a", "a");
    fail("a");
    Value changes = changeRecords({{1, 4}});  // left there by another list
    EXPECT_EQ(list->refresh(changes), 1);
    // The new record follows the old one even though both name position 1; they are neither merged
    // nor replaced.
    expectChanges(changes, changeRecords({{1, 4}, {1, 1}}));
}

TEST_F(WatchTest, ATypeChangeKeepsTheWatch) {
    answer("x", "N", "1");
    list->add("x", "x");
    const auto watch = expressionAt(list, 1);
    answer("x", "C", "abc");
    Value changes;
    EXPECT_EQ(list->refresh(changes), 1);
    // The change from N to C is reported with kind 1, like a change of value.
    expectChanges(changes, changeRecords({{1, 1}}));
    // Comparing the pointers shows that the watch was updated in place, so a caller's reference to
    // it, along with its expressions, survives a change of type.
    EXPECT_EQ(expressionAt(list, 1), watch);  // the same watch object
    EXPECT_EQ(watch->getDataType(), Value("C"));
    EXPECT_EQ(watch->getValue(), Value("abc"));
    EXPECT_EQ(watch->getGetExpr(), Value("x"));

    // It is evaluated again on the next refresh.
    const long before = evaluations("x");
    answer("x", "C", "abd");
    // Back to NIL, so that the record from the first refresh is not carried into this one.
    changes = Value{};
    EXPECT_EQ(list->refresh(changes), 1);
    // One more evaluation shows that the watch still takes part in refreshes after its type
    // changed.
    EXPECT_EQ(evaluations("x"), before + 1);
    EXPECT_EQ(watch->getValue(), Value("abd"));
}

TEST_F(WatchTest, AWatchWithoutGetExpressionAsksNothingAndReadsInaccessible) {
    list->add("nothing", Value{});
    EXPECT_TRUE(kernel->macroLog.empty());
    // With nothing to evaluate, the watch is added but not valid, in contrast to one whose
    // evaluation failed during a refresh.
    EXPECT_FALSE(expressionAt(list, 1)->getValid());
    Value changes;
    list->refresh(changes);
    // The refresh passes over the watch without asking the kernel, and the value text then reads
    // as inaccessible.
    EXPECT_TRUE(kernel->macroLog.empty());
    EXPECT_EQ(expressionAt(list, 1)->getValueStr(), Value(INACCESSIBLE_VALUE));
}

TEST_F(WatchTest, ToStringRendersEveryWatch) {
    // An empty list still has its heading and its sum.
    EXPECT_EQ(list->toString(), "Expression Dtype Value;Sum:0");
    answer("a", "N", "42");
    fail("b");
    list->add("a", "a");
    // This watch fails on its very first evaluation, so it has no type or value and its row shows
    // a fixed text in their place. It still counts in the sum.
    list->add("b", "b");
    EXPECT_EQ(list->toString(),
              "Expression Dtype Value;a  N  42  ;b  <expression result undefined>;Sum:2");
    answer("a", "N", "43");
    Value changes;
    list->refresh(changes);
    // Finding the text at position 0 makes this a test of the beginning alone. The exclamation
    // marks flag the row whose value the refresh changed; the row of b is left out of the
    // comparison.
    EXPECT_EQ(list->toString().rfind("Expression Dtype Value;a  N  43   !!!;", 0), 0u);
}

TEST_F(WatchTest, DetachingCarriesTheWatchOver) {
    answer("Set(11)", "L", ".F.");
    const auto settings = DBGSETLIST().New();
    settings->add(11, 11);
    const auto detached = settings->detachVarToList(1);
    ASSERT_TRUE(detached);
    // The detached list is of the same class as its source, here a settings list and not a plain
    // watch list.
    EXPECT_TRUE(std::dynamic_pointer_cast<DbgSetList>(detached));
    ASSERT_EQ(detached->count(), 1u);
    const auto watch = expressionAt(detached, 1);
    ASSERT_TRUE(watch);
    // The watch is a new object, and the source list keeps its own, as the count below confirms.
    EXPECT_NE(watch, expressionAt(settings, 1));
    EXPECT_EQ(watch->getName(), Value("DELETED"));
    EXPECT_EQ(watch->getGetExpr(), Value("Set(11)"));
    EXPECT_EQ(watch->getSetExpr({".T."}), Value("Set(11, .T.)"));
    EXPECT_EQ(settings->count(), 1u);

    // The detached watch is evaluated by its own list's refresh.
    const long before = evaluations("Set(11)");
    answer("Set(11)", "L", ".T.");
    Value changes;
    EXPECT_EQ(detached->refresh(changes), 1);
    // One evaluation and not two: the source list's watch on the same expression is not evaluated
    // along with it.
    EXPECT_EQ(evaluations("Set(11)"), before + 1);
    EXPECT_EQ(watch->getValue(), Value(true));

    // The list is still empty at this point, so position 1 does not exist and no list is returned.
    const auto plain = list->detachVarToList(1);  // nothing there
    EXPECT_FALSE(plain);
    answer("a", "N", "1");
    list->add("a", "a");
    const auto copy = list->detachVarToList(1);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->className(), "DbgExpressionList");
    // A watch without a set template stays read-only after it is detached.
    EXPECT_TRUE(expressionAt(copy, 1)->getSetExpr({"1"}).isNil());
}

TEST_F(WatchTest, ACloneIsAnIndependentWatch) {
    answer("a", "N", "1");
    const auto watch = DBGEXPRESSION().New();
    watch->setGetExpr("a");
    watch->setSetExpr("a := \\$%1");
    watch->create();
    // The clone keeps both expressions and the evaluated value, so it needs no create of its own.
    const auto clone = CLONE(Value(watch)).as<DbgExpression>();
    ASSERT_TRUE(clone);
    EXPECT_NE(clone, watch);
    EXPECT_EQ(clone->getGetExpr(), Value("a"));
    EXPECT_EQ(clone->getSetExpr({"2"}), Value("a := 2"));
    EXPECT_EQ(clone->getValue(), Value(1));
    // Writing into the clone's record must not show in the original, which proves that the two do
    // not share one array.
    clone->getSysData().set(SD_VALUE_TEXT, "changed");
    EXPECT_EQ(watch->getSysData().at(SD_VALUE_TEXT), Value("1"));
}

}  // namespace
}  // namespace orl::test
