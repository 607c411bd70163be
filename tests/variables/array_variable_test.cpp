// Array variables: the length asked of the debuggee, path texts, value texts, elements fetched
// by range (paging) and the exploded list that holds and refreshes them.
#include "orldapi/variables/array_variable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kernel_fixture.h"
#include "orldapi/core/value_text.h"
#include "orldapi/items/variable_list.h"
#include "orldapi/session/debug_api.h"
#include "system_data_records.h"
#include "value_printer.h"

namespace orl {
namespace {

using test::ScriptedKernel;
using test::sysRecord;

// Plays a debuggee to array variables and checks the macro texts, ranges and records that pass
// between them. The fixture answers the length macro and hands out element records; a variable
// made by arrayVar asks its length through the macro, fetches elements by range, and can turn a
// range into a list that is refreshed through the kernel. The text below is handle 26 as eight
// hexadecimal digits, 0000001A, so it has to agree with the 26 that arrayVar puts into its record.
constexpr const char* kHandle26 = "\\$HANDLE0000001A";

class ArrayVariableTest : public test::ScriptedKernelTest {
protected:
    void SetUp() override {
        session->handle = 3;
        // The answer text is made here, once. A test that changes arrayLength later changes the
        // elements handed out below but not this length, so it has to script its own Len answer.
        kernel->macroAnswers[std::string("Len(") + kHandle26 + ")"] =
            ScriptedKernel::typed("N", std::to_string(arrayLength));
        // The debuggee's array: elements 1..arrayLength, each a number named "[k]".
        kernel->elementsHandler = [this](const Value& sysData, const Value& start,
                                         const Value& count) {
            requested.push_back({start.asInteger(), count.asInteger()});
            Value records = Value::array();
            // Cuts the range at the array's end: start 9995 and count 10 give min(10004, 10000),
            // hence six records. With start 20000 the last position lies before the first, the
            // loop does not run and the answer is an empty array.
            const long long last = std::min(start.asInteger() + count.asInteger() - 1, arrayLength);
            for (long long k = start.asInteger(); k <= last; ++k) {
                // Three fields hold the name, text and type. Path, storage type and handle are
                // absent, so the array variable has to supply them to its elements.
                Value record = Value::newArray(3);
                record.set(SD_NAME, "[" + std::to_string(k) + "]");
                // Ten times the position, so a value cannot be mistaken for an index: element 11
                // holds 110.
                record.set(SD_VALUE_TEXT, std::to_string(k * 10));
                record.set(SD_TYPE, "N");
                records.append(record);
            }
            seenSysData = sysData;
            return records;
        };
    }

    // The letter "A" makes createVar choose the array class; with another class the cast would
    // give null. The 26 is the handle whose text the scripted Len answer is stored under.
    std::shared_ptr<DBGArrayVariable> arrayVar(long storageType = 1) {
        return std::dynamic_pointer_cast<DBGArrayVariable>(DBGVariable::createVar(
            "A", session, sysRecord("aList", "{1, 2, 3}", "A", storageType, 26)));
    }

    long long arrayLength = 10000;
    // Start and count of the element requests in the order they arrived. It grows over a whole
    // test, so a loop over cases has to clear it.
    std::vector<std::pair<long long, long long>> requested;
    Value seenSysData;
    std::shared_ptr<DebugAPI> session = std::make_shared<DebugAPI>();
};

// Without system data there is no handle to ask about, so the length stays at -1, meaning unknown,
// and no macro is sent. Setting the handle triggers the question, and the answer goes to the
// representation's len too.
TEST_F(ArrayVariableTest, LengthIsAskedWhenTheHandleArrives) {
    kernel->macroAnswers[std::string("Len(") + kHandle26 + ")"] = ScriptedKernel::typed("N", "42");
    const auto array = DBGARRAYVARIABLE().New(session, Value{});
    EXPECT_EQ(array->getLength(), -1);
    EXPECT_EQ(kernel->count("_DBGEXECUTEMACRO"), 0);
    array->setHandle(26);
    ASSERT_EQ(kernel->macroLog.size(), 1u);
    EXPECT_EQ(kernel->macroLog[0], std::string("Len(") + kHandle26 + ")");
    EXPECT_EQ(array->getLength(), 42);
    EXPECT_EQ(array->getRepresentation()->len, 42);
    EXPECT_EQ(kernel->macroLog.size(), 1u);  // known lengths are not asked again
}

TEST_F(ArrayVariableTest, LengthAnswers) {
    // The number is read from the text after the type letter, past any blanks. An error answer
    // leaves the length unknown at -1, while an answer without digits counts as 0. A huge number
    // is capped: 1e23 becomes 9200000000000000000, which still fits below the signed 64-bit limit
    // of 9223372036854775807.
    const struct {
        const char* answer;
        long length;
    } cases[] = {
        {"N: 42", 42},
        {"N:    7", 7},
        {"oError:description : Argument error", -1},
        {"C: no digits", 0},
        {"N", 0},
        {"", 0},
        {"N: 1e23", 9200000000000000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Scripted before the variable is made, and a new variable is made per case, because a
        // length once known is not asked again.
        kernel->macroAnswers[std::string("Len(") + kHandle26 + ")"] = c.answer;
        EXPECT_EQ(arrayVar()->getLength(), c.length);
    }
}

TEST_F(ArrayVariableTest, NestedArrayIsReachedThroughItsPath) {
    Value data = sysRecord("aList[2]", "{4, 5}", "A", 1, 26);
    // The path is written behind the handle text, so {2} turns the length question into
    // Len(handle[2]), which needs an answer of its own.
    data.set(SD_PATH, Value::array({2}));
    kernel->macroAnswers[std::string("Len(") + kHandle26 + "[2])"] =
        ScriptedKernel::typed("N", "2");
    const auto nested =
        std::dynamic_pointer_cast<DBGArrayVariable>(DBGVariable::createVar("A", session, data));
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->getLength(), 2);
    EXPECT_EQ(nested->getPathExpr(), "[2]");
    // Limits the handler to two records; the nested length was answered separately above.
    arrayLength = 2;
    const auto elements = nested->getElements();
    ASSERT_TRUE(elements);
    ASSERT_EQ(elements->size(), 2u);
    // The vector counts from 0, so this is the second element. Its position is appended to the
    // array's own path, {2} becoming {2, 2}, and its "[2]" is appended to the array's name.
    EXPECT_EQ(valueToText((*elements)[1]->getPath()), valueToText(Value::array({2, 2})));
    EXPECT_EQ((*elements)[1]->getName(), Value("aList[2][2]"));
    // The array's path is copied, not shared with the elements.
    EXPECT_EQ(valueToText(nested->getPath()), valueToText(Value::array({2})));

    Value deeper = sysRecord("x", "{}", "A", 1, 26);
    deeper.set(SD_PATH, Value::array({2, 5}));
    EXPECT_EQ(DBGVariable::createVar("A", session, deeper)->getPathExpr(), "[2][5]");
}

// Elements are reached through their array: a handle text the kernel put into an element
// record (another value's) is replaced by the array's, so assigning to the element changes
// the array and nothing else.
TEST_F(ArrayVariableTest, ElementsTakeTheHandleTextOfTheirArray) {
    kernel->elementsHandler = [](const Value&, const Value&, const Value&) {
        // A record of full length, since the handle fields lie beyond the three that the fixture's
        // records carry. The 99 and its text 00000063 agree with each other but not with the
        // array's 26.
        Value record = Value::newArray(SD_LENGTH);
        record.set(SD_NAME, "[1]");
        record.set(SD_VALUE_TEXT, "10");
        record.set(SD_TYPE, "N");
        record.set(SD_HANDLE, 99);
        record.set(SD_HANDLE_TEXT, "\\$HANDLE00000063");
        return Value::array({record});
    };
    const auto elements = arrayVar()->getElements();
    ASSERT_TRUE(elements);
    ASSERT_EQ(elements->size(), 1u);
    const VariablePtr element = (*elements)[0];
    EXPECT_EQ(element->getSysData().at(SD_HANDLE_TEXT), Value(kHandle26));
    // Drops what was logged while the array was made and read, so the single entry left must be
    // the assignment.
    kernel->macroLog.clear();
    Value error;
    // No answer is scripted for this assignment. The result is ignored because the text that was
    // sent is what counts here.
    element->modify("1", {}, error);
    ASSERT_EQ(kernel->macroLog.size(), 1u);
    EXPECT_EQ(kernel->macroLog[0], std::string(kHandle26) + "[1]:=1");
}

TEST_F(ArrayVariableTest, ValueTexts) {
    const std::string text40(40, 'x');
    const std::string text32(32, 'y');
    // A text of 32 characters is shown as it stands, one of 40 gives way to the length. Style 64
    // shows the long text all the same, while 128 behaves like 1.
    const struct {
        std::string valueText;
        int style;
        std::string shown;
    } cases[] = {
        {text40, 1, "Array Len=10000"}, {text40, 128, "Array Len=10000"},
        {text40, 64, text40},           {text32, 1, text32},
        {text32, 64, text32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.valueText + " style " + std::to_string(c.style));
        const auto array = arrayVar();
        array->setValueStr(c.valueText);
        array->getRepresentation()->style = c.style;
        EXPECT_EQ(array->getValueStr(), Value(c.shown));
    }
}

TEST_F(ArrayVariableTest, AValueTextShowsALengthThatWasUnknownAsSoonAsTheDebuggeeGivesIt) {
    const std::string lenText = std::string("Len(") + kHandle26 + ")";
    // An error keeps the length unknown, and an unknown length is asked again when the value text
    // is built. That is how the second reading moves from -1 to 12 without a refresh.
    kernel->macroAnswers[lenText] = ScriptedKernel::error("busy");
    const auto array = arrayVar();
    // Long enough that the length is shown in place of the text; a short text would be shown
    // itself and prove nothing.
    array->setValueStr(std::string(40, 'x'));
    EXPECT_EQ(array->getValueStr(), Value("Array Len=-1"));
    kernel->macroAnswers[lenText] = ScriptedKernel::typed("N", "12");
    EXPECT_EQ(array->getValueStr(), Value("Array Len=12"));
    EXPECT_EQ(array->getLength(), 12);
}

TEST_F(ArrayVariableTest, ExplodeReadsOnlyTheRequestedRange) {
    // Storage type 8 differs from the default 1, so the elements show that they inherit it.
    const auto array = arrayVar(8);
    const auto list = array->explode(11, 10);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->className(), "DbgExploadedVar");
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_EQ(requested[0], (std::pair<long long, long long>{11, 10}));
    EXPECT_EQ(seenSysData, array->getSysData());
    ASSERT_EQ(list->count(), 10u);
    // List positions start at 1 within the range, while paths count within the whole array: entry
    // 1 of a range starting at 11 has path {11}, name "aList[11]" and value 110.
    for (std::size_t i = 1; i <= 10; ++i) {
        const VariablePtr element = list->getVariable(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(valueToText(element->getPath()), valueToText(Value::array({10 + i})));
        EXPECT_EQ(element->getName(), Value("aList[" + std::to_string(10 + i) + "]"));
        EXPECT_EQ(element->getStorageType(), Value(8));
        EXPECT_EQ(element->getHandle(), Value(26));
        EXPECT_EQ(element->getOwner(), session);
        EXPECT_EQ(element->getOriginal(), array);
        EXPECT_EQ(element->getValue(), Value(static_cast<double>((10 + i) * 10)));
    }
}

TEST_F(ArrayVariableTest, RangesAtAndBeyondTheEnd) {
    // NIL bounds mean the whole array, fetched in one call. A start past the end is still sent and
    // the kernel answers with no records, but a start below 1 yields an empty list without a call.
    // lastPosition is not compared when no elements are expected.
    const struct {
        const char* title;
        Value first;
        Value count;
        std::size_t elements;
        std::size_t kernelCalls;
        long long lastPosition;
    } cases[] = {
        {"whole array by default", Value{}, Value{}, 10000, 1, 10000},
        {"range reaching past the end", 9995, 10, 6, 1, 10000},
        {"range starting past the end", 20000, 10, 0, 1, 0},
        {"first position below 1", 0, 10, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        requested.clear();
        const auto list = arrayVar()->explode(c.first, c.count);
        EXPECT_EQ(requested.size(), c.kernelCalls);
        ASSERT_EQ(list->count(), c.elements);
        if (c.elements > 0) {
            EXPECT_EQ(list->getVariable(c.elements)->getPath().at(1), Value(c.lastPosition));
        }
    }
}

TEST_F(ArrayVariableTest, ElementAnswersThatAreNotRecords) {
    const struct {
        const char* title;
        Value answer;
        std::size_t elements;
    } cases[] = {
        {"not an array", Value("garbage"), 0},
        {"NIL", Value{}, 0},
        {"garbled records are skipped",
         Value::array({Value(5), Value::array({"[2]", "20", "N"}), Value("x")}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The lambda refers to the case of this round, so it must be used before the round ends.
        // It stands in for the fixture's handler.
        kernel->elementsHandler = [&](const Value&, const Value&, const Value&) {
            return c.answer;
        };
        const auto elements = arrayVar()->getElements();
        // Even a NIL or garbage answer yields an empty collection and not a null pointer, so
        // callers can iterate without a check.
        ASSERT_TRUE(elements);
        ASSERT_EQ(elements->size(), c.elements);
        if (c.elements == 1) {
            // A skipped record keeps the positions of the ones after it.
            EXPECT_EQ((*elements)[0]->getPath().at(1), Value(2));
        }
    }
}

TEST_F(ArrayVariableTest, RefreshAsksTheLengthAgainOnlyWhenItTookNewData) {
    const auto array = arrayVar();
    // Forgets the calls made while the array was built, so the counts below belong to refresh
    // alone.
    kernel->calls.clear();
    // Neither the held data nor the new record carry change flags, so nothing is taken over and
    // the known length stands.
    EXPECT_FALSE(array->refresh(sysRecord("aList", "{1, 2, 3}", "A", 1, 26)));
    EXPECT_EQ(kernel->count("_DBGEXECUTEMACRO"), 0);

    kernel->macroAnswers[std::string("Len(") + kHandle26 + ")"] = ScriptedKernel::typed("N", "4");
    Value changed = sysRecord("aList", "{1, 2, 3, 4}", "A", 1, 26);
    // The flag is what makes refresh take the record; the different value text alone would not be
    // noticed. The length is then asked once more and replaces the old one in both places.
    changed.set(SD_CHANGED, CHG_VALUE);
    EXPECT_TRUE(array->refresh(changed));
    EXPECT_EQ(kernel->count("_DBGEXECUTEMACRO"), 1);
    EXPECT_EQ(array->getLength(), 4);
    EXPECT_EQ(array->getRepresentation()->len, 4);
}

TEST_F(ArrayVariableTest, ExplodedListRefreshesItsElements) {
    const auto list = arrayVar(2)->explode(1, 3);
    // The handler changes the records in place, as the kernel does: the second gets a flag and a
    // new text. The list reports it as the pair {2, 1}, led by the element's position, and counts
    // one change.
    kernel->refreshHandler = [](Value& records, const Value&) {
        records.at(2).set(SD_CHANGED, CHG_VALUE);
        records.at(2).set(SD_VALUE_TEXT, "99");
        return Value(0);
    };
    Value changes;
    EXPECT_EQ(list->refresh(changes), 1);
    EXPECT_EQ(kernel->lastRefreshType, Value(2));  // the original's storage type
    EXPECT_EQ(valueToText(changes), valueToText(Value::array({Value::array({2, 1})})));
    EXPECT_EQ(list->getVariable(2)->getValue(), Value(99));
}

TEST_F(ArrayVariableTest, ExplodedListOfAnInvalidOriginalEmptiesItselfOnce) {
    const auto array = arrayVar();
    // Has to come before explode, because the list keeps its own copy of the array and would not
    // notice a later destroy.
    array->destroy();
    const auto list = array->explode(1, 3);
    ASSERT_EQ(list->count(), 3u);
    // Holding the element keeps it alive after the list drops it, so its validity can still be
    // read.
    const VariablePtr element = list->getVariable(1);
    kernel->calls.clear();
    Value changes;
    // The first refresh answers 2, marks the elements invalid and empties the list. Later ones
    // find nothing left and answer 0, and the kernel is not asked in any of them.
    EXPECT_EQ(list->refresh(changes), 2);
    EXPECT_EQ(list->count(), 0u);
    EXPECT_FALSE(element->getValid());
    EXPECT_EQ(list->refresh(changes), 0);
    EXPECT_EQ(list->refresh(changes), 0);
    EXPECT_EQ(kernel->count("_DBGREFRESHVARLIST"), 0);
}

TEST_F(ArrayVariableTest, ExplodedListKeepsACopyOfTheOriginal) {
    const auto array = arrayVar();
    const auto list = array->explode(1, 2);
    // Marking the variable itself invalid later does not reach the list's copy.
    array->setValid(false);
    // The list's copy is still valid, so the elements stay and the kernel is asked once; an
    // invalid original would have emptied the list with no call.
    EXPECT_EQ(list->refresh(), 0);
    EXPECT_EQ(list->count(), 2u);
    EXPECT_EQ(kernel->count("_DBGREFRESHVARLIST"), 1);
}

}  // namespace
}  // namespace orl
