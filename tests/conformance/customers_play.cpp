// Canned answers for programs/customers.tvx, as the real runtime gives them (the handles are
// those the agent hands out in the order the library asks).
#include "customers_play.h"

#include "orldapi/core/value_text.h"
#include "orldapi/variables/records.h"
#include "orldapi/session/kernel.h"
#include "orldapi/variables/storage_types.h"
#include "system_data_records.h"

namespace orl::test::customers {
namespace {

const char* const kMessage = "ProcName()+\"(), LINE: \"+LTrim(Str(ProcLine()))";

std::string callStack(int line) {
    return "0:SHOWCUSTOMER " + std::to_string(line) + "\n1:MAIN 43\n";
}

// A variable list record as the agent gives it: its context names the frame.
Value local(const std::string& name, const std::string& valueText, const std::string& letter,
            long handle, const std::string& procedure) {
    Value record = sysRecord(name, valueText, letter, ST_LOCAL, handle);
    record.set(SD_CONTEXT, Value::array({1, 1, procedure, procedure}));
    return record;
}

// Assignments through a handle text ("\$HANDLE00000002:=100") change the slot the handle
// names, as the program's own variable.
std::optional<std::string> assignThroughHandle(ScriptedKernel& kernel,
                                               const std::string& expression) {
    const std::string marker = "\\$HANDLE";
    const auto assign = expression.find(":=");
    if (expression.rfind(marker, 0) != 0 || assign != 16) return std::nullopt;
    const Value handle = _DBGSTRHANDLETONUM(expression.substr(0, 16));
    const std::string text = expression.substr(assign + 2);
    const std::string letter = textToValue(text, "N").isNumber() ? "N" : "C";
    kernel.slotValues[ScriptedKernel::slotKey(handle)] = {text, letter};
    return ScriptedKernel::typed(letter, text);
}

}  // namespace

void program(ScriptedKernel& kernel, const std::string& file) {
    kernel.runState = 1;
    kernel.positionKnown = false;
    kernel.files = Value::array({file});
    kernel.modules = Value::array({"CUSTOMERS"});
    kernel.moduleFiles["CUSTOMERS"] = Value::array({file});
    kernel.moduleOfFile[file] = "CUSTOMERS";
    const Value procedures =
        Value::array({"@PERSON@I@INIT", "@PERSON@I@DESCRIBE", "@CUSTOMER@I@DEBUGPRINT",
                      "@CUSTOMER@I@MADE", "MAIN", "SHOWCUSTOMER", "TWICE"});
    kernel.procedures[file] = procedures;
    kernel.procedures["CUSTOMERS"] = procedures;
    const struct {
        const char* name;
        int line;
    } firstLines[] = {{"MAIN", 33}, {"SHOWCUSTOMER", 47}, {"TWICE", 54},
                      {"(I)PERSON:INIT", 12}, {"@PERSON@I@INIT", 12}};
    for (const auto& first : firstLines) kernel.firstLines[{file, first.name}] = first.line;
    for (std::size_t i = 1; i <= procedures.len(); ++i) {
        const int starts[] = {12, 17, 27, 30, 33, 47, 54};
        kernel.procedureStarts[file][starts[i - 1]] = procedures.at(i).asString();
    }
    kernel.contextKnown = false;
    kernel.lineInfo = Value::array({7,  13, 14, 15, 18, 21, 28, 31, 34, 35, 36, 37, 38,
                                    39, 41, 42, 43, 44, 45, 48, 49, 50, 51, 52, 55});
    for (int line = 1; line <= 200; ++line) {
        bool runs = false;
        for (std::size_t i = 1; i <= kernel.lineInfo.len(); ++i)
            runs = runs || kernel.lineInfo.at(i) == Value(line);
        if (!runs) kernel.refusedBreakpoints.insert({file, line});
    }
    kernel.threads = Value::array({"*1 1   471 "});
    kernel.context = Value::array({1, 0, "MAIN"});
    kernel.macroHandler = [&kernel](const std::string& expression) {
        return assignThroughHandle(kernel, expression);
    };
}

void inShowCustomer(ScriptedKernel& kernel, const std::string& file, int line, int nCount) {
    const std::string count = std::to_string(nCount);
    const std::string twice = std::to_string(2 * nCount);
    kernel.positionKnown = true;
    kernel.contextKnown = true;
    kernel.currentFile = file;
    kernel.currentLine = line;
    kernel.context = Value::array({1, 0, "SHOWCUSTOMER"});
    // The caller's frame made the context: Main's variables.
    kernel.onSetProcedure = [&kernel](const std::string& procedure) {
        if (procedure == "MAIN") kernel.macroAnswers = {{"Len(aPage)", "N: 25"}};
    };
    kernel.callStack = callStack(line);
    kernel.locals = Value::array({"\\$HANDLE00000001 L1 oCust O: CUSTOMER",
                                  "\\$HANDLE00000002 L2 nCount N: " + count,
                                  "\\$HANDLE00000003 L3 cName C: Miller"});
    kernel.varLists["*"] = Value::array({local("oCust", "CUSTOMER", "O", 1, "SHOWCUSTOMER"),
                                         local("nCount", count, "N", 2, "SHOWCUSTOMER"),
                                         local("cName", "Miller", "C", 3, "SHOWCUSTOMER")});
    kernel.slotValues[ScriptedKernel::slotKey(2)] = {count, "N"};
    kernel.members["1#1"] = "\\$HANDLE00000004;nId N: 7\nSuper Classes:\n\\$HANDLE00000005;PERSON";
    kernel.members["\\$HANDLE00000005#2"] =
        "\\$HANDLE00000006;cName C: Miller\n\\$HANDLE00000007;dBorn D: 19841224";
    kernel.macroAnswers = {
        {"nCount > 40", ScriptedKernel::typed("L", nCount > 40 ? ".T." : ".F.")},
        {kMessage, "C: SHOWCUSTOMER(), LINE: " + std::to_string(line)},
        {"nCount", "N: " + count},
        {"nCount * 2", "N: " + twice},
        {"Twice(nCount)", "N: " + twice},
    };
}

void inMainAfterTheCall(ScriptedKernel& kernel, const std::string& file, int nCount) {
    kernel.currentFile = file;
    kernel.currentLine = 44;
    kernel.context = Value::array({1, 0, "MAIN"});
    kernel.callStack = "0:MAIN 44\n";
    kernel.macroAnswers = {{"nCount", "N: " + std::to_string(nCount)},
                           {kMessage, "C: MAIN(), LINE: 44"}};
}

void ended(ScriptedKernel& kernel) {
    kernel.positionKnown = false;
    kernel.runState = 0;
    kernel.exitCode = 0;
    kernel.threads = Value::array();
    kernel.callStack.clear();
}

}  // namespace orl::test::customers
