// Object variables: value texts, method calls and casts in the debuggee, members read from the
// kernel's member text through the super classes, temporary containers and their release.
#include "orldapi/variables/object_variable.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel_fixture.h"
#include "orldapi/core/value_text.h"
#include "orldapi/items/variable_list.h"
#include "orldapi/session/debug_api.h"
#include "orldapi/variables/records.h"
#include "system_data_records.h"
#include "value_printer.h"

namespace orl {
namespace {

using test::ScriptedKernel;
using test::sysRecord;

// Runs object variables against a scripted kernel whose answers are set in the test and whose
// received calls are logged, so both the result and the traffic to the debuggee can be checked.
// Method calls and casts become macro texts built on the object's handle text (26 is 1A in hex),
// while members are parsed from a member text looked up by handle and level. An object with a path
// has no handle of its own, so it is first assigned to a temporary container, read through it, and
// the container is released. The answers must be scripted before the variable is asked.
constexpr const char* kHandle26 = "\\$HANDLE0000001A";

// Joins the member names with commas. No list gives NIL and an empty list gives an empty text, so
// a test can tell the two results apart.
std::string names(const std::optional<VariableVector>& members) {
    std::string text;
    if (!members) return "NIL";
    for (const VariablePtr& member : *members)
        text += (text.empty() ? "" : ",") + member->getName().asString();
    return text;
}

class ObjectVariableTest : public test::ScriptedKernelTest {
protected:
    // The session needs an application handle before an object made with it is asked anything;
    // CallsThatCannotBeMadeAskNothing covers an object without one.
    void SetUp() override { session->handle = 5; }

    // Makes a new object variable on each call, so nothing read or set on one leaks into the next
    // check. The letter O in the record makes createVar choose the object class; with another
    // class the cast would give null.
    std::shared_ptr<DBGObjVariable> objectVar(const Value& path = {},
                                              std::shared_ptr<DebugAPI> owner = nullptr) {
        Value data = sysRecord("oCust", "Customer", "O", 1, 26);
        // Nil means that handle 26 is the object itself. An array gives the steps from handle 26
        // to the object, such as {3} for the third element.
        data.set(SD_PATH, path);
        // The fourth entry is the one that MembersThroughTwoLevelsOfSuperClasses looks for again
        // in the context of the members.
        data.set(SD_CONTEXT, Value::array({"MAIN", 1, 2, "ctx"}));
        return std::dynamic_pointer_cast<DBGObjVariable>(
            DBGVariable::createVar("O", owner ? owner : session, data));
    }

    std::shared_ptr<DebugAPI> session = std::make_shared<DebugAPI>();
};

TEST_F(ObjectVariableTest, ValueTextsByStyle) {
    // This answer is what style 64 shows: that style has the debuggee run debugPrint() on the
    // object and takes the returned text.
    kernel->macroAnswers[std::string(kHandle26) + ":debugPrint()"] =
        ScriptedKernel::typed("C", "Customer Smith");
    const struct {
        int style;
        Value shown;
    } cases[] = {{1, "Object of Class Customer"},
                 {128, "Object of Class Customer"},
                 {32, Value{}},
                 {64, "Customer Smith"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        const auto object = objectVar();
        // The style is set before the text is asked for, on an object no earlier round has used.
        object->getRepresentation()->style = c.style;
        EXPECT_EQ(object->getValueStr(), c.shown);
    }
    // An invalid object shows nil, although its record still holds the class name.
    const auto invalid = objectVar();
    invalid->setValid(false);
    EXPECT_TRUE(invalid->getValueStr().isNil());
    EXPECT_EQ(objectVar()->getClassName(), Value("Customer"));
    EXPECT_TRUE(objectVar()->getProperty("x").isNil());
}

TEST_F(ObjectVariableTest, CallMethodSendsTheCallAndWrapsTheResult) {
    // One answer for any macro text means the results cannot show what was sent; the macro log
    // compared at the end does that.
    kernel->macroHandler = [](const std::string&) { return ScriptedKernel::typed("N", "5"); };
    const auto object = objectVar();
    const VariablePtr result = object->callMethod("show");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->getDataType(), Value("N"));
    EXPECT_EQ(result->getValue(), Value(5));
    EXPECT_EQ(result->getOwner(), session);
    // Arguments are source texts and go into the parentheses as they stand, joined by commas:
    // {"1", "'x'"} becomes show(1,'x').
    object->callMethod("show", Value::array({"1", "'x'"}));
    // An argument that is not an array counts as no arguments, so total() is sent. This method
    // returns the bare value 5, where callMethod wraps it in a variable.
    EXPECT_EQ(object->callMethodPrivate("total", "not an array"), Value(5));
    // An object reached inside an array is named by its path.
    objectVar(Value::array({2, "oAddr"}))->callMethod("show");
    // Identifiers may hold underscores and digits.
    object->callMethod("_total_2");
    // The log keeps the order of the calls. In the fourth text the path {2, "oAddr"} has become
    // [2]:oAddr, a number turning into an index and a text into a send.
    const std::vector<std::string> sent = {
        std::string(kHandle26) + ":show()", std::string(kHandle26) + ":show(1,'x')",
        std::string(kHandle26) + ":total()", std::string(kHandle26) + "[2]:oAddr:show()",
        std::string(kHandle26) + ":_total_2()"};
    EXPECT_EQ(kernel->macroLog, sent);
}

TEST_F(ObjectVariableTest, CallsThatCannotBeMadeAskNothing) {
    // Handle and session stay usable here, so the changed type letter alone has to stop the call.
    const auto notAnObject = objectVar();
    notAnObject->setDataType("C");
    // Initialised with a null owner, so there is no session to supply an application handle. The
    // record itself is a proper object record.
    const auto noOwner = std::make_shared<DBGObjVariable>();
    noOwner->init(nullptr, sysRecord("o", "Customer", "O", 1, 26));
    const struct {
        const char* title;
        std::shared_ptr<DBGObjVariable> object;
        Value method;
    } cases[] = {{"data type C", notAnObject, "show"},
                 {"no application handle", noOwner, "show"},
                 {"method name not a text", objectVar(), 5},
                 // Only an identifier is spliced into the call: no name can add calls.
                 {"name with further calls", objectVar(), "show(),ErrorLevel(3),x"},
                 {"empty name", objectVar(), ""},
                 {"name starting with a digit", objectVar(), "1show"},
                 {"name with a blank", objectVar(), "show x"},
                 {"name with a send", objectVar(), "oAddr:show"},
                 {"name with an index", objectVar(), "aList[1]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Cleared in each round, so that a call found below belongs to the case named in the
        // trace.
        kernel->calls.clear();
        // The same name goes through all three entry points, because callMethod, callMethodPrivate
        // and castToBaseClass must all refuse before the kernel is reached. An empty call log is
        // the proof; a null result alone could also come from a failed call.
        EXPECT_FALSE(c.object->callMethod(c.method));
        EXPECT_TRUE(c.object->callMethodPrivate(c.method).isNil());
        EXPECT_FALSE(c.object->castToBaseClass(c.method));
        EXPECT_TRUE(kernel->calls.empty());
    }
}

TEST_F(ObjectVariableTest, FailedCallsAnswerNothing) {
    const auto object = objectVar();
    EXPECT_FALSE(object->callMethod("missing"));  // the scripted kernel answers an error
    // The private form reports the failure as nil, so a caller cannot tell it from a method that
    // returned NIL.
    EXPECT_TRUE(object->callMethodPrivate("missing").isNil());
}

TEST_F(ObjectVariableTest, CastToBaseClass) {
    // A cast is sent as the handle text, a colon and the class name, without the parentheses of a
    // method call.
    kernel->macroAnswers[std::string(kHandle26) + ":Person"] = ScriptedKernel::typed("O", "Person");
    kernel->macroAnswers[std::string(kHandle26) + ":Text"] = ScriptedKernel::typed("C", "abc");
    const auto object = objectVar();
    const auto person = object->castToBaseClass("Person");
    ASSERT_TRUE(person);
    EXPECT_EQ(person->getClassName(), Value("Person"));
    EXPECT_EQ(person->getOwner(), session);
    // The kernel does answer this one, but with the letter C. A cast result that is not an object
    // is dropped and null is returned.
    EXPECT_FALSE(object->castToBaseClass("Text"));
    // No answer is scripted for this class, so the kernel reports an error, which also ends in
    // null.
    EXPECT_FALSE(object->castToBaseClass("Unknown"));
    EXPECT_FALSE(object->castToBaseClass(5));
}

TEST_F(ObjectVariableTest, MembersThroughTwoLevelsOfSuperClasses) {
    // Keys pair a handle with a level: the object is asked at level 1, its super class 0x40 at
    // level 2 and that one's super class 0x50 at level 3. The blanks around the second member line
    // must not end up in its name or value.
    kernel->members[ScriptedKernel::memberKey(26, 1)] =
        "\\$HANDLE00000031;cName C: Smith\n"
        "  \\$HANDLE00000032; nAge  N: 42  \n"
        "Super Classes:\n"
        "\\$HANDLE00000040;Person";
    // This header has blanks around it and no colon, unlike the one above, and must still be
    // recognised. Otherwise the Base line would not be followed and lOk would be missing.
    kernel->members[ScriptedKernel::memberKey("\\$HANDLE00000040", 2)] =
        "\\$HANDLE00000041;dBorn D: 19800101\n"
        " Super Classes \n"
        "\\$HANDLE00000050;Base\n";
    kernel->members[ScriptedKernel::memberKey("\\$HANDLE00000050", 3)] =
        "\\$HANDLE00000051;lOk L: .T.";
    const auto object = objectVar();
    const auto members = object->getElements();
    // The object's own members come first, followed by the inherited ones level by level.
    EXPECT_EQ(names(members), "cName,nAge,dBorn,lOk");
    ASSERT_EQ(members->size(), 4u);
    const struct {
        const char* letter;
        long handle;
        // Nil marks a value that is not compared, as for dBorn, whose type and handle are still
        // checked.
        Value value;
    } expected[] = {{"C", 0x31, "Smith"}, {"N", 0x32, 42}, {"D", 0x41, Value{}}, {"L", 0x51, true}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const VariablePtr& member = (*members)[i];
        EXPECT_EQ(member->getDataType(), Value(expected[i].letter));
        EXPECT_EQ(member->getHandle(), Value(expected[i].handle));
        if (!expected[i].value.isNil()) {
            EXPECT_EQ(member->getValue(), expected[i].value);
        }
        EXPECT_EQ(member->getStorageType(), Value(64));
        // Inherited members too have the object itself as parent, not the super class whose text
        // named them.
        EXPECT_EQ(member->getSysData().at(SD_PARENT), object->getSysData());
        EXPECT_EQ(member->getContext().at(4), Value("ctx"));
        // A member line brings its own handle, so no path from the object is needed to reach the
        // member.
        EXPECT_TRUE(member->getPath().isNil());
        EXPECT_EQ(member->getOriginal(), object);
        EXPECT_EQ(member->getOwner(), session);
    }
    EXPECT_EQ((*members)[1]->getSysData().at(SD_VALUE_TEXT), Value("42"));
    // The object has no path, so its handle can be asked directly and no temporary container is
    // made.
    EXPECT_EQ(kernel->count("_DBGCONNEWNIL"), 0);
}

// Member texts that name super classes without end: a class among its own super classes, and
// a chain of ever new super classes. The reading ends instead of exhausting the stack.
TEST_F(ObjectVariableTest, SuperClassesThatNeverEndAreNotReadForever) {
    // Builds a member text with one member line, the header and one super-class line. The class
    // name is Next in all of them, so super classes can be told apart by handle only.
    const auto superClassText = [](long handle, const std::string& member, long next) {
        return HANDLETOSTR(handle) + ";" + member + " N: 1\nSuper Classes\n" + HANDLETOSTR(next) +
               ";Next";
    };
    // Far more levels than a reading may take, so that it has to end by its own rule and not
    // because the scripted texts run out.
    constexpr long kLevels = 400;
    // Handle 0x40 names itself as its super class, at every level the kernel is asked.
    kernel->members[ScriptedKernel::memberKey(26, 1)] = superClassText(0x31, "own", 0x40);
    for (long level = 2; level <= kLevels; ++level)
        kernel->members[ScriptedKernel::memberKey(HANDLETOSTR(0x40), level)] =
            superClassText(0x41, "inherited", 0x40);
    EXPECT_EQ(names(objectVar()->getElements()), "own,inherited");
    // One call for the object and one for 0x40. At level 2 the handle 0x40 names itself again and
    // is not asked at level 3, although a text is ready there.
    EXPECT_EQ(kernel->count("_DBGGETMEMBER"), 2);

    // Every level names a new super class.
    kernel->members.clear();
    kernel->calls.clear();
    kernel->members[ScriptedKernel::memberKey(26, 1)] = superClassText(0x31, "m1", 0x1002);
    // Level 2 is handle 0x1002 and names 0x1003, level 3 is 0x1003 and names 0x1004, and so on. No
    // handle repeats, so recognising known handles cannot end this chain; a limit has to.
    for (long level = 2; level <= kLevels; ++level)
        kernel->members[ScriptedKernel::memberKey(HANDLETOSTR(0x1000 + level), level)] =
            superClassText(0x31, "m" + std::to_string(level), 0x1000 + level + 1);
    const auto members = objectVar()->getElements();
    ASSERT_TRUE(members.has_value());
    EXPECT_LT(kernel->count("_DBGGETMEMBER"), kLevels);
    // Each text holds one member, so equal numbers show that no level that was read lost its
    // member or gave it twice.
    EXPECT_EQ(members->size(), static_cast<std::size_t>(kernel->count("_DBGGETMEMBER")));
    EXPECT_EQ(names(members).substr(0, 9), "m1,m2,m3,");
}

// A member text that names many super classes, each of which names them all again: read
// along every order of them, the reading would take factorially many kernel calls.
TEST_F(ObjectVariableTest, ManySuperClassesNamingEachOtherAreReadABoundedNumberOfTimes) {
    // A path that repeats no class ends at level 9: the object and then the eight classes. The
    // texts below go up to level 10, so such a path never meets an unscripted level.
    constexpr long kSuperClasses = 8;
    std::string text = HANDLETOSTR(0x31) + ";own N: 1\nSuper Classes";
    for (long i = 1; i <= kSuperClasses; ++i) text += "\n" + HANDLETOSTR(0x40 + i) + ";Class";
    kernel->members[ScriptedKernel::memberKey(26, 1)] = text;
    for (long i = 1; i <= kSuperClasses; ++i)
        for (long level = 2; level <= kSuperClasses + 2; ++level)
            kernel->members[ScriptedKernel::memberKey(HANDLETOSTR(0x40 + i), level)] = text;
    const auto members = objectVar()->getElements();
    ASSERT_TRUE(members.has_value());
    // The members of the super classes are still read; the bound on the calls must not be met by
    // ignoring them.
    EXPECT_EQ(names(members).substr(0, 8), "own,own,");
    // Far fewer than the orders of eight classes (8! = 40320).
    EXPECT_LT(kernel->count("_DBGGETMEMBER"), 1000);
}

TEST_F(ObjectVariableTest, ShortAndGarbledMemberTexts) {
    const struct {
        const char* title;
        Value text;
        // NIL stands for no list, an empty text for a list without names. A line without a handle
        // part ends the reading, so c is never reached, while a line that merely lacks its colon
        // is skipped and b is still read.
        const char* members;
    } cases[] = {
        {"empty text", "", "NIL"},
        {"no handle part ends the reading",
         "\\$HANDLE00000031;a C: 1\n;b C: 2\n\\$HANDLE00000033;c C: 3", "a"},
        {"no semicolon ends the reading", "garbage\n\\$HANDLE00000032;b C: 2", ""},
        {"line without colon is skipped", "\\$HANDLE00000031;broken\n\\$HANDLE00000032;b C: 2",
         "b"},
        {"nothing after the semicolon", "\\$HANDLE00000031;", ""},
        {"colon first", "\\$HANDLE00000031;:", ""},
        {"letter only", "\\$HANDLE00000031;C:", ""},
        {"header without super classes", "\\$HANDLE00000031;a C: 1\nSuper Classes", "a"},
        {"super-class line without handle", "\\$HANDLE00000031;a C: 1\nSuper Classes\nnone\n", "a"},
        {"trailing line feeds", "\\$HANDLE00000031;a C: 1\n\n\n", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Replaces the text of the previous case under the same key, and a new object then reads
        // it.
        kernel->members[ScriptedKernel::memberKey(26, 1)] = c.text.asString();
        kernel->calls.clear();
        const auto members = objectVar()->getElements();
        EXPECT_EQ(names(members), c.members);
        // Only the object's own level is asked: no bogus super-class handle was followed.
        EXPECT_EQ(kernel->count("_DBGGETMEMBER"), 1);
    }
    kernel->members[ScriptedKernel::memberKey(26, 1)] = "\\$HANDLE00000031;C:";
    const auto members = objectVar()->getElements();
    // The names alone cannot show this case, since one member with an empty name joins to the same
    // text as an empty list. The size tells them apart: C: is a member with a type letter but no
    // name or value.
    ASSERT_EQ(members->size(), 1u);
    EXPECT_EQ((*members)[0]->getDataType(), Value("C"));
    EXPECT_EQ((*members)[0]->getSysData().at(SD_VALUE_TEXT), Value(""));
}

TEST_F(ObjectVariableTest, ElementOfAnArrayIsReadFromATemporaryContainer) {
    // The scripted kernel hands out F001 as its first container, and the member text is filed
    // under that handle, not under 26.
    kernel->members[ScriptedKernel::memberKey("\\$HANDLE0000F001", 1)] =
        "\\$HANDLE00000031;cName C: Smith";
    const auto element = objectVar(Value::array({3}));
    const auto members = element->getElements();
    EXPECT_EQ(names(members), "cName");
    // The order matters: the container must exist before the element is assigned to it, and it may
    // be released only after the members were read through its handle.
    const std::vector<std::string> expectedCalls = {"_DBGCONNEWNIL", "_DBGEXECUTEMACRO",
                                                    "_DBGGETMEMBER", "_DBGCONRELEASE"};
    EXPECT_EQ(kernel->calls, expectedCalls);
    ASSERT_EQ(kernel->macroLog.size(), 1u);
    // The element is reached by source text, here index 3 on handle 26, and assigned to the
    // container.
    EXPECT_EQ(kernel->macroLog[0], std::string("\\$HANDLE0000F001 := ") + kHandle26 + "[3]");
    EXPECT_EQ(kernel->containersReleased, 1);
}

// A kernel that records which container handle texts it hands out and takes back.
class ContainerKernel : public ScriptedKernel {
public:
    // The base kernel is called even when refusing, so its call is still logged and the text still
    // lands in made. The caller sees an empty handle text instead.
    Value _DBGCONNEWNIL() override {
        const Value handleText = ScriptedKernel::_DBGCONNEWNIL();
        made.push_back(handleText.asString());
        return refuse ? Value("") : handleText;
    }
    Value _DBGCONRELEASE(const Value& handleText) override {
        released.push_back(handleText.asString());
        return ScriptedKernel::_DBGCONRELEASE(handleText);
    }
    bool refuse = false;
    std::vector<std::string> made;
    std::vector<std::string> released;
};

TEST(ObjectContainers, EveryContainerIsReleasedOnceOverAnExploreAndDestroyCycle) {
    const auto kernel = std::make_shared<ContainerKernel>();
    test::KernelGuard guard(kernel);
    const auto session = std::make_shared<DebugAPI>();
    kernel->macroAnswers[std::string("Len(") + kHandle26 + ")"] = ScriptedKernel::typed("N", "3");
    kernel->elementsHandler = [](const Value&, const Value&, const Value&) {
        Value records = Value::array();
        for (int k = 1; k <= 3; ++k)
            records.append(Value::array({"[" + std::to_string(k) + "]", "Customer", "O"}));
        return records;
    };
    // Each container handle gets its own member text, so the three elements must receive F001,
    // F002 and F003 in turn to find their members.
    for (int k = 1; k <= 3; ++k)
        kernel->members[ScriptedKernel::memberKey("\\$HANDLE0000F00" + std::to_string(k), 1)] =
            "\\$HANDLE0000003" + std::to_string(k) + ";cName C: n" + std::to_string(k);

    const auto array =
        DBGVariable::createVar("A", session, sysRecord("aCust", "{...}", "A", 1, 26));
    const auto elements = array->explode();
    ASSERT_EQ(elements->count(), 3u);
    std::vector<std::shared_ptr<DbgExploadedVar>> memberLists;
    for (const VariablePtr& element : elements->getVariables()) {
        memberLists.push_back(element->explode());
        EXPECT_EQ(memberLists.back()->count(), 1u);
        // Checked inside the loop: a container is given back before explode returns, not when the
        // list is destroyed later.
        EXPECT_EQ(kernel->containersMade, kernel->containersReleased);
    }
    for (const auto& list : memberLists) list->refresh();
    for (const auto& list : memberLists) list->destroy();
    elements->destroy();
    array->destroy();

    // Still three after refreshing and destroying the lists, so neither step makes a container or
    // releases one again.
    EXPECT_EQ(kernel->count("_DBGCONNEWNIL"), 3);
    EXPECT_EQ(kernel->count("_DBGCONRELEASE"), 3);
    // Comparing the texts in order is stronger than comparing counts, which would also agree if
    // one handle were released twice and another never.
    EXPECT_EQ(kernel->released, kernel->made);

    // A kernel that hands out no container: nothing to read, nothing to give back.
    kernel->refuse = true;
    kernel->calls.clear();
    const auto element = DBGVariable::createVar("O", session, [] {
        Value data = sysRecord("o", "Customer", "O", 1, 26);
        // The path makes the variable need a container; without it, handle 26 would be read
        // directly and the refusal would not matter.
        data.set(SD_PATH, Value::array({1}));
        return data;
    }());
    // No list at all, rather than an empty one, when the members could not be asked for.
    EXPECT_FALSE(element->getElements());
    EXPECT_EQ(kernel->count("_DBGCONRELEASE"), 0);
    EXPECT_EQ(kernel->count("_DBGGETMEMBER"), 0);
}

TEST_F(ObjectVariableTest, ExplodeGivesAListOfTheMembers) {
    kernel->members[ScriptedKernel::memberKey(26, 1)] =
        "\\$HANDLE00000031;cName C: Smith\n\\$HANDLE00000032;nAge N: 42";
    const auto object = objectVar();
    object->setStorageType(16);
    const auto list = object->explode();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 2u);
    EXPECT_EQ(list->getVariable(2)->getName(), Value("nAge"));
    EXPECT_EQ(list->getOwner(), session);
    list->refresh();
    // Refreshing the list passes on the storage type set on the object, 16, not the 64 that its
    // members carry.
    EXPECT_EQ(kernel->lastRefreshType, Value(16));

    kernel->members.clear();
    // An object without a member text still explodes into a list, so the caller needs no null
    // check for it.
    EXPECT_EQ(objectVar()->explode()->count(), 0u);
}

TEST(IvarHandle, HandlePartOfAMemberLine) {
    const struct {
        Value line;
        std::string handle;
        // The position of the first semicolon, counted from 1, or 0 when there is none. The handle
        // text has 16 characters, so its semicolon is at 17; in a;b;c it is at 2.
        Value position;
    } cases[] = {{"\\$HANDLE00000031;cName C: x", "\\$HANDLE00000031", 17},
                 {"no semicolon", "", 0},
                 {";starts", "", 1},
                 {"a;b;c", "a", 2},
                 {Value{}, "", 0},
                 {5, "", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(valueToText(c.line));
        // Starts at a value no case expects, so a position left unwritten would be noticed.
        Value position = 99;
        EXPECT_EQ(_DBGGETIVARHANDLE(c.line, position), c.handle);
        EXPECT_EQ(position, c.position);
    }
}

}  // namespace
}  // namespace orl
