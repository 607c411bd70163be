// Canned answers for programs/customers.tvx, as the real runtime gives them (the handles are
// those the agent hands out in the order the library asks).
#include "customers_play.h"

#include <map>

#include "orldapi/core/deep_copy.h"
#include "orldapi/core/value_text.h"
#include "orldapi/session/kernel.h"
#include "orldapi/variables/records.h"
#include "orldapi/variables/storage_types.h"
#include "system_data_records.h"

namespace orl::test::customers {
namespace {

// Fills a ScriptedKernel with the texts and records a debugging session reads while it follows one
// small program from load to end. program comes first; a stop function then overwrites the
// position and frame and, depending on the stop, the variables and macro answers. Several stop
// functions replace the whole macroAnswers map, so settings, which adds to it and wraps the
// current macroHandler, has to run after them. Handle numbers tie the parts together: local texts,
// records, slots, member lists and assignment handlers must agree on which variable a number
// names.
const char* const kMessage = "ProcName()+\"(), LINE: \"+LTrim(Str(ProcLine()))";

// Frame 0 is ShowCustomer at the given line and frame 1 stays at 43, the line of the call:
// callStack(50) gives "0:SHOWCUSTOMER 50", then "1:MAIN 43", each ended by a newline.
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
    // One backslash and "$HANDLE" make 8 characters; with the 8 digits after them a handle text is
    // 16 long, the number used for every cut below.
    const std::string marker = "\\$HANDLE";
    const auto assign = expression.find(":=");
    // The rfind at position 0 is a prefix test. An assignment sign before position 16 would make
    // the length assign - 16 wrap around, so it is refused too; nullopt tells the caller that this
    // is no handle assignment.
    if (expression.rfind(marker, 0) != 0 || assign == std::string::npos || assign < 16)
        return std::nullopt;
    const Value handle = _DBGSTRHANDLETONUM(expression.substr(0, 16));
    // A path of positions after the handle: "[12]".
    Value path;
    // In "\$HANDLE00000005[12]:=99" the sign stands at 20, so 4 characters are taken: "[12]". For
    // a whole variable the sign stands at 16 and the text is empty, which leaves path unset
    // instead of an empty array.
    const std::string positions = expression.substr(16, assign - 16);
    if (!positions.empty()) {
        path = Value::array();
        // Each round takes one bracket pair: "[2][3]" appends 2, moves to position 3, appends 3
        // and ends at 6. A missing bracket gives up the whole assignment before any slot is
        // changed.
        for (std::size_t at = 0; at < positions.size();) {
            const auto close = positions.find(']', at);
            if (positions[at] != '[' || close == std::string::npos) return std::nullopt;
            path.append(textToValue(positions.substr(at + 1, close - at - 1), "N"));
            at = close + 1;
        }
    }
    const std::string text = expression.substr(assign + 2);
    // Two types are told apart here: text that reads as a number is N, everything else is C.
    // Values of other types need their own answers, as inMainBeforeTheCall has for xNothing.
    const std::string letter = textToValue(text, "N").isNumber() ? "N" : "C";
    kernel.slotValues[ScriptedKernel::slotKey(handle, path)] = {text, letter};
    // Reading aPage[12] by name goes through macroAnswers, not through the slot, so both must
    // change. The line test matters because handle 5 is aPage in Main at 43, while in ShowCustomer
    // with firstHandle 1 it is the PERSON part of oCust.
    if (expression.rfind("\\$HANDLE00000005[12]", 0) == 0 && kernel.currentLine == Value(43))
        kernel.macroAnswers["aPage[12]"] = ScriptedKernel::typed(letter, text);
    return ScriptedKernel::typed(letter, text);
}

}  // namespace

// Puts the kernel back to a state without position or context and installs the plain assignment
// handler, so a stop function called before it would lose its work.
void program(ScriptedKernel& kernel, const std::string& file) {
    kernel.runState = 1;
    kernel.positionKnown = false;
    kernel.files = Value::array({file});
    kernel.modules = Value::array({"CUSTOMERS"});
    kernel.moduleFiles["CUSTOMERS"] = Value::array({file});
    kernel.moduleOfFile[file] = "CUSTOMERS";
    // The order must match starts below, which is paired with these names by position.
    const Value procedures =
        Value::array({"@PERSON@I@INIT", "@PERSON@I@DESCRIBE", "@CUSTOMER@I@DEBUGPRINT",
                      "@CUSTOMER@C@MADE", "MAIN", "SHOWCUSTOMER", "TWICE"});
    kernel.procedures[file] = procedures;
    kernel.procedures["CUSTOMERS"] = procedures;
    const struct {
        const char* name;
        int line;
    } firstLines[] = {{"MAIN", 33},
                      {"SHOWCUSTOMER", 47},
                      {"TWICE", 54},
                      {"(I)PERSON:INIT", 12},
                      {"@PERSON@I@INIT", 12}};
    for (const auto& first : firstLines) kernel.firstLines[{file, first.name}] = first.line;
    // Value arrays count from 1 and starts from 0: i = 6 pairs SHOWCUSTOMER with starts[5], 47. A
    // procedure added to the list needs its start line here, or the read runs past the array.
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
    // The handler holds a reference to this kernel, so a copy of the kernel would carry a handler
    // that still changes the first one.
    kernel.macroHandler = [&kernel](const std::string& expression) {
        return assignThroughHandle(kernel, expression);
    };
}

// The same three locals are given as texts, as records and as slots, and the three forms must
// agree. With nCount 42 and firstHandle 1 they hold handles 1 to 3, the members of oCust take 4 to
// 7, and the doubled count is 84.
void inShowCustomer(ScriptedKernel& kernel, const std::string& file, int line, int nCount,
                    int firstHandle) {
    const std::string count = std::to_string(nCount);
    const std::string twice = std::to_string(2 * nCount);
    const auto handle = [firstHandle](int offset) {
        return HANDLETOSTR(static_cast<double>(firstHandle + offset));
    };
    kernel.positionKnown = true;
    kernel.contextKnown = true;
    kernel.currentFile = file;
    kernel.currentLine = line;
    kernel.context = Value::array({1, 0, "SHOWCUSTOMER"});
    // The caller's frame made the context: Main's variables.
    kernel.onSetProcedure = [&kernel](const std::string& procedure) {
        if (procedure != "MAIN") return;
        kernel.macroAnswers = {{"Len(aPage)", "N: 25"},
                               {"aPage[2]", "N: 20"},
                               {"nCount * 2", "N: 84"},
                               {"oCust:cName", "C: Miller"}};
    };
    kernel.callStack = callStack(line);
    kernel.locals =
        Value::array({handle(0) + " L1 oCust O: CUSTOMER", handle(1) + " L2 nCount N: " + count,
                      handle(2) + " L3 cName C: Miller"});
    kernel.varLists["*"] =
        Value::array({local("oCust", "CUSTOMER", "O", firstHandle, "SHOWCUSTOMER"),
                      local("nCount", count, "N", firstHandle + 1, "SHOWCUSTOMER"),
                      local("cName", "Miller", "C", firstHandle + 2, "SHOWCUSTOMER")});
    // A slot holds the text first and the type letter second; for an object the text is its class
    // name.
    kernel.slotValues[ScriptedKernel::slotKey(firstHandle)] = {"CUSTOMER", "O"};
    kernel.slotValues[ScriptedKernel::slotKey(firstHandle + 1)] = {count, "N"};
    kernel.slotValues[ScriptedKernel::slotKey(firstHandle + 2)] = {"Miller", "C"};
    // The object is looked up by its plain number, its super class part by the handle text given
    // in the first answer. With firstHandle 1, "1#1" names nId as handle 4 and PERSON as 5, and
    // "\$HANDLE00000005#2" then names cName and dBorn as 6 and 7.
    kernel.members[std::to_string(firstHandle) + "#1"] =
        handle(3) + ";nId N: 7\nSuper Classes:\n" + handle(4) + ";PERSON";
    kernel.members[handle(4) + "#2"] =
        handle(5) + ";cName C: Miller\n" + handle(6) + ";dBorn D: 19841224";
    // aPage is a local of Main, so it answers with an error until the context moves to the caller.
    // The condition follows the argument: 42 gives .T., 40 gives .F.
    kernel.macroAnswers = {
        {"nCount > 40", ScriptedKernel::typed("L", nCount > 40 ? ".T." : ".F.")},
        {kMessage, "C: SHOWCUSTOMER(), LINE: " + std::to_string(line)},
        {"nCount", "N: " + count},
        {"nCount * 2", "N: " + twice},
        {"Twice(nCount)", "N: " + twice},
        {"oCust:cName", "C: Miller"},
        {"aPage[2]", ScriptedKernel::error("variable does not exist: APAGE")},
    };
}

// Sets the position, frame and call stack but leaves the variables and macro answers as they were.
void inMainAt(ScriptedKernel& kernel, const std::string& file, int line) {
    kernel.positionKnown = true;
    kernel.contextKnown = true;
    kernel.currentFile = file;
    kernel.currentLine = line;
    kernel.context = Value::array({1, 0, "MAIN"});
    kernel.callStack = "0:MAIN " + std::to_string(line) + "\n";
}

void inPersonInit(ScriptedKernel& kernel, const std::string& file) {
    // Comes first because it also writes MAIN into the context and the call stack, which the next
    // two lines replace with the frame of init.
    inMainAt(kernel, file, 13);
    kernel.context = Value::array({1, 0, "@PERSON@I@INIT"});
    kernel.callStack = "0:@PERSON@I@INIT 13\n1:MAIN 41\n";
    kernel.locals = Value::array(
        {"\\$HANDLE00000001 L1 cName C: Miller", "\\$HANDLE00000002 L2 dBorn D: 19841224"});
    kernel.macroAnswers = {{"Self:cName", "C: "}};
}

// Main's nine locals hold handles 1 to 9 in this order, and the member keys, element handler and
// assignment handler below rely on those numbers. The macro answers and the handler set by program
// are replaced.
void inMainBeforeTheCall(ScriptedKernel& kernel, const std::string& file) {
    kernel.positionKnown = true;
    kernel.contextKnown = true;
    kernel.currentFile = file;
    kernel.currentLine = 43;
    kernel.context = Value::array({1, 0, "MAIN"});
    kernel.callStack = "0:MAIN 43\n";
    std::string page = "{";
    // Gives "{10, 20, ..., 250}"; the separator is left out before the first element.
    for (int i = 1; i <= 25; ++i) page += (i > 1 ? ", " : "") + std::to_string(i * 10);
    page += "}";
    // i is 26 because the loop over 25 elements leaves its counter one past the end.
    kernel.locals = Value::array({
        "\\$HANDLE00000001 L1 nCount N: 42",
        "\\$HANDLE00000002 L2 dBorn D: 19841224",
        "\\$HANDLE00000003 L3 aItems A: {1, \"two\", .T.}",
        "\\$HANDLE00000004 L4 oCust O: CUSTOMER",
        "\\$HANDLE00000005 L5 aPage A: " + page,
        "\\$HANDLE00000006 L6 i N: 26",
        "\\$HANDLE00000007 L7 lActive L: .T.",
        "\\$HANDLE00000008 L8 bTwice B: {|n| n * 2}",
        "\\$HANDLE00000009 L9 xNothing U: NIL",
    });
    // Keep the order of the texts above: the handle of a record is its index here plus 1, so i at
    // index 5 gets handle 6.
    const struct {
        const char* name;
        std::string valueText;
        const char* letter;
    } variables[] = {{"nCount", "42", "N"},
                     {"dBorn", "19841224", "D"},
                     {"aItems", "{1, \"two\", .T.}", "A"},
                     {"oCust", "CUSTOMER", "O"},
                     {"aPage", page, "A"},
                     {"i", "26", "N"},
                     {"lActive", ".T.", "L"},
                     {"bTwice", "{|n| n * 2}", "B"},
                     {"xNothing", "NIL", "U"}};
    // Starts from an empty array, since records left from a former stop would shift positions 1
    // and 5, which are read below.
    kernel.varLists["*"] = Value::array();
    for (std::size_t i = 0; i < std::size(variables); ++i)
        kernel.varLists["*"].append(local(variables[i].name, variables[i].valueText,
                                          variables[i].letter, static_cast<long>(i) + 1, "MAIN"));
    // Copies, because the handler below changes the nCount record inside the "*" list and the
    // lists by name should not share that record.
    kernel.varLists["nCount"] = Value::array({deepCopy(kernel.varLists["*"].at(1))});
    kernel.varLists["aPage"] = Value::array({deepCopy(kernel.varLists["*"].at(5))});
    // The elements of aItems (handle 3) and aPage (handle 5), clipped to the array.
    kernel.elementsHandler = [](const Value& sysData, const Value& start, const Value& count) {
        Value all = Value::array();
        const Value handle = sysData.at(SD_HANDLE);
        if (handle == Value(3)) {
            all = Value::array({Value::array({"[1]", "1", "N"}), Value::array({"[2]", "two", "C"}),
                                Value::array({"[3]", ".T.", "L"})});
        } else if (handle == Value(5)) {
            for (int i = 1; i <= 25; ++i)
                all.append(
                    Value::array({"[" + std::to_string(i) + "]", std::to_string(i * 10), "N"}));
        }
        Value range = Value::array();
        // Asked for 10 elements of aPage from 20 on, it gives 20 to 25 and stops at 26. A start
        // below 1, or a handle other than 3 and 5, gives an empty array.
        for (long long i = start.asInteger(); i < start.asInteger() + count.asInteger(); ++i) {
            if (i < 1 || i > static_cast<long long>(all.len())) break;
            // An element carries the handle of its array and is told apart by its name, such as
            // "[12]"; this is the path assignThroughHandle takes apart.
            Value record = sysRecord(all.at(i).at(1).asString(), all.at(i).at(2).asString(),
                                     all.at(i).at(3).asString(), ST_LOCAL,
                                     static_cast<long>(handle.asInteger()));
            range.append(record);
        }
        return range;
    };
    // Handle 0A is s_nShown here and nId in the member list below; an assignment of 8 through it
    // is played as one to nId.
    kernel.statics = Value::array({"\\$HANDLE0000000A S1 s_nShown N: 0"});
    // Privates stand under 2 and publics under 1. The texts end in a blank, which the values the
    // tests expect do not have.
    kernel.privatePublicTexts = {{2, "\\$HANDLE0000000B P1 p_nLevel N: 1 "},
                                 {1, "\\$HANDLE0000000C G1 g_cTitle C: Customers "}};
    kernel.members["4#1"] = "\\$HANDLE0000000A;nId N: 7\nSuper Classes:\n\\$HANDLE0000000B;PERSON";
    kernel.members["\\$HANDLE0000000B#2"] =
        "\\$HANDLE0000000C;cName C: Miller\n\\$HANDLE0000000D;dBorn D: 19841224";
    // Some calls stand here twice, by variable name for a typed expression and by handle text for
    // a call made on the variable itself, as with describe.
    kernel.macroAnswers = {
        {"Len(\\$HANDLE00000003)", "N: 3"},
        {"Len(\\$HANDLE00000005)", "N: 25"},
        {"nCount + 1", "N: 43"},
        {"aItems[2]", "C: two"},
        {"aPage[12]", "N: 120"},
        {"\"Miller\"", "C: Miller"},
        {"oCust:describe()", "C: Miller 19841224"},
        {"\\$HANDLE00000004:describe()", "C: Miller 19841224"},
        {"\\$HANDLE00000004:debugPrint()", "C: Customer(Miller, 7)"},
        {"\\$HANDLE00000004:Person", "O: PERSON"},
        {"cMissing", ScriptedKernel::error("variable does not exist: CMISSING")},
        {"1 +", ScriptedKernel::error("syntax error")},
        {"nCount + \"x\"", ScriptedKernel::error("argument error: +")},
        {"oCust:nosuch()", ScriptedKernel::error("no exported method: NOSUCH")},
        {"aItems[9]", ScriptedKernel::error("bound error: array access")},
        {"IsDebug()", "L: .F."},
        {"Twice(21)", "N: 42"},
        {"Twice(-1.5)", "N: -3"},
        {"ClassObject(\"Customer\"):made(5)", "N: 5"},
        {"ClassObject(\"Customer\"):made(2)", "N: 2"},
        {"ClassObject(\"Customer\"):classDescribe(5)", "A: {{\"PERSON\", 1}}"},
        {"ClassObject(\"Person\"):classDescribe(5)", "A: {}"},
    };
    // The member nId (handle 10) assigned through its handle is the object's own.
    kernel.macroHandler = [&kernel](const std::string& expression) -> std::optional<std::string> {
        // xNothing (handle 9) takes a value of every type; the runtime answers it typed.
        static const std::map<std::string, std::string> assignedToNothing = {
            {"\\$HANDLE00000009:=-1.5", "N: -1.5"},
            {"\\$HANDLE00000009:=[it's \"quoted\"]", "C: it's \"quoted\""},
            {"\\$HANDLE00000009:=SToD(\"20241224\")", "D: 20241224"},
            {"\\$HANDLE00000009:=.T.", "L: .T."},
            {"\\$HANDLE00000009:=NIL", "U: NIL"},
            {"\\$HANDLE00000009:={1,[a],{.F.}}", "A: {1, \"a\", {.F.}}"},
        };
        // Looked up before assignThroughHandle, which would take .T., NIL or a date for character
        // text. The answer is also stored under xNothing, so that reading the variable afterwards
        // gives the assigned value.
        if (const auto found = assignedToNothing.find(expression);
            found != assignedToNothing.end()) {
            kernel.macroAnswers["xNothing"] = found->second;
            return found->second;
        }
        if (expression == "IsDebug(53086035)") {
            kernel.macroAnswers["IsDebug()"] = "L: .T.";
            return "L: .T.";
        }
        // An assignment by name has no handle text to take apart, so the slot of handle 1 and the
        // first record are both changed here.
        if (expression == "nCount := 50") {
            kernel.slotValues[ScriptedKernel::slotKey(1)] = {"50", "N"};
            kernel.varLists["*"].at(1).set(SD_VALUE_TEXT, "50");
            return "N: 50";
        }
        // Has to come before the general case, which would change the slot but not what oCust:nId
        // answers.
        if (expression == "\\$HANDLE0000000A:=8") {
            kernel.macroAnswers["oCust:nId"] = "N: 8";
            return "N: 8";
        }
        return assignThroughHandle(kernel, expression);
    };
}

void enteringShowCustomer(ScriptedKernel& kernel, const std::string& file, int firstHandle) {
    // Must run first: the lines below turn the filled cName into NIL in all three forms, the text,
    // the record and the slot, so that no reader still finds Miller.
    inShowCustomer(kernel, file, 48, 42, firstHandle);
    const std::string cName = HANDLETOSTR(static_cast<double>(firstHandle + 2));
    kernel.locals.set(3, cName + " L3 cName U: NIL");
    kernel.varLists["*"].at(3).set(SD_VALUE_TEXT, "NIL");
    kernel.varLists["*"].at(3).set(SD_TYPE, "U");
    kernel.slotValues[ScriptedKernel::slotKey(firstHandle + 2)] = {"NIL", "U"};
}

// Position and context must already be marked known by an earlier stop, as this sets neither flag.
void inMainAfterTheCall(ScriptedKernel& kernel, const std::string& file, int nCount,
                        int firstHandle) {
    // With firstHandle 1 the slots of handles 1, 2 and 3 are marked gone.
    for (int handle = firstHandle; handle < firstHandle + 3; ++handle)
        kernel.goneSlots.insert(ScriptedKernel::slotKey(handle));
    kernel.currentFile = file;
    kernel.currentLine = 44;
    kernel.context = Value::array({1, 0, "MAIN"});
    kernel.callStack = "0:MAIN 44\n";
    kernel.macroAnswers = {{"nCount", "N: " + std::to_string(nCount)},
                           {kMessage, "C: MAIN(), LINE: 44"}};
}

// Threads and call stack are emptied, while the variables and macro answers of the last stop stay
// in place.
void ended(ScriptedKernel& kernel) {
    kernel.positionKnown = false;
    kernel.runState = 0;
    kernel.exitCode = 0;
    kernel.threads = Value::array();
    kernel.callStack.clear();
}

void settings(ScriptedKernel& kernel) {
    // The difference of two Memory calls is an expression of its own and needs its own entry:
    // 90116 - 85500 = 4616.
    const std::pair<const char*, const char*> answers[] = {
        {"Set(1)", "L: .F."},
        {"Set(2)", "U: NIL"},
        {"Set(3)", "N: 2"},
        {"Set(4)", "C: yyyy-mm-dd"},
        {"Set(5)", "N: 1900"},
        {"Set(11)", "L: .F."},
        {"SetLocale(1)", "N: 0"},
        {"SetLocale(2)", "C: ,"},
        {"SetLocale(3)", "C: ."},
        {"SetLocale(4)", "C: "},
        {"SetLocale(5)", "C: "},
        {"SetLocale(6)", "N: 0"},
        {"SetLocale(8)", "N: 2"},
        {"SetLocale(9)", "C: /"},
        {"SetLocale(10)", "N: 0"},
        {"SetLocale(11)", "N: 0"},
        {"SetLocale(12)", "C: :"},
        {"SetLocale(13)", "N: 1"},
        {"SetLocale(14)", "C: AM"},
        {"SetLocale(15)", "C: PM"},
        {"SetLocale(16)", "C: Y"},
        {"SetLocale(17)", "C: N"},
        {"SetLocale(18)", "C: Monday"},
        {"Memory(2)", "N: 24678064"},
        {"Memory(0)", "N: 20829732"},
        {"Memory(4)", "N: 24678064"},
        {"Memory(3)", "N: 20829732"},
        {"Memory(102)", "N: 90116"},
        {"Memory(100)", "N: 85500"},
        {"Memory(102)-Memory(100)", "N: 4616"},
        {"Memory(5)", "N: 4"},
    };
    // Adds single entries and keeps the answers the stop has already set.
    for (const auto& [expression, answer] : answers) kernel.macroAnswers[expression] = answer;
    // Set(3, 4) answers the former value; Set(3) then gives the new one.
    const auto previous = kernel.macroHandler;
    // The former handler is captured as a copy; asking kernel.macroHandler from inside would call
    // this same function without end. If there was none, nullopt is returned, since calling an
    // empty std::function throws.
    kernel.macroHandler = [&kernel, previous](const std::string& expression) {
        if (expression != "Set(3, 4)")
            return previous ? previous(expression) : std::optional<std::string>();
        kernel.macroAnswers["Set(3)"] = "N: 4";
        return std::optional<std::string>("N: 2");
    };
}

}  // namespace orl::test::customers
