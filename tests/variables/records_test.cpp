// Kernel records and value transfer: handle texts, the record readers, the evaluation wrapper
// and its change flags, the argument list and the array text reader.
#include "orldapi/variables/records.h"

#include <gtest/gtest.h>

#include "kernel_fixture.h"
#include "orldapi/core/error.h"
#include "orldapi/core/value_text.h"
#include "orldapi/variables/array_variable.h"
#include "orldapi/variables/object_variable.h"

namespace orl {
namespace {

using test::ScriptedKernel;
using test::ScriptedKernelTest;

// Checks how the kernel's texts become variables and how an evaluation result is stored in a
// system data record. A record text runs from the handle marker through the name and type letter
// to the value, and the letter picks the class of the variable that is made. Evaluation writes
// type, value, validity and change flags into the caller's record, and the next evaluation
// compares against what is there, so the same record must be passed again to detect changes.
// Garbled input is answered with false, nil, zero or an empty result.
TEST(HandleText, WritesAndReadsEightHexDigits) {
    EXPECT_EQ(HANDLETOSTR(26), "\\$HANDLE0000001A");
    EXPECT_EQ(HANDLETOSTR(0), "\\$HANDLE00000000");
    EXPECT_EQ(_DBGSTRHANDLETONUM("\\$HANDLE0000001A"), Value(26));
    // Small hex letters are read as well. The largest handle, 4294967295, does not fit a signed
    // 32-bit number, hence the floating-point literal.
    EXPECT_EQ(_DBGSTRHANDLETONUM("\\$HANDLEffffffff"), Value(4294967295.0));
}

TEST(HandleText, GarbledTextsNameNoHandle) {
    // A wrong digit, no digits, text after the digits, ten digits instead of eight, and values
    // that are not texts. The whole text must match, so a handle followed by an index is refused
    // too.
    const Value garbled[] = {"\\$HANDLE0000001G",    "\\$HANDLE",          "", Value{}, 26,
                             "\\$HANDLE0000001A[2]", "\\$HANDLE1234567890"};
    for (const Value& text : garbled) {
        SCOPED_TRACE(valueToText(text));
        // Zero means no handle, so a caller cannot tell a garbled text from the text of handle 0.
        EXPECT_EQ(_DBGSTRHANDLETONUM(text), Value(0));
    }
}

TEST(RecordReader, ReadsARecordIntoAVariableOfItsType) {
    VariablePtr var;
    // Runs of blanks separate the parts and the blank at the end is dropped: the name is nCount,
    // the letter N and the value text 42.
    ASSERT_TRUE(STRINGTODBGVARIABLE("\\$HANDLE0000001A  tok  nCount  N: 42 ", var));
    EXPECT_EQ(var->className(), "DbgNumericVariable");
    EXPECT_EQ(var->getHandle(), Value(26));
    EXPECT_EQ(var->getSysData().at(SD_HANDLE_TEXT), Value("\\$HANDLE0000001A"));
    EXPECT_EQ(var->getName(), Value("nCount"));
    EXPECT_EQ(var->getDataType(), Value("N"));
    // The value text reaches the system data, so the value shows in every style.
    EXPECT_EQ(var->getValue(), Value(42));
    EXPECT_EQ(var->getValueStr(), Value("42"));
    // Style index 3 shows the number in hex: 42 is 2A, filled up to eight digits.
    var->setVarStyleIndex(3);
    EXPECT_EQ(var->getValueStr(), Value("0x0000002A"));
}

TEST(RecordReader, LettersWithoutATypedClassGiveAPlainVariable) {
    VariablePtr var;
    ASSERT_TRUE(STRINGTODBGVARIABLE("\\$HANDLE00000002 t bBlock B: {|| 1}", var));
    EXPECT_EQ(var->className(), "DBGVariable");
    EXPECT_EQ(var->getValueStr(), Value("{|| 1}"));
    // The variable from the block record is passed in again, and a successful reading replaces it.
    ASSERT_TRUE(STRINGTODBGVARIABLE("\\$HANDLE00000002 t cMemo M: long text", var));
    EXPECT_EQ(var->getValue(), Value("long text"));
}

class RecordReaderTest : public ScriptedKernelTest {};

TEST_F(RecordReaderTest, ObjectAndArrayRecordsMakeTheirClasses) {
    // Must be scripted before the array record is read. The log compared below holds this one
    // macro, so reading the object record asked the debuggee nothing.
    kernel->macroAnswers["Len(\\$HANDLE0000001A)"] = ScriptedKernel::typed("N", "3");
    VariablePtr object;
    ASSERT_TRUE(STRINGTODBGVARIABLE("\\$HANDLE0000001A x oCust O: Customer", object));
    EXPECT_NE(std::dynamic_pointer_cast<DBGObjVariable>(object), nullptr);
    EXPECT_EQ(object->getHandle(), Value(26));
    EXPECT_EQ(object->getSysData().at(SD_VALUE_TEXT), Value("Customer"));
    VariablePtr array;
    ASSERT_TRUE(STRINGTODBGVARIABLE("\\$HANDLE0000001A x aList A: {...}", array));
    EXPECT_NE(std::dynamic_pointer_cast<DBGArrayVariable>(array), nullptr);
    EXPECT_EQ(array->getDataType(), Value("A"));
    // The array's length is asked of the debuggee.
    EXPECT_EQ(kernel->macroLog, std::vector<std::string>{"Len(\\$HANDLE0000001A)"});
    EXPECT_EQ(std::dynamic_pointer_cast<DBGArrayVariable>(array)->getLength(), 3);
    EXPECT_EQ(object->getValueStr(), Value("Object of Class Customer"));
}

TEST(RecordReader, UnreadableRecordsLeaveTheVariableAlone) {
    // Either the handle marker is missing, the input is not a text, or nothing but blanks follows
    // the handle. None of these leaves a type letter to choose a class by.
    const Value unreadable[] = {"nCount N: 42",        "", Value{}, 7, "\\$HANDLE0000001A",
                                "\\$HANDLE0000001A   "};
    for (const Value& text : unreadable) {
        SCOPED_TRACE(valueToText(text));
        VariablePtr var = DBGVARIABLE().New();
        // Remembers which variable was passed in, so the check below shows that a failed reading
        // did not swap it for another.
        const VariablePtr before = var;
        EXPECT_FALSE(STRINGTODBGVARIABLE(text, var));
        EXPECT_EQ(var, before);
    }
}

TEST(RecordReader, ShortAndOddRecordsAreReadWithinBounds) {
    VariablePtr var;
    // A single word after the handle is taken as the type letter, not as the name, and the value
    // text is then empty.
    ASSERT_TRUE(STRINGTODBGVARIABLE("\\$HANDLE0000001A N", var));
    EXPECT_EQ(var->getDataType(), Value("N"));
    EXPECT_EQ(var->getSysData().at(SD_VALUE_TEXT), Value(""));
    // Bad digits after the marker do not make the record unreadable: the handle becomes 0 and the
    // rest is read as usual.
    ASSERT_TRUE(STRINGTODBGVARIABLE("\\$HANDLEzzzzzzzz t name C: x", var));
    EXPECT_EQ(var->getHandle(), Value(0));
    EXPECT_EQ(var->getValue(), Value("x"));
}

TEST(RecordArray, SkipsUnreadableRecordsAndStopsAtTheCount) {
    const Value records =
        Value::array({"\\$HANDLE00000001 t a N: 1", "no marker", "\\$HANDLE00000003 t c C: x",
                      "\\$HANDLE00000004 t d L: .T."});
    struct Case {
        Value count;
        std::vector<std::string> names;
    };
    // The count limits how many records are looked at, not how many variables come back: with 2,
    // the records a and "no marker" are visited and just a is returned. A count of 99 stops at the
    // end of the array, and zero, a negative count or nil read nothing.
    const Case cases[] = {
        {4, {"a", "c", "d"}}, {2, {"a"}}, {99, {"a", "c", "d"}}, {0, {}}, {-3, {}}, {Value{}, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(valueToText(c.count));
        const auto vars = STRINGARRAYTODBGVARARRAY(records, c.count, 5);
        ASSERT_EQ(vars.size(), c.names.size());
        for (std::size_t i = 0; i < vars.size(); ++i) {
            EXPECT_EQ(vars[i]->getName(), Value(c.names[i]));
            EXPECT_EQ(vars[i]->getAppHandle(), Value(5));
            // The variables have no session, so the application handle given as third argument is
            // the one they are asked with later.
            EXPECT_FALSE(vars[i]->getOwner());
        }
    }
    EXPECT_TRUE(STRINGARRAYTODBGVARARRAY(Value{}, 3, 5).empty());
}

// Variables read from a record array have no owner: the parts they make (elements, their
// elements in turn) carry the application handle they were read with, so nested arrays open.
TEST(RecordArray, PartsOfVariablesWithoutOwnerCarryTheirApplicationHandle) {
    using ::testing::_;
    using ::testing::Return;
    auto kernel = std::make_shared<::testing::NiceMock<test::MockKernel>>();
    test::KernelGuard guard(kernel);
    // Answers the length question of both the outer and the inner array with 1.
    ON_CALL(*kernel, _DBGEXECUTEMACRO(_)).WillByDefault(Return(Value("N: 1")));
    // A full-size record for an element that is itself an array, so that opening the outer array
    // gives something that can be opened again.
    Value inner = Value::newArray(SD_LENGTH);
    inner.set(SD_NAME, "[1]");
    inner.set(SD_VALUE_TEXT, "{...}");
    inner.set(SD_TYPE, "A");
    Value leaf = Value::newArray(SD_LENGTH);
    leaf.set(SD_NAME, "[1]");
    leaf.set(SD_VALUE_TEXT, "7");
    leaf.set(SD_TYPE, "N");
    // Both levels are asked with the handle 5 the outer variable was read with.
    EXPECT_CALL(*kernel, _DBGGETELEMENTS(Value(5), _, _, _))
        .WillOnce(Return(Value::array({inner})))
        .WillOnce(Return(Value::array({leaf})));
    const auto vars =
        STRINGARRAYTODBGVARARRAY(Value::array({"\\$HANDLE00000001 L1 aGrid A: {...}"}), 1, 5);
    ASSERT_EQ(vars.size(), 1u);
    const auto outer = std::dynamic_pointer_cast<DBGArrayVariable>(vars[0]);
    ASSERT_NE(outer, nullptr);
    const auto elements = outer->getElements();
    ASSERT_TRUE(elements && elements->size() == 1u);
    // The outer variable has no owner to take the handle from, so it must pass on its own. With
    // another handle the second kernel call would not match the expectation.
    EXPECT_EQ(elements->front()->getAppHandle(), Value(5));
    const auto nested = std::dynamic_pointer_cast<DBGArrayVariable>(elements->front());
    ASSERT_NE(nested, nullptr);
    const auto leaves = nested->getElements();
    ASSERT_TRUE(leaves && leaves->size() == 1u);
    EXPECT_EQ(leaves->front()->getValueStr(), Value("7"));
}

TEST(ArgumentList, JoinsSourceTexts) {
    // The texts are joined without quotes, so cName goes out as an expression and not as a string.
    EXPECT_EQ(ARRAYPARAM2STR(Value::array({"1", "cName"})), "1,cName");
    EXPECT_EQ(ARRAYPARAM2STR(Value::array()), "");
    EXPECT_EQ(ARRAYPARAM2STR(Value{}), "");
    // Anything but an array gives an empty list, which is why callMethodPrivate with a plain text
    // sends empty parentheses.
    EXPECT_EQ(ARRAYPARAM2STR("x"), "");
}

class EvaluationTest : public ScriptedKernelTest {};

TEST_F(EvaluationTest, FillsAFreshRecord) {
    kernel->macroAnswers["1+1"] = ScriptedKernel::typed("N", "2");
    // Starts as nil; the evaluation itself puts a record of full length here.
    Value data;
    Value error;
    EXPECT_TRUE(_DBGEXECUTEMACROSTR("1+1", data, error));
    ASSERT_EQ(data.len(), SD_LENGTH);
    EXPECT_EQ(data.at(SD_TYPE), Value("N"));
    EXPECT_EQ(data.at(SD_VALUE_TEXT), Value("2"));
    EXPECT_EQ(data.at(SD_VALID), Value(true));
    // The flags add up: 1 for a changed value, 2 for a changed type and 4 for a changed validity.
    // A new record changes in all three, so 1 + 2 + 4 = 7.
    EXPECT_EQ(data.at(SD_CHANGED), Value(7));
    EXPECT_TRUE(error.isNil());
}

TEST_F(EvaluationTest, FailureMarksTheRecordInvalidAndKeepsTheValue) {
    kernel->macroAnswers["x"] = ScriptedKernel::error("Variable does not exist: X");
    Value data = Value::newArray(SD_LENGTH);
    data.set(SD_VALUE_TEXT, "old");
    data.set(SD_TYPE, "C");
    data.set(SD_VALID, true);
    Value error;
    EXPECT_FALSE(_DBGEXECUTEMACROSTR("x", data, error));
    EXPECT_EQ(data.at(SD_VALID), Value(false));
    // The validity went from true to false, which gives 4. Value and type are untouched and add
    // nothing.
    EXPECT_EQ(data.at(SD_CHANGED), Value(4));
    EXPECT_EQ(data.at(SD_VALUE_TEXT), Value("old"));
    ASSERT_NE(error.as<Error>(), nullptr);
    EXPECT_EQ(error.as<Error>()->description, "Variable does not exist: X");
    Value fresh;
    EXPECT_FALSE(_DBGEXECUTEMACROSTR("x", fresh));
    EXPECT_EQ(fresh.at(SD_VALID), Value(false));
    // A nil record is filled in on failure too, and its validity counts as changed although it was
    // never true.
    EXPECT_EQ(fresh.at(SD_CHANGED), Value(4));
}

TEST_F(EvaluationTest, ChangeFlagsTable) {
    struct Case {
        const char* name;
        Value type;
        Value text;
        bool valid;
        const char* answer;
        int flags;
    };
    // Flags follow from comparing the old record with the answer. A new type counts as a new value
    // even when the text stays 2, so it gives 2 + 1 = 3, and 7 if the record was invalid before.
    // In the last row one trailing blank makes the text differ, so blanks are neither trimmed nor
    // ignored.
    const Case cases[] = {
        {"fresh", Value{}, Value{}, false, "N: 2", 7},
        {"unchanged", "N", "2", true, "N: 2", 0},
        {"changed", "N", "2", true, "N: 3", 1},
        {"new type", "N", "2", true, "C: 2", 3},
        {"unchanged, invalid before", "N", "2", false, "N: 2", 4},
        {"changed, invalid before", "N", "2", false, "N: 3", 5},
        {"new type, invalid before", "N", "2", false, "C: 2", 7},
        {"longer text", "C", "ab", true, "C: ab ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kernel->macroAnswers["e"] = c.answer;
        Value data = Value::newArray(SD_LENGTH);
        data.set(SD_TYPE, c.type);
        data.set(SD_VALUE_TEXT, c.text);
        data.set(SD_VALID, c.valid);
        EXPECT_TRUE(_DBGEXECUTEMACROSTR("e", data));
        EXPECT_EQ(data.at(SD_CHANGED), Value(c.flags));
        // Cuts off the letter, the colon and the blank: "N: 3" leaves "3".
        EXPECT_EQ(data.at(SD_VALUE_TEXT), Value(std::string(c.answer).substr(3)));
        EXPECT_EQ(data.at(SD_VALID), Value(true));
    }
}

TEST_F(EvaluationTest, TwiceTheSameExpressionGivesSevenThenZero) {
    kernel->macroAnswers["nCount"] = ScriptedKernel::typed("N", "42");
    Value data;
    ASSERT_TRUE(_DBGEXECUTEMACROSTR("nCount", data));
    EXPECT_EQ(data.at(SD_CHANGED), Value(7));
    // The same record is passed again, now holding N, 42 and valid from the first call, so nothing
    // differs and the flags are 0.
    ASSERT_TRUE(_DBGEXECUTEMACROSTR("nCount", data));
    EXPECT_EQ(data.at(SD_CHANGED), Value(0));
}

TEST_F(EvaluationTest, GarbledAnswersAndInputsAreFailures) {
    kernel->macroAnswers["empty"] = "";
    // Looks like the start of an error answer but carries no description. It still counts as a
    // failure, with an empty description.
    kernel->macroAnswers["short"] = "oError:description";
    Value data;
    Value error;
    EXPECT_FALSE(_DBGEXECUTEMACROSTR("empty", data, error));
    EXPECT_NE(error.as<Error>(), nullptr);
    EXPECT_FALSE(_DBGEXECUTEMACROSTR("short", data, error));
    EXPECT_EQ(error.as<Error>()->description, "");
    EXPECT_FALSE(_DBGEXECUTEMACROSTR(Value{}, data, error));
    // A record with a single entry is accepted and lengthened, so that the value text has a place.
    Value shortRecord = Value::array({"x"});
    kernel->macroAnswers["one"] = "N: 1";
    EXPECT_TRUE(_DBGEXECUTEMACROSTR("one", shortRecord));
    EXPECT_EQ(shortRecord.at(SD_VALUE_TEXT), Value("1"));
    // A one-letter answer has no value text.
    kernel->macroAnswers["letter"] = "U";
    Value nilRecord;
    EXPECT_TRUE(_DBGEXECUTEMACROSTR("letter", nilRecord));
    EXPECT_EQ(nilRecord.at(SD_VALUE_TEXT), Value(""));
}

}  // namespace
}  // namespace orl
