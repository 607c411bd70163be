// DBGVariable: defaults, system-data fields, refresh, destroy, text forms, createVar, the
// assignment sent by modify, the change letters and deep copies.
#include "orldapi/variables/dbg_variable.h"

#include <gtest/gtest.h>

#include "kernel_fixture.h"
#include "orldapi/context/work_area.h"
#include "orldapi/core/error.h"
#include "orldapi/variables/array_variable.h"
#include "orldapi/variables/object_variable.h"
#include "orldapi/variables/records.h"
#include "orldapi/variables/typed_variables.h"

namespace orl {
namespace {

using test::ScriptedKernel;
using test::ScriptedKernelTest;

// A record with the given fields; the others NIL.
Value record(const Value& name, const Value& text, const Value& type) {
    // Allocated at full length so that tests can set further fields, such as the handle or the
    // path, on the result.
    Value data = Value::newArray(SD_LENGTH);
    data.set(SD_NAME, name);
    data.set(SD_VALUE_TEXT, text);
    data.set(SD_TYPE, type);
    return data;
}

// Pins the defaults other code starts from. A handle of 0 still has a handle text, of eight zeros,
// a length of -1 means unknown, and the original is the variable itself and not null.
TEST(DBGVariable, NewWithoutArgumentsIsAFreshUndefinedVariable) {
    const auto var = DBGVARIABLE().New();
    EXPECT_TRUE(var->getName().isNil());
    EXPECT_EQ(var->getValueStr(), Value("NIL"));
    EXPECT_EQ(var->getDataType(), Value("U"));
    EXPECT_EQ(var->getStorageType(), Value(0));
    EXPECT_EQ(var->getChanged(), Value(0));
    EXPECT_TRUE(var->getValid());
    EXPECT_EQ(var->getHandle(), Value(0));
    EXPECT_EQ(var->getSysData().at(SD_HANDLE_TEXT), Value("\\$HANDLE00000000"));
    EXPECT_EQ(var->getOriginal(), var);
    EXPECT_EQ(var->getRepresentation()->style, 1);
    EXPECT_EQ(var->getRepresentation()->len, -1);
    EXPECT_EQ(var->getSysData().len(), SD_LENGTH);
}

TEST(DBGVariable, SetSysDataKeepsGivenFieldsAndDefaultsMissingOnes) {
    const auto var = DBGVARIABLE().New();
    Value given = record("n", "5", "N");
    given.set(SD_CHANGED, 1);
    // An explicit false has to be told apart from a missing field, which defaults to true.
    given.set(SD_VALID, false);
    given.set(SD_HANDLE, 26);
    given.set(SD_HANDLE_TEXT, "\\$HANDLE0000001A");
    EXPECT_TRUE(var->setSysData(given));
    EXPECT_EQ(var->getChanged(), Value(1));
    EXPECT_FALSE(var->getValid());
    EXPECT_EQ(var->getHandle(), Value(26));
    EXPECT_EQ(var->getValue(), Value(5));

    // The second record replaces the first completely. Its empty fields take defaults and do not
    // keep the earlier flag, validity or handle, so a stale handle cannot survive a change of
    // data.
    var->setSysData(record("n", "abc", "C"));
    EXPECT_EQ(var->getChanged(), Value(0));
    EXPECT_TRUE(var->getValid());
    EXPECT_EQ(var->getHandle(), Value(0));
    EXPECT_EQ(var->getSysData().at(SD_HANDLE_TEXT), Value("\\$HANDLE00000000"));
    EXPECT_EQ(var->getValue(), Value("abc"));
}

TEST(DBGVariable, SetSysDataHoldsItsOwnArray) {
    const auto var = DBGVARIABLE().New();
    Value given = record("n", "5", "N");
    var->setSysData(given);
    // Changes the caller's array after the call. If the variable shared it, its name would change
    // as well.
    given.set(SD_NAME, "changed");
    EXPECT_EQ(var->getName(), Value("n"));
}

TEST(DBGVariable, ShortOrMissingSystemDataAreSafe) {
    // A one-field record is extended to SD_LENGTH, so later fields can be read without a length
    // check. A value that is no array counts as no data when a variable is made, and refresh turns
    // it down with false.
    const auto shortRecord = DBGVARIABLE().New(nullptr, Value::array({"x"}));
    EXPECT_EQ(shortRecord->getName(), Value("x"));
    EXPECT_EQ(shortRecord->getSysData().len(), SD_LENGTH);
    EXPECT_TRUE(shortRecord->getValid());
    const auto notAnArray = DBGVARIABLE().New(nullptr, Value(42));
    EXPECT_EQ(notAnArray->getDataType(), Value("U"));
    EXPECT_FALSE(notAnArray->refresh(Value("garbage")));
}

// Number and text have to change together, since the text is what goes into macros: 26 is written
// as hexadecimal 1A, filled up to eight digits.
TEST(DBGVariable, SetHandleWritesTheHandleText) {
    const auto var = DBGVARIABLE().New();
    EXPECT_EQ(var->setHandle(26), Value(true));
    EXPECT_EQ(var->getHandle(), Value(26));
    EXPECT_EQ(var->getSysData().at(SD_HANDLE_TEXT), Value("\\$HANDLE0000001A"));
}

TEST(DBGVariable, RefreshTakesDataWithFlagsOrAfterAChange) {
    struct Case {
        int ownFlags;
        int newFlags;
        bool takes;
    };
    // New data are taken when either side has flags. The pair 1, 0 matters most: a variable that
    // changed last time must take the unflagged record so that its mark goes away. In 4, 3 the new
    // flags replace the old ones, giving 3 and not the combined 7.
    const Case cases[] = {{0, 0, false}, {0, 1, true}, {1, 0, true}, {4, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ownFlags) + " -> " + std::to_string(c.newFlags));
        Value own = record("n", "1", "N");
        own.set(SD_CHANGED, c.ownFlags);
        const auto var = DBGVARIABLE().New(nullptr, own);
        Value fresh = record("n", "2", "N");
        fresh.set(SD_CHANGED, c.newFlags);
        EXPECT_EQ(var->refresh(fresh), c.takes);
        EXPECT_EQ(var->getValueStr(), Value(c.takes ? "2" : "1"));
        EXPECT_EQ(var->getChanged(), Value(c.takes ? c.newFlags : c.ownFlags));
    }
}

TEST(DBGVariable, DestroyLeavesAReadableOutOfScopeVariable) {
    const auto var = DBGVARIABLE().New(nullptr, record("nCount", "42", "N"));
    // Marks the variable invalid and sets its flags to 4, but keeps its data. The name can still
    // be printed, while the type and value give way to the out-of-scope text.
    var->destroy();
    EXPECT_FALSE(var->getValid());
    EXPECT_EQ(var->getChanged(), Value(4));
    EXPECT_EQ(var->toString(), "nCount  <variable out of scope> !!!;");
}

TEST(DBGVariable, ToStringOfAValidVariable) {
    Value data = record("nCount", "42", "N");
    data.set(SD_STORAGE_TYPE, 1);
    // The printed line takes the fourth entry of the context, here PROC.
    data.set(SD_CONTEXT, Value::array({1, 2, 3, "PROC"}));
    data.set(SD_HANDLE, 26);
    const auto var = DBGVARIABLE().New(nullptr, data);
    EXPECT_EQ(var->toString(), "nCount  N  local  42  PROC  26;");
    // Any test of the mark needs a nonzero flag: the same line then ends in " !!!" before the
    // semicolon.
    var->setChanged(1);
    EXPECT_EQ(var->toString(), "nCount  N  local  42  PROC  26 !!!;");
}

TEST(DBGVariable, GetAsArrayIsTheDisplayRow) {
    Value data = record("cName", "abc", "C");
    data.set(SD_STORAGE_TYPE, 8);
    // 5 is 1 + 4, which the row shows as the letters "vV". Storage type 8 appears as "private" and
    // validity as the text ".T.", so the row holds display texts in place of the raw fields.
    data.set(SD_CHANGED, 5);
    const auto row = DBGVARIABLE().New(nullptr, data)->getAsArray();
    ASSERT_EQ(row.len(), 6u);
    EXPECT_EQ(row.at(1), Value("cName"));
    EXPECT_EQ(row.at(2), Value("abc"));
    EXPECT_EQ(row.at(3), Value("C"));
    EXPECT_EQ(row.at(4), Value("private"));
    EXPECT_EQ(row.at(5), Value("vV"));
    EXPECT_EQ(row.at(6), Value(".T."));
}

TEST(DBGVariable, SetVarCopiesDataAndOwnerAndResetsTheStyle) {
    const auto source = DBGVARIABLE().New(nullptr, record("a", "1", "N"));
    const auto var = DBGVARIABLE().New();
    // A style other than the default, so that the reset by setVar can be seen.
    var->getRepresentation()->style = 4;
    EXPECT_EQ(var->setVar(source), var);
    EXPECT_EQ(var->getName(), Value("a"));
    EXPECT_EQ(var->getRepresentation()->style, 1);
    source->setName("b");
    EXPECT_EQ(var->getName(), Value("a"));
    // The original is not taken over from the source; the variable goes on naming itself.
    EXPECT_EQ(var->getOriginal(), var);
}

TEST(DBGVariable, CreateVarChoosesTheClassByLetter) {
    struct Case {
        const char* letter;
        const char* className;
    };
    // Letters without a class of their own fall back to DBGVariable but are kept as the data type.
    // Case matters: "n" is not numeric.
    const Case cases[] = {
        {"N", "DbgNumericVariable"}, {"D", "DbgDateVariable"}, {"L", "DbgLogicVariable"},
        {"U", "DbgUndefVariable"},   {"C", "DbgCharVariable"}, {"O", "DBGObjVariable"},
        {"A", "DBGArrayVariable"},   {"WA", "DBGWorkArea"},    {"B", "DBGVariable"},
        {"M", "DBGVariable"},        {"n", "DBGVariable"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        const auto var = DBGVariable::createVar(c.letter, nullptr);
        EXPECT_EQ(var->className(), c.className);
        EXPECT_EQ(var->getDataType(), Value(c.letter));
    }
    EXPECT_NE(std::dynamic_pointer_cast<DBGWorkArea>(DBGVariable::createVar("WA", nullptr)),
              nullptr);
}

TEST(DBGVariable, CreateVarConvertsTheValueText) {
    // The blanks around the digits are dropped in the conversion, so " 42 " gives the number 42.
    const auto var = DBGVariable::createVar("N", nullptr, record("n", " 42 ", "N"));
    EXPECT_EQ(var->getValue(), Value(42));
    EXPECT_EQ(var->getName(), Value("n"));
}

TEST(DBGVariable, DeepCopyIsIndependentAndOfTheSameClass) {
    Value data = record("n", "7", "N");
    // An array inside the record, needed to show that the copy goes deeper than the outer fields.
    data.set(SD_PATH, Value::array({2}));
    const auto var = DBGVariable::createVar("N", nullptr, data);
    var->getRepresentation()->style = 4;
    const auto copy = std::dynamic_pointer_cast<DbgNumericVariable>(var->deepCopy());
    ASSERT_NE(copy, nullptr);
    // A variable that is its own original yields a copy that is its own original, and not one
    // pointing back at the source.
    EXPECT_EQ(copy->getOriginal(), copy);
    EXPECT_EQ(copy->getRepresentation()->style, 4);
    // Writes into the nested path array in place. With a shallow copy the source's path would
    // become {9} too.
    copy->getSysData().at(SD_PATH).set(1, 9);
    copy->setName("other");
    copy->getRepresentation()->style = 1;
    EXPECT_EQ(var->getPath().at(1), Value(2));
    EXPECT_EQ(var->getName(), Value("n"));
    EXPECT_EQ(var->getRepresentation()->style, 4);
}

TEST(DBGVariable, DeepCopyKeepsAnotherOriginalShared) {
    const auto original = DBGVARIABLE().New();
    const auto element = DBGVARIABLE().New();
    // Here the original is a different variable, which the copy goes on sharing. Duplicating it
    // would cut the copy's link to the array or object it came from.
    element->setOriginal(original);
    const auto copy = std::static_pointer_cast<DBGVariable>(element->deepCopy());
    EXPECT_EQ(copy->getOriginal(), original);
}

TEST(DBGVariable, AVariableIsNotOwnedByItself) {
    std::weak_ptr<DBGVariable> watch;
    {
        const auto var = DBGVARIABLE().New();
        // Naming itself as original must not hold an owning pointer to itself, or the count would
        // never reach zero. The weak pointer outlives the block and shows that the variable was
        // freed.
        var->setOriginal(var);
        watch = var;
    }
    EXPECT_TRUE(watch.expired());
}

// Numbers become "[2]" and names ":cName", joined in order. An entry that is itself an array adds
// nothing, so {3, {}, 5} reads "[3][5]", and a NIL path gives an empty text.
TEST(PathText, NumbersAndNamesInOrder) {
    EXPECT_EQ(pathToText(Value::array({2, "cName"})), "[2]:cName");
    EXPECT_EQ(pathToText(Value::array({3, Value::array(), 5})), "[3][5]");
    EXPECT_EQ(pathToText(Value{}), "");
}

TEST(ChangeLetters, BitsZeroToThree) {
    struct Case {
        Value flags;
        const char* letters;
    };
    // Bits 0 to 3 stand for v, d, V and R, written in that order: 7 is 1 + 2 + 4, hence "vdV".
    // Higher bits are ignored, so 16 + 2 gives "d", and NIL counts as no flags.
    const Case cases[] = {{0, ""}, {5, "vV"}, {7, "vdV"}, {15, "vdVR"}, {16 + 2, "d"}, {{}, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        EXPECT_EQ(CHGCONV(c.flags), c.letters);
    }
}

class ModifyTest : public ScriptedKernelTest {};

TEST_F(ModifyTest, SendsTheAssignmentAndLeavesTheVariableAlone) {
    Value data = record("aList[2][5]", "'a'", "C");
    // Just the number is given; the variable derives the handle text that starts the macro from
    // it.
    data.set(SD_HANDLE, 26);
    data.set(SD_PATH, Value::array({2, 5}));
    const auto var = DBGVariable::createVar("C", nullptr, data);
    // The macro is the handle text, the path, ":=" and the expression as it was passed, quotes
    // included. A mismatch in any part would miss this scripted answer.
    kernel->macroAnswers["\\$HANDLE0000001A[2][5]:='x'"] = ScriptedKernel::typed("C", "x");
    EXPECT_TRUE(var->modify("'x'"));
    ASSERT_EQ(kernel->macroLog.size(), 1u);
    EXPECT_EQ(kernel->macroLog[0], "\\$HANDLE0000001A[2][5]:='x'");
    // A successful assignment does not touch the held text, so the variable shows the old value
    // until it is given new data.
    EXPECT_EQ(var->getValueStr(), Value("'a'"));
}

TEST_F(ModifyTest, AFailedAssignmentAnswersFalseWithTheError) {
    Value data = record("n", "1", "N");
    data.set(SD_HANDLE, 26);
    const auto var = DBGVariable::createVar("N", nullptr, data);
    kernel->macroAnswers["\\$HANDLE0000001A:=42"] = ScriptedKernel::error("Read only");
    Value error;
    EXPECT_FALSE(var->modify("42", {}, error));
    // The error comes back through the third argument as an Error object. A refused assignment
    // says nothing about the variable's scope, so it stays valid.
    ASSERT_NE(error.as<Error>(), nullptr);
    EXPECT_EQ(error.as<Error>()->description, "Read only");
    EXPECT_TRUE(var->getValid());
}

TEST_F(ModifyTest, ModifyVarFillsTheGivenRecord) {
    Value data = Value::newArray(SD_LENGTH);
    // The function works on a bare record, so the handle text is written out here. Unlike modify,
    // it puts the text and type of the answer back into that record.
    data.set(SD_HANDLE_TEXT, "\\$HANDLE0000001A");
    data.set(SD_PATH, Value::array({3}));
    kernel->macroAnswers["\\$HANDLE0000001A[3]:=42"] = ScriptedKernel::typed("N", "42");
    Value error;
    EXPECT_TRUE(_DBGMODIFYVAR(data, "42", "N", error));
    EXPECT_EQ(data.at(SD_VALUE_TEXT), Value("42"));
    EXPECT_EQ(data.at(SD_TYPE), Value("N"));
}

TEST_F(ModifyTest, NonTextValuesAreSentAsTheirLiteralsAndNoHandleTextSendsNothing) {
    Value data = Value::newArray(SD_LENGTH);
    data.set(SD_HANDLE_TEXT, "\\$HANDLE0000001A");
    // Answers whatever macro arrives, so that the log shows the literal that was made: the logical
    // true is sent as .T. without quotes.
    kernel->macroHandler = [](const std::string&) { return ScriptedKernel::typed("L", ".T."); };
    Value error;
    EXPECT_TRUE(_DBGMODIFYVAR(data, true, {}, error));
    EXPECT_EQ(kernel->macroLog.back(), "\\$HANDLE0000001A:=.T.");
    Value none;
    // A NIL record has no handle text to assign through. The call fails with an error before
    // anything is sent, which is why the log still has its one entry.
    EXPECT_FALSE(_DBGMODIFYVAR(none, "42", {}, error));
    EXPECT_NE(error.as<Error>(), nullptr);
    EXPECT_EQ(kernel->macroLog.size(), 1u);
}

}  // namespace
}  // namespace orl
