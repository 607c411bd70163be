// DebugAPI: reading the debuggee's variables by storage class, evaluating expressions and
// calling functions and class methods in the debuggee.
#include <string>

#include "orldapi/core/error.h"
#include "orldapi/core/value_text.h"
#include "orldapi/session/debug_api.h"
#include "orldapi/session/kernel.h"
#include "orldapi/variables/dbg_variable.h"
#include "orldapi/variables/records.h"
#include "orldapi/variables/storage_types.h"

namespace orl {
namespace {

constexpr const char* kRecordMarker = "\\$HANDLE";

// Storage-class selectors of the private/public reader.
constexpr int kReadPublics = 1;
constexpr int kReadPrivates = 2;
constexpr int kReadFields = 3;

// Records of the debugger's own helpers, which the user never sees.
bool isHidden(const std::string& record) {
    return record.find("@PARA") != std::string::npos ||
           record.find("_QZ2DEBUGGERRUNNING") != std::string::npos;
}

// Cuts a record list text into its records at every marker after the first character of
// each record. The text is walked once by position, so a long list costs its length.
Value splitRecords(const std::string& listText) {
    Value records = Value::array();
    const auto accept = [&records](const std::string& record) {
        if (!isHidden(record)) records.append(record);
    };
    std::size_t start = 0;
    for (std::size_t next = listText.find(kRecordMarker, start + 1); next != std::string::npos;
         next = listText.find(kRecordMarker, start + 1)) {
        accept(trim(listText.substr(start, next - start)));
        start = next;
    }
    if (start < listText.size()) accept(listText.substr(start));
    return records;
}

// The expression's result as a value: NIL when the evaluation fails or gives no text.
Value evaluateToValue(const std::string& expression) {
    Value data;
    Value error;
    if (!_DBGEXECUTEMACROSTR(expression, data, error)) return {};
    const Value text = data.at(SD_VALUE_TEXT);
    if (!text.isString() || text.asString().empty()) return {};
    const Value letter = data.at(SD_TYPE);
    return textToValue(text.asString(), letter.isString() ? letter.asString() : std::string());
}

// The argument list of literals: every value written so that it reaches the function as it
// is; nothing when a value has no literal.
std::optional<std::string> literalArgumentList(const Value& arguments) {
    std::string list;
    if (!arguments.isArray()) return list;
    bool first = true;
    for (const Value& argument : arguments.asArray()->items()) {
        const auto literal = toSourceLiteral(argument);
        if (!literal) return std::nullopt;
        if (!first) list += ",";
        first = false;
        list += *literal;
    }
    return list;
}

// A class name that can stand between double quotes without leaving them.
bool isQuotableName(const std::string& name) {
    for (const char c : name)
        if (c == '"' || static_cast<unsigned char>(c) < 32 || c == 127) return false;
    return true;
}

std::string classMethodText(const Value& classText, const Value& method, const Value& arguments) {
    return "ClassObject(" + classText.asString() + "):" + method.asString() + "(" +
           ARRAYPARAM2STR(arguments) + ")";
}

// The kernel's records carry no storage type; the session knows which storage class it
// read, so a variable without one is given that class and its row names it.
VariableVector ofStorageClass(VariableVector variables, int code) {
    for (const VariablePtr& variable : variables)
        if (variable && variable->getStorageType().asNumber() == 0) variable->setStorageType(code);
    return variables;
}

// Privates, publics and fields come as one record list text, from which the hidden records
// are left out.
VariableVector readPrivatePublic(const Value& handle, int selector, int storageClass) {
    Value text;
    if (!debugKernel()->_DBGREADPRIVATEPUBLIC(handle, text, selector).isTrue()) return {};
    const Value records = text.isString() ? splitRecords(text.asString()) : Value::array();
    return ofStorageClass(
        STRINGARRAYTODBGVARARRAY(records, static_cast<double>(records.len()), handle),
        storageClass);
}

}  // namespace

VariableVector DebugAPI::getLocalVariables() {
    Value records = Value::array();
    Value count;
    if (!debugKernel()->_DBGREADLOCALS(handle, records, count).isTrue()) return {};
    return ofStorageClass(STRINGARRAYTODBGVARARRAY(records, count, handle), ST_LOCAL);
}

VariableVector DebugAPI::getStaticVariables() {
    Value records = Value::array();
    Value count;
    if (!debugKernel()->_DBGREADSTATICS(handle, records, count).isTrue()) return {};
    return ofStorageClass(STRINGARRAYTODBGVARARRAY(records, count, handle), ST_STATIC);
}

VariableVector DebugAPI::getPrivateVariables() {
    return readPrivatePublic(handle, kReadPrivates, ST_PRIVATE);
}

VariableVector DebugAPI::getPublicVariables() {
    return readPrivatePublic(handle, kReadPublics, ST_PUBLIC);
}

VariableVector DebugAPI::getFieldVariables() {
    return readPrivatePublic(handle, kReadFields, ST_FIELD);
}

VariablePtr DebugAPI::executeMacro(const Value& expression) {
    Value errorText;
    return executeMacro(expression, errorText);
}

VariablePtr DebugAPI::executeMacro(const Value& expression, Value& errorText) {
    Value data;
    Value error;
    if (!_DBGEXECUTEMACROSTR(expression, data, error)) {
        const auto failure = error.as<Error>();
        errorText = failure ? Value(failure->description) : Value("");
        return nullptr;
    }
    VariablePtr result = DBGVariable::createVar(data.at(SD_TYPE), weak_from_this().lock(), data);
    result->setName("Expression Result");
    return result;
}

VariablePtr DebugAPI::callFunc(const Value& function, const Value& arguments) {
    if (handle.isNil() || !function.isString()) return nullptr;
    return executeMacro(function.asString() + "(" + ARRAYPARAM2STR(arguments) + ")");
}

Value DebugAPI::callFuncPrivate(const Value& function, const Value& arguments) {
    if (handle.isNil() || !function.isString()) return {};
    // Values, not source texts: each is written as its literal, so whatever a value holds it
    // reaches the function unchanged and cannot change the expression. A value without a
    // literal (an object, a code block) makes the call impossible: nothing is evaluated.
    const auto list = literalArgumentList(arguments);
    if (!list) return {};
    return evaluateToValue(function.asString() + "(" + *list + ")");
}

Value DebugAPI::callClassMethodPrivate(const Value& classText, const Value& method,
                                       const Value& arguments) {
    if (handle.isNil() || !classText.isString() || !method.isString()) return {};
    return evaluateToValue(classMethodText(classText, method, arguments));
}

VariablePtr DebugAPI::callClassMethod(const Value& classText, const Value& method,
                                      const Value& arguments) {
    if (handle.isNil() || !classText.isString() || !method.isString()) return nullptr;
    return executeMacro(classMethodText(classText, method, arguments));
}

Value DebugAPI::getBaseClassNames(const Value& className) {
    Value names = Value::array();
    // The name goes between double quotes; one that could leave them is not sent.
    if (!className.isString() || !isQuotableName(className.asString())) return names;
    Value data;
    if (!_DBGEXECUTEMACROSTR("ClassObject(\"" + className.asString() + "\"):classDescribe(5)",
                             data))
        return names;
    const Value text = data.at(SD_VALUE_TEXT);
    if (!text.isString() || text.asString().empty()) return names;
    const Value description = CHARA2VAR(text, "A");
    if (!description.isArray()) return names;
    // Each entry describes one class by an array whose first element is its name; an entry
    // that is a plain text is taken as the name itself, anything else is skipped.
    for (const Value& entry : description.asArray()->items()) {
        if (entry.isArray()) {
            names.append(entry.at(1));
        } else if (entry.isString()) {
            names.append(entry);
        }
    }
    return names;
}

}  // namespace orl
