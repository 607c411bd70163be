// Inspection and remote calls over both kernels, stopped in Main before the call (line 43):
// locals, statics, privates and publics; evaluations and their errors; functions, class
// methods and methods called in the debuggee; base classes; an object seen as its super
// class.
#include "conformance_fixture.h"
#include "customers_play.h"

namespace orl::test {
namespace {

std::shared_ptr<DebugAPI> stoppedInMain(const std::string& file,
                                        const std::shared_ptr<DebugAPI>& session) {
    EXPECT_EQ(session->setBreakpoint(file, 43), Value(true));
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->getCurrentLine(), Value(43));
    return session;
}

TEST_P(Conformance, TheVariablesOfEveryStorageClassAtAStop) {
    const std::string file = source("customers");
    script([&](ScriptedKernel& k) { customers::program(k, file); },
           {[&](ScriptedKernel& k) { customers::inMainBeforeTheCall(k, file); }});
    const auto session = stoppedInMain(file, loaded("customers"));
    // The shown text is not always the value's own: an object shows its class, and an array of 25
    // elements shows its length while one of 3 is written out.
    const struct {
        const char* name;
        const char* letter;
        const char* shown;
    } expectedLocals[] = {
        {"nCount", "N", "42"},
        {"dBorn", "D", "19841224"},
        {"aItems", "A", "{1, \"two\", .T.}"},
        {"oCust", "O", "Object of Class CUSTOMER"},
        {"aPage", "A", "Array Len=25"},
        {"i", "N", "26"},
        {"lActive", "L", ".T."},
        {"bTwice", "B", "{|n| n * 2}"},
        {"xNothing", "U", "NIL"},
    };
    const VariableVector locals = session->getLocalVariables();
    // Must stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(locals.size(), std::size(expectedLocals));
    for (std::size_t i = 0; i < locals.size(); ++i) {
        SCOPED_TRACE(expectedLocals[i].name);
        EXPECT_EQ(locals[i]->getName(), Value(expectedLocals[i].name));
        EXPECT_EQ(locals[i]->getDataType(), Value(expectedLocals[i].letter));
        EXPECT_EQ(locals[i]->getValueStr(), Value(expectedLocals[i].shown));
        EXPECT_EQ(locals[i]->getStorageType(), Value(ST_LOCAL));
    }
    // The three getters run while this table is built, before the first check on it.
    const struct {
        const char* what;
        VariableVector variables;
        const char* name;
        const char* shown;
        long storage;
    } others[] = {
        {"statics", session->getStaticVariables(), "s_nShown", "0", ST_STATIC},
        {"privates", session->getPrivateVariables(), "p_nLevel", "1", ST_PRIVATE},
        {"publics", session->getPublicVariables(), "g_cTitle", "Customers", ST_PUBLIC},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.what);
        // Guards the reads of element 0 below; an empty list would make them undefined.
        ASSERT_EQ(other.variables.size(), 1u);
        EXPECT_EQ(other.variables[0]->getName(), Value(other.name)) << "as declared";
        EXPECT_EQ(other.variables[0]->getValueStr(), Value(other.shown));
        EXPECT_EQ(other.variables[0]->getStorageType(), Value(other.storage));
    }
    EXPECT_TRUE(session->getFieldVariables().empty()) << "no table is open";
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_P(Conformance, EvaluationsAndRemoteCallsRunInTheStoppedProgram) {
    const std::string file = source("customers");
    script([&](ScriptedKernel& k) { customers::program(k, file); },
           {[&](ScriptedKernel& k) { customers::inMainBeforeTheCall(k, file); }});
    const auto session = stoppedInMain(file, loaded("customers"));
    EXPECT_EQ(session->executeMacro("nCount + 1")->getValue(), Value(43));
    EXPECT_EQ(session->executeMacro("aItems[2]")->getValue(), Value("two"));
    EXPECT_EQ(session->executeMacro("oCust:describe()")->getValue(), Value("Miller 19841224"));
    // The scripted kernel has these same texts as error answers, so wording has to change in both
    // places.
    const struct {
        const char* expression;
        const char* error;
    } failures[] = {
        {"cMissing", "variable does not exist: CMISSING"},
        {"1 +", "syntax error"},
        {"nCount + \"x\"", "argument error: +"},
        {"oCust:nosuch()", "no exported method: NOSUCH"},
        {"aItems[9]", "bound error: array access"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.expression);
        Value error;
        // A failed evaluation returns a null pointer and puts the runtime's message into the
        // second argument.
        EXPECT_EQ(session->executeMacro(failure.expression, error), nullptr);
        EXPECT_EQ(error, Value(failure.error));
    }
    // callFunc returns a variable object, which is tested for null before use; callFuncPrivate
    // below returns the bare value, here -1.5 doubled to -3.
    const auto twice = session->callFunc("Twice", Value::array({21}));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->getValue(), Value(42));
    EXPECT_EQ(session->callFuncPrivate("Twice", Value::array({-1.5})), Value(-3));
    // The class name carries its own quotes because it goes into the expression as written:
    // ClassObject("Customer"):made(5). getBaseClassNames below takes the bare name.
    const auto made = session->callClassMethod("\"Customer\"", "made", Value::array({5}));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getValue(), Value(5));
    EXPECT_EQ(session->callClassMethodPrivate("\"Customer\"", "made", Value::array({2})), Value(2));
    // The description {{"PERSON", 1}} is reduced to its names; Person has no super class, so its
    // empty array stays empty.
    EXPECT_EQ(row(session->getBaseClassNames("Customer")), row({"PERSON"}));
    EXPECT_EQ(row(session->getBaseClassNames("Person")), row(Value::array()));
    EXPECT_EQ(session->executeMacro("IsDebug()")->getValue(), Value(false));
    // The evaluation before this call gave false, so the true after it shows that the call made
    // the change.
    session->setIsDebugTrue();
    EXPECT_EQ(session->executeMacro("IsDebug()")->getValue(), Value(true)) << "its debug mode";
    EXPECT_EQ(session->getCurrentLine(), Value(43)) << "still where it stopped";
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_P(Conformance, AnObjectIsCalledAndSeenAsItsSuperClass) {
    const std::string file = source("customers");
    script([&](ScriptedKernel& k) { customers::program(k, file); },
           {[&](ScriptedKernel& k) { customers::inMainBeforeTheCall(k, file); }});
    const auto session = stoppedInMain(file, loaded("customers"));
    const VariableVector locals = session->getLocalVariables();
    ASSERT_EQ(locals.size(), 9u);
    // The vector counts from 0, so oCust, the fourth local, is element 3. The cast gives null if
    // the variable is not an object variable.
    const auto customer = std::dynamic_pointer_cast<DBGObjVariable>(locals[3]);
    ASSERT_NE(customer, nullptr);
    EXPECT_EQ(customer->getClassName(), Value("CUSTOMER"));
    const auto described = customer->callMethod("describe");
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(described->getValue(), Value("Miller 19841224"));
    EXPECT_EQ(customer->callMethodPrivate("debugPrint"), Value("Customer(Miller, 7)"));
    // Changes how the value is shown: the default was "Object of Class CUSTOMER", with this style
    // the text comes from the object's own debugPrint method.
    EXPECT_TRUE(customer->setVarStyleIndex(3)) << "the user's style: debugPrint";
    EXPECT_EQ(customer->getValueStr(), Value("Customer(Miller, 7)"));
    // The cast is evaluated through the object's handle, which answers with an object of class
    // PERSON.
    const auto person = customer->castToBaseClass("Person");
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(person->getClassName(), Value("PERSON"));
    // Own members come first and inherited ones after them, so nId of Customer precedes cName and
    // dBorn of Person.
    const auto members = customer->explode();
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(row(members->getItemsAsArray()),
              row({Value::array({"nId", "7", "N", "member", "", ".T."}),
                   Value::array({"cName", "Miller", "C", "member", "", ".T."}),
                   Value::array({"dBorn", "19841224", "D", "member", "", ".T."})}));
    // A member changed through its own handle is the object's own.
    Value error;
    // This list counts from 1, so the first variable is nId. It is assigned through its member
    // handle and then read by way of oCust, which shows that both reach the same object.
    ASSERT_TRUE(members->getVariable(1)->modify("8", {}, error)) << row(error);
    EXPECT_EQ(session->executeMacro("oCust:nId")->getValue(), Value(8));
    EXPECT_EQ(session->unload(), Value(true));
}

}  // namespace
}  // namespace orl::test
