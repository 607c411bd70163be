// Variable lists: loading from the kernel, the refresh and its change records, save and restore,
// detaching, modifying through the list, text forms, and the auto-load and exploded lists.
#include "orldapi/items/variable_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "orldapi/context/call_stack_list.h"
#include "orldapi/context/thread_list.h"
#include "orldapi/context/work_area_list.h"
#include "orldapi/core/deep_copy.h"
#include "orldapi/core/value_text.h"
#include "orldapi/items/environment_views.h"
#include "orldapi/session/debug_api.h"
#include "system_data_records.h"
#include "value_printer.h"

namespace orl {
namespace {

using test::ScriptedKernel;
using test::sysRecord;

// Reaches the protected state that the list keeps for the kernel.
class PeekList : public DBGVariableList {
public:
    // These accessors return references to the list's own members, so they show the effect of
    // later adds and refreshes and must not be used after the list is gone.
    const Value& currContext() const { return aCurrContext; }
    const Value& name() const { return cName; }
    const Value& storageType() const { return nSType; }
};

// Fixture around a scripted kernel: varLists maps a name pattern to the records the kernel gives
// for it, and refreshHandler lets a test play the kernel's part in a refresh. Most tests start
// from the two records under "n*".
class VariableListTest : public test::ScriptedKernelTest {
protected:
    void SetUp() override {
        session->handle = 7;
        // The handles 11 and 12 turn up again in the text forms and, in hexadecimal, in the macros
        // that modifyVar sends.
        kernel->varLists["n*"] =
            Value::array({sysRecord("nA", "1", "N", 1, 11), sysRecord("cB", "x", "C", 1, 12)});
    }

    // The storage type 1 given here is what the refresh tests later expect to reach the kernel.
    std::shared_ptr<DBGVariableList> loadedList() {
        auto list = DBGVARIABLELIST().New(session);
        list->add("n*", 1);
        return list;
    }

    // The texts are joined in list order, so the standard list gives "1|x". The separator goes in
    // once there is some text before it; an empty first text would thus leave no mark.
    static std::string valueTexts(const DBGVariableList& list) {
        std::string texts;
        for (const VariablePtr& variable : list.getVariables())
            texts +=
                (texts.empty() ? "" : "|") + variable->getSysData().at(SD_VALUE_TEXT).asString();
        return texts;
    }

    // Lists and variables get this pointer as their owner and tests compare it by identity. SetUp
    // gives it the handle 7, which the variables report as their application handle.
    std::shared_ptr<DebugAPI> session = std::make_shared<DebugAPI>();
};

TEST_F(VariableListTest, AddAppendsTheKernelsVariablesWithTheListsOwner) {
    kernel->varLists["d*"] = Value::array({sysRecord("dC", "20240101", "D", 1, 13)});
    // PeekList is made directly and not through a class function, so init has to be called by hand
    // before the first add.
    auto list = std::make_shared<PeekList>();
    list->init(session);
    // add answers how many variables this call brought, not the total: 2 and then 1, while the
    // count reaches 3.
    EXPECT_EQ(list->add("n*", 1), 2);
    EXPECT_EQ(list->add("d*", 2), 1);
    ASSERT_EQ(list->count(), 3u);
    EXPECT_EQ(list->getVariable(1)->getName(), Value("nA"));
    EXPECT_EQ(list->getVariable(2)->getDataType(), Value("C"));
    EXPECT_EQ(list->getVariable(3)->getName(), Value("dC"));
    EXPECT_EQ(list->getVariable(3)->getOwner(), session);
    EXPECT_EQ(list->getVariable(3)->getAppHandle(), Value(7));
    // Name and storage type come from the latest add, although two of the three variables were
    // loaded with "n*". The 2 is the argument of add; the record itself carries 1.
    EXPECT_EQ(list->name(), Value("d*"));
    EXPECT_EQ(list->storageType(), Value(2));
}

TEST_F(VariableListTest, AddOfNothingOrGarbageKeepsTheVariables) {
    kernel->varLists["bad*"] = Value::array({"not a record", 5});
    auto list = std::make_shared<PeekList>();
    list->init(session);
    list->add("n*", 1);
    EXPECT_EQ(list->add("missing", 4), 0);  // the kernel answers NIL
    // The arguments of add are kept even when the kernel had nothing to give, so a failed load
    // still changes the list's name and storage type.
    EXPECT_EQ(list->name(), Value("missing"));
    EXPECT_EQ(list->storageType(), Value(4));
    EXPECT_EQ(list->add("bad*", 1), 0);  // an array without records
    // Neither the NIL answer nor the array of garbage removed or added a variable.
    EXPECT_EQ(list->count(), 2u);
    EXPECT_EQ(valueTexts(*list), "1|x");
    // A short record still names a variable; the missing fields take their defaults.
    kernel->varLists["short"] = Value::array({Value::array({"s"})});
    EXPECT_EQ(list->add("short", 1), 1);
    EXPECT_EQ(list->getVariable(3)->getName(), Value("s"));
    EXPECT_TRUE(list->getVariable(3)->getValid());
    // The refresh has to cope with the variable made from a one-field record and reports no change
    // for it.
    EXPECT_EQ(list->refresh(), 0);
}

TEST_F(VariableListTest, RefreshTypeCarriesTheAutoLoadBitOnlyInAutoLoadMode) {
    auto plain = loadedList();
    plain->refresh();
    EXPECT_EQ(kernel->lastRefreshType, Value(1));
    // A plain list does not ask the kernel for its context, neither on loading nor on a refresh.
    EXPECT_EQ(kernel->count("_DBGGETCONTEXT"), 0);

    auto adapted = DBGADAPTEDVARLIST().New(session);
    adapted->add("n*", 1);
    // In auto-load mode the context is fetched once by the add and once more by the refresh, which
    // makes 2 below.
    EXPECT_EQ(kernel->count("_DBGGETCONTEXT"), 1);
    adapted->refresh();
    // The storage type 1 and the bit 16384 do not overlap, so their sum 16385 is the same as
    // joining them with a bitwise or.
    EXPECT_EQ(kernel->lastRefreshType, Value(1 + 16384));
    EXPECT_EQ(kernel->count("_DBGGETCONTEXT"), 2);
}

TEST_F(VariableListTest, AutoLoadListRecordsTheKernelsContext) {
    struct PeekAdapted : DbgAdaptedVarList {
        const Value& currContext() const { return aCurrContext; }
    };
    auto list = std::make_shared<PeekAdapted>();
    list->init(session);
    kernel->context = Value::array({"MAIN", 12, "prg.prg"});
    list->add("n*", 1);
    // Comparing the text forms checks the contents and not whether both values are the same array.
    EXPECT_EQ(valueToText(list->currContext()), valueToText(kernel->context));
    // The context is replaced by a new array, not edited in place. The list can show "SUB" only by
    // asking the kernel again during the refresh; a kept reference to the first array would still
    // say "MAIN".
    kernel->context = Value::array({"SUB", 3, "sub.prg"});
    list->refresh();
    EXPECT_EQ(valueToText(list->currContext()), valueToText(kernel->context));
}

// One refresh scenario on the list {nA "1" N, cB "x" C}.
struct RefreshCase {
    const char* title;
    // Plays the kernel: it edits the records in place and its answer is the kernel's status. That
    // status is not what refresh returns; a kernel answer of 0 with a changed record makes refresh
    // return 1.
    std::function<Value(Value& records)> kernelAnswer;
    // The initial NIL means the caller passes no array yet, while an array carries change records
    // that are still pending.
    Value changesBefore;  // NIL or the caller's change array
    // The expected answer of refresh: 0 when nothing was taken over, 1 when there are changes to
    // report, 2 after a rebuild.
    int status;
    Value changesAfter;      // compared by text form
    // The string is as long as the list after the refresh, so a rebuild that adds a variable gives
    // "NNN" although the list began with two.
    const char* objects;     // per position: S the same object, N a new one
    const char* valueTexts;  // value texts after the refresh
};

// An empty list of records gives an empty array, which has another text form than NIL; the table
// tells the two apart.
Value changes(std::initializer_list<Value> records) { return Value::array(records); }
// In the cases below kind 1 reports a new value or type and kind 4 a variable that became invalid.
Value change(int position, int kind) { return Value::array({position, kind}); }

// A Value holding an array shares it with its copies, so writing to this record changes the one in
// records. Returning it lets a case set further fields in the same expression. A null valueText
// leaves the text as it was.
Value setFlags(Value& records, std::size_t position, int flags, const char* valueText) {
    Value record = records.at(position);
    record.set(SD_CHANGED, flags);
    if (valueText) record.set(SD_VALUE_TEXT, valueText);
    return record;
}

TEST_F(VariableListTest, RefreshTable) {
    const RefreshCase cases[] = {
        {"unchanged", [](Value&) { return Value(0); }, {}, 0, changes({}), "SS", "1|x"},
        {"value changed in place",
         [](Value& r) {
             // The variable at position 2 takes the new text and stays the same object, so
             // pointers a caller holds remain good.
             setFlags(r, 2, CHG_VALUE, "y");
             return Value(0);
         },
         {},
         1,
         changes({change(2, 1)}),
         "SS",
         "1|y"},
        {"type changed: a new object",
         [](Value& r) {
             // A new type letter needs another variable object at position 1. The change is still
             // reported with kind 1, as for a plain value change.
             setFlags(r, 1, CHG_VALUE | CHG_TYPE, "one").set(SD_TYPE, "C");
             return Value(0);
         },
         {},
         1,
         changes({change(1, 1)}),
         "NS",
         "one|x"},
        {"becomes invalid",
         [](Value& r) {
             // No new text is passed, so "x" stays readable, and the variable is kept in place but
             // reported with kind 4.
             setFlags(r, 2, CHG_VALIDITY, nullptr).set(SD_VALID, false);
             return Value(1);
         },
         {},
         1,
         changes({change(2, 4)}),
         "SS",
         "1|x"},
        {"type changed and invalid",
         [](Value& r) {
             // Type and validity change together: the object is replaced, and the single change
             // record for position 1 has kind 4, so the loss of validity takes precedence over the
             // new value.
             setFlags(r, 1, 7, "NIL").set(SD_VALID, false);
             r.at(1).set(SD_TYPE, "U");
             return Value(0);
         },
         {},
         1,
         changes({change(1, 4)}),
         "NS",
         "NIL|x"},
        {"kept change records come first",
         [](Value& r) {
             // The caller's record names position 9, which this list does not have. It is kept as
             // it is, and the new record for position 1 goes behind it.
             setFlags(r, 1, CHG_VALUE, "2");
             return Value(0);
         },
         changes({change(9, 1)}), 1, changes({change(9, 1), change(1, 1)}), "SS", "2|x"},
        {"status 2 rebuilds from the updated records",
         [](Value& r) {
             // The rebuild uses the records as the kernel left them, with "5" in the first and a
             // third one appended. All three variables are new objects, even the unchanged cB, and
             // the change array becomes NIL because there are no single changes to report.
             setFlags(r, 1, CHG_VALUE, "5");
             r.append(sysRecord("dC", "20240101", "D"));
             return Value(2);
         },
         {},
         2,
         Value{},
         "NNN",
         "5|x|20240101"},
        {"status 2 with pending change records rebuilds nothing",
         [](Value& r) {
             // A pending change record holds the rebuild back: the appended record is not taken
             // over, the caller's array stays as it was, and the answer is 1 instead of 2.
             r.append(sysRecord("dC", "20240101", "D"));
             return Value(2);
         },
         changes({change(9, 1)}), 1, changes({change(9, 1)}), "SS", "1|x"},
        {"status 2 without records keeps the list",
         [](Value& r) {
             // The kernel asks for a rebuild but hands back NIL, so there is nothing to build
             // from; the two variables stay and the answer is 0.
             r = Value{};
             return Value(2);
         },
         {},
         0,
         Value{},
         "SS",
         "1|x"},
        {"snapshot replaced by garbage",
         [](Value& r) {
             // Text in place of the array of records counts as no change for any variable. Unlike
             // the case above, the change array comes back empty and not NIL.
             r = "garbage";
             return Value(0);
         },
         {},
         0,
         changes({}),
         "SS",
         "1|x"},
        {"garbled record leaves its variable alone",
         [](Value& r) {
             // Position 2 gets a proper change and then position 1 is overwritten with text. The
             // bad record must be skipped without ending the loop, or the "z" behind it would be
             // lost. The answer that is no number does not lead to a rebuild either.
             setFlags(r, 2, CHG_VALUE, "z");
             r.set(1, "junk");
             return Value("not a status");
         },
         {},
         1,
         changes({change(2, 1)}),
         "SS",
         "1|z"},
        {"shorter snapshot leaves the surplus",
         [](Value& r) {
             // After the cut to one record, position 2 has no counterpart. Its variable keeps "x"
             // and is not treated as removed.
             setFlags(r, 1, CHG_VALUE, "3");
             r.asArray()->resize(1);
             return Value(0);
         },
         {},
         1,
         changes({change(1, 1)}),
         "SS",
         "3|x"},
    };
    for (const RefreshCase& c : cases) {
        SCOPED_TRACE(c.title);
        auto list = loadedList();
        // Holding the old pointers keeps the variables alive, so the comparison below is by true
        // identity and getValid can still be asked of those the list dropped.
        const VariableVector before = list->getVariables();
        // The handler refers to the current case and is replaced in the next pass, so it must not
        // be called outside this one.
        kernel->refreshHandler = [&](Value& records, const Value&) {
            return c.kernelAnswer(records);
        };
        // Refresh writes to the array it is given. Without the deep copy it would share the array
        // with the table's entry and change the case itself.
        Value changeArray = deepCopy(c.changesBefore);
        EXPECT_EQ(list->refresh(changeArray), c.status);
        EXPECT_EQ(valueToText(changeArray), valueToText(c.changesAfter));
        const VariableVector after = list->getVariables();
        std::string objects;
        // The length check comes first, because after a rebuild there can be more variables than
        // before; a position without a predecessor counts as new.
        for (std::size_t i = 0; i < after.size(); ++i)
            objects += i < before.size() && after[i] == before[i] ? "S" : "N";
        EXPECT_EQ(objects, c.objects);
        EXPECT_EQ(valueTexts(*list), c.valueTexts);
        // Variables the list let go of were destroyed.
        for (const VariablePtr& old : before) {
            if (std::find(after.begin(), after.end(), old) == after.end()) {
                EXPECT_FALSE(old->getValid());
            }
        }
    }
}

TEST_F(VariableListTest, AnUnchangedOutOfScopeVariableLeavesTheCallersRecordsAlone) {
    // Position 2 went out of scope at an earlier refresh and shows no change now; the
    // caller's own last record happens to name that position.
    auto list = loadedList();
    // Marking the variable invalid beforehand means that the kernel's false for SD_VALID brings no
    // news, and its record carries no change flag.
    list->getVariable(2)->setValid(false);
    kernel->refreshHandler = [](Value& records, const Value&) {
        records.at(2).set(SD_VALID, false);
        return Value(0);
    };
    Value changeArray = changes({change(2, 1)});
    EXPECT_EQ(list->refresh(changeArray), 0);
    // The caller's record must still have kind 1. Taking it for the list's own record of position
    // 2 and turning it into kind 4 would falsify what the caller had noted.
    EXPECT_EQ(valueToText(changeArray), valueToText(changes({change(2, 1)})));
}

TEST_F(VariableListTest, TypeChangeGivesTheVariableOfTheNewType) {
    auto list = loadedList();
    kernel->refreshHandler = [](Value& records, const Value&) {
        // Position 2 goes from type "C" to "A" with a matching value text, so the class of the new
        // object can be told from its letter.
        setFlags(records, 2, CHG_VALUE | CHG_TYPE, "{1, 2}").set(SD_TYPE, "A");
        return Value(0);
    };
    list->refresh();
    EXPECT_EQ(list->getVariable(2)->className(), "DBGArrayVariable");
    // The replacement is a new object and has to be given the session of the list again.
    EXPECT_EQ(list->getVariable(2)->getOwner(), session);
}

TEST_F(VariableListTest, RefreshHandsTheKernelCopiesOfTheSystemData) {
    auto list = loadedList();
    Value seen;
    kernel->refreshHandler = [&](Value& records, const Value&) {
        seen = records;
        // The text is changed but no change flag is set, so the list has no reason to take it
        // over. If the kernel got the variable's own record instead of a copy, the edit would show
        // in getSysData below.
        records.at(1).set(SD_VALUE_TEXT, "changed without flags");
        return Value(0);
    };
    list->refresh();
    ASSERT_EQ(seen.len(), 2u);
    EXPECT_EQ(seen.at(1).at(SD_NAME), Value("nA"));
    EXPECT_EQ(list->getVariable(1)->getSysData().at(SD_VALUE_TEXT), Value("1"));
}

TEST_F(VariableListTest, SaveAndRestoreRoundTrip) {
    // Each variable also gets an entry under its own name, because restore asks the kernel for
    // every saved variable by that name; "all" serves the first load.
    kernel->varLists["nA"] = Value::array({sysRecord("nA", "1", "N", 1, 11)});
    kernel->varLists["cB"] = Value::array({sysRecord("cB", "x", "C", 8, 12)});
    kernel->varLists["all"] =
        Value::array({sysRecord("nA", "1", "N", 1, 11), sysRecord("cB", "x", "C", 8, 12)});
    auto list = DBGVARIABLELIST().New(session);
    // The 9 is the list's storage type. What save writes comes from the records, 1 for nA and 8
    // for cB, as checked below.
    list->add("all", 9);
    list->getVariable(1)->setContext(Value::array({"MAIN", 1, 2, "ctx"}));

    const Value saved = list->save();
    ASSERT_EQ(saved.len(), 2u);
    // A saved entry holds the name, the storage type and the context, in this order.
    EXPECT_EQ(saved.at(1).at(1), Value("nA"));
    EXPECT_EQ(saved.at(1).at(2), Value(1));
    EXPECT_EQ(saved.at(1).at(3).at(4), Value("ctx"));
    EXPECT_EQ(saved.at(2).at(2), Value(8));

    // Emptying the call log makes the count below cover restore alone: two saved entries, two
    // kernel calls.
    kernel->calls.clear();
    const auto restored = DBGVariableList::restore(session, saved);
    EXPECT_EQ(restored->className(), "DBGVariableList");
    EXPECT_EQ(kernel->count("_DBGGETVARLIST"), 2);
    // Each entry is looked up afresh; the saved context is not read back.
    EXPECT_EQ(restored->toString(),
              "Name Dtype SType Value Mod Handle;nA  N  local  1  NIL  11;"
              "cB  C  private  x  NIL  12;Sum:2");
    // Saving again gives back names and storage types, but NIL in the third field even for nA,
    // which had a context in the first save.
    EXPECT_EQ(valueToText(restored->save()),
              valueToText(Value::array(
                  {Value::array({"nA", 1, Value{}}), Value::array({"cB", 8, Value{}})})));
}

TEST_F(VariableListTest, SavedFormsThatDoNotReadBackGiveAnEmptyList) {
    // The forms run from no array at all to an entry that is almost complete: an entry that is no
    // array, a name that is a number, a storage type that is text, and one that is absent.
    const Value forms[] = {Value{},
                           Value("text"),
                           Value::array(),
                           Value::array({"nA"}),
                           Value::array({Value::array({5, 1})}),
                           Value::array({Value::array({"nA", "one"})}),
                           Value::array({Value::array({"nA"})})};
    for (const Value& form : forms) {
        SCOPED_TRACE(valueToText(form));
        kernel->calls.clear();
        const auto restored = DBGVariableList::restore(session, form);
        ASSERT_TRUE(restored);
        EXPECT_EQ(restored->count(), 0u);
        // A form that does not read back is turned down before the kernel is asked, and the caller
        // still gets a list, not a null pointer.
        EXPECT_EQ(kernel->count("_DBGGETVARLIST"), 0);
    }
    EXPECT_EQ(DBGVARIABLELIST().New(session)->save().len(), 0u);
}

TEST_F(VariableListTest, TextForms) {
    auto empty = DBGVARIABLELIST().New(session);
    // The heading and the sum are written even when there is no variable between them.
    EXPECT_EQ(empty->toString(), "Name Dtype SType Value Mod Handle;Sum:0");
    auto list = loadedList();
    kernel->refreshHandler = [](Value& records, const Value&) {
        setFlags(records, 2, CHG_VALUE, "y");
        return Value(0);
    };
    list->refresh();
    // The destroy comes after the refresh, so the text shows both cases at once: nA is out of
    // scope, cB has a changed value. The destroyed variable stays in the list and still counts in
    // "Sum:2".
    list->getVariable(1)->destroy();
    EXPECT_EQ(list->toString(),
              "Name Dtype SType Value Mod Handle;nA  <variable out of scope> !!!;"
              "cB  C  local  y  NIL  12 !!!;Sum:2");
    // getItems gives the fields of one position as texts, here for cB with its refreshed value
    // "y". Positions 0 and 3 lie outside the list and give NIL.
    EXPECT_EQ(valueToText(list->getItems(2)),
              valueToText(Value::array({"cB", "y", "C", "local", "v", ".T."})));
    EXPECT_TRUE(list->getItems(3).isNil());
    EXPECT_TRUE(list->getItems(0).isNil());
}

TEST_F(VariableListTest, FindItemMatchesNamesExactly) {
    auto list = loadedList();
    EXPECT_EQ(list->findItem("cB"), 2u);
    // Upper and lower case differ, and "c" is not taken as the start of "cB". The answer 0 is free
    // to mean "not found" because positions start at 1.
    EXPECT_EQ(list->findItem("CB"), 0u);
    EXPECT_EQ(list->findItem("c"), 0u);
    EXPECT_EQ(list->findItem(Value{}), 0u);
}

TEST_F(VariableListTest, DetachGivesAListOfTheSameClassWithAnIndependentCopy) {
    struct Case {
        std::shared_ptr<DBGVariableList> list;
        const char* className;
    };
    const Case cases[] = {{DBGVARIABLELIST().New(session), "DBGVariableList"},
                          {DBGADAPTEDVARLIST().New(session), "DbgAdaptedVarList"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        c.list->add("n*", 1);
        // Detaching copies the variable at position 2 and does not move it; the source list still
        // counts 2 at the end.
        const auto detached = c.list->detachVarToList(2);
        ASSERT_TRUE(detached);
        EXPECT_EQ(detached->className(), c.className);
        EXPECT_EQ(detached->getOwner(), session);
        ASSERT_EQ(detached->count(), 1u);
        const VariablePtr copy = detached->getVariable(1);
        EXPECT_NE(copy, c.list->getVariable(2));
        EXPECT_EQ(copy->getName(), Value("cB"));
        // getSysData gives the variable's own record, so this edits the copy in place. The "x"
        // still found in the source shows that the two do not share a record.
        copy->getSysData().set(SD_VALUE_TEXT, "other");
        EXPECT_EQ(c.list->getVariable(2)->getSysData().at(SD_VALUE_TEXT), Value("x"));
        EXPECT_EQ(c.list->count(), 2u);
        // The detached list is not in auto-load mode, whatever its class.
        detached->refresh();
        // The type is 1 without the 16384, also for the DbgAdaptedVarList that would add it when
        // loaded itself.
        EXPECT_EQ(kernel->lastRefreshType, Value(1));
        // A position past the end gives a null pointer, not an empty list.
        EXPECT_FALSE(c.list->detachVarToList(3));
    }
}

TEST_F(VariableListTest, ModifyVarSendsTheAssignmentOfTheVariableAtThePosition) {
    auto list = loadedList();
    // The kernel answers each macro with the number 5 whatever is sent; the test looks at the text
    // of the macros.
    kernel->macroHandler = [](const std::string&) { return ScriptedKernel::typed("N", "5"); };
    Value error;
    EXPECT_EQ(list->modifyVar(1, "5", {}, error), Value(true));
    const Value block = Value::codeBlock("{|| 1 }");
    // A value that is not text has to be put into the macro in its text form, so the code block is
    // expected there as valueToText writes it.
    list->modifyVar(2, block, {}, error);
    ASSERT_EQ(kernel->macroLog.size(), 2u);
    // The variable is addressed by its handle in eight hexadecimal digits, not by name: 11 becomes
    // 0000000B and 12 becomes 0000000C.
    EXPECT_EQ(kernel->macroLog[0], "\\$HANDLE0000000B:=5");
    EXPECT_EQ(kernel->macroLog[1], "\\$HANDLE0000000C:=" + valueToText(block));
    // The list shows the new value only after its next refresh.
    EXPECT_EQ(list->getVariable(1)->getSysData().at(SD_VALUE_TEXT), Value("1"));
    // Without a variable at position 3 the answer is NIL and no macro goes out, so the log stays
    // at two entries.
    EXPECT_TRUE(list->modifyVar(3, "1", {}, error).isNil());
    EXPECT_EQ(kernel->macroLog.size(), 2u);
}

TEST_F(VariableListTest, MissingPositionsGiveNeutralAnswers) {
    auto list = loadedList();
    // The list has positions 1 and 2, so 0 and 3 test the nearest values outside on both sides.
    // The count at the end shows that no call created an entry.
    EXPECT_FALSE(list->setVarStyleIndex(0, 1));
    EXPECT_FALSE(list->setVarStyleIndex(3, 1));
    EXPECT_FALSE(list->getVariable(0));
    EXPECT_EQ(list->count(), 2u);
}

TEST_F(VariableListTest, SetListAdoptsTheVariablesAndDestroysThePrevious) {
    auto list = loadedList();
    const VariablePtr old = list->getVariable(1);
    // This variable is built directly, without a kernel call, so the list must take over this very
    // object, as the pointer comparison below checks.
    const VariablePtr replacement =
        DBGVariable::createVar("N", session, sysRecord("nZ", "9", "N", 16, 30));
    EXPECT_EQ(list->setList("nZ", 16, {replacement}, true), list);
    EXPECT_FALSE(old->getValid());
    ASSERT_EQ(list->count(), 1u);
    EXPECT_EQ(list->getVariable(1), replacement);
    list->refresh();
    // The storage type 16 and the final true passed to setList meet here: the true turned on
    // auto-load mode for a list of the plain class, which gives 16400.
    EXPECT_EQ(kernel->lastRefreshType, Value(16 | 16384));
}

TEST(Clone, GivesAnIndependentDeepCopy) {
    Value nested = Value::array({1, Value::array({"a"})});
    const Value copy = CLONE(nested);
    // The write goes to the inner array. A copy of the outer array alone would still share the
    // inner one, and nested would then show "b".
    copy.at(2).set(1, "b");
    EXPECT_EQ(nested.at(2).at(1), Value("a"));
    const auto variable = DBGVariable::createVar("C", nullptr, sysRecord("c", "x", "C"));
    const auto copied = CLONE(Value(variable)).as<DBGVariable>();
    ASSERT_TRUE(copied);
    EXPECT_NE(copied, variable);
    // The copied variable needs a record of its own as well; sharing it would carry the "y" over
    // to the original.
    copied->getSysData().set(SD_VALUE_TEXT, "y");
    EXPECT_EQ(variable->getSysData().at(SD_VALUE_TEXT), Value("x"));
    EXPECT_EQ(CLONE(Value(5)), Value(5));
}

// One deep copy copies each part once: an object held twice is one copy held twice, and a
// list that leads back to itself through its collection's cargo gives a copy that leads back
// to the copy (without the record of copied objects this recursed until the stack ran out).
TEST(Clone, CopiesEachObjectOnceAndCyclesThroughObjectsStayCycles) {
    const auto variable = DBGVariable::createVar("C", nullptr, sysRecord("c", "x", "C"));
    const Value twice = CLONE(Value::array({Value(variable), Value(variable)}));
    ASSERT_TRUE(twice.at(1).as<DBGVariable>());
    EXPECT_NE(twice.at(1).as<DBGVariable>(), variable);
    // Both positions must lead to one copy, as both led to one variable before; two equal but
    // separate copies would fail this comparison of pointers.
    EXPECT_EQ(twice.at(1).asObject(), twice.at(2).asObject());

    const auto list = DBGLIST().New();
    list->add(variable);
    list->add(variable);
    // This closes the circle: the list holds the collection, its cargo holds an array, and the
    // array holds the list.
    list->collection()->cargo = Value::array({Value(list)});
    const auto copy = CLONE(Value(list)).as<DBGList>();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, list);
    // The way back must end at the copy. If it ended at the original list, the copy would still be
    // tied to the objects it came from.
    EXPECT_EQ(copy->collection()->cargo.at(1).asObject(), copy);
    ASSERT_EQ(copy->count(), 2u);
    EXPECT_NE(copy->getItem(1), variable);
    EXPECT_EQ(copy->getItem(1), copy->getItem(2));
    // A copy started at the collection finds the same shape.
    const auto collection =
        std::dynamic_pointer_cast<DbgItemCollection>(list->collection()->deepCopy());
    ASSERT_TRUE(collection);
    EXPECT_NE(collection->cargo.at(1).asObject(), list);
    // From the copied collection the path goes through its cargo to the copied list and from there
    // to that list's collection, which has to be the one it started from and not a second copy.
    EXPECT_EQ(collection->cargo.at(1).as<DBGList>()->collection(), collection);
    // Break the cycles so the objects are freed.
    for (const auto& held : {list->collection(), copy->collection(), collection})
        held->cargo = Value();
}

TEST_F(VariableListTest, CloneOfAListIsAListOfTheSameClassWithCopiedItems) {
    const std::vector<std::shared_ptr<DBGList>> lists = {
        DBGVARIABLELIST().New(session),  DBGADAPTEDVARLIST().New(session),
        DBGEXPLOADEDVAR().New(session),  DBGEXPRESSIONLIST().New(session),
        DBGSETLIST().New(session),       DBGSETLOCALELIST().New(session),
        DBGMEMORYSTATE().New(session),   DBGTHREADLIST().New(session),
        DBGCALLSTACKLIST().New(session), DBGWORKAREALIST().New(session)};
    for (const auto& list : lists) {
        SCOPED_TRACE(list->className());
        const VariablePtr item = DBGVariable::createVar("C", session, sysRecord("c", "x", "C"));
        // Called through a DBGList pointer, this is the add that takes an item, not the variable
        // lists' add that loads by name pattern, so no kernel records are needed.
        list->add(item);
        const auto copy = CLONE(Value(list)).as<DBGList>();
        ASSERT_TRUE(copy);
        EXPECT_NE(copy, list);
        // The copy is made from a pointer to the base class, so comparing class names shows that
        // the derived class is not lost on the way.
        EXPECT_EQ(copy->className(), list->className());
        ASSERT_EQ(copy->count(), 1u);
        EXPECT_NE(copy->getItem(1), item);
        EXPECT_EQ(copy->getItem(1)->getName(), Value("c"));
    }
    // The instance variables come along: the copy of a loaded auto-load list refreshes with
    // the list's storage type and the auto-load bit.
    auto adapted = DBGADAPTEDVARLIST().New(session);
    adapted->add("n*", 2);
    const auto copy = CLONE(Value(adapted)).as<DBGVariableList>();
    ASSERT_TRUE(copy);
    copy->refresh();
    // The copy had no add of its own, so both parts of 2 | 16384, that is 16386, must have come
    // over from the original: the storage type and the auto-load mode.
    EXPECT_EQ(kernel->lastRefreshType, Value(2 | 16384));
}

}  // namespace
}  // namespace orl
