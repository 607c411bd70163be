// DebugAPI: source and procedure navigation — the current position, modules, files and
// procedures as the kernel reports them, and procedure names in kernel and readable form.
#include <string_view>

#include "orldapi/session/debug_api.h"
#include "orldapi/session/kernel.h"

namespace orl {
namespace {

constexpr std::string_view kInitMarker = "@INIT_";
constexpr std::string_view kExitMarker = "@EXIT_";
constexpr std::string_view kInstanceMarker = "@I@";
constexpr std::string_view kClassMarker = "@C@";
constexpr std::string_view kReadableInstance = "(I)";
constexpr std::string_view kReadableClass = "(C)";

// "head" + "(I)class:method" for rest "class@I@method"; nothing when the marker is missing.
bool demangleMethod(const std::string& head, const std::string& rest, std::string_view marker,
                    std::string_view readable, std::string& result) {
    const auto p = rest.find(marker);
    if (p == std::string::npos) return false;
    result =
        head + std::string(readable) + rest.substr(0, p) + ":" + rest.substr(p + marker.size());
    return true;
}

// An array that a kernel read filled: the array when the read answered true, else a new
// empty one (also when the kernel left something other than an array behind).
Value filledArray(const Value& answer, const Value& filled) {
    return answer.isTrue() && filled.isArray() ? filled : Value::array();
}

// Replaces every procedure name of the array (shared, so the caller's array) by its
// readable form; elements that are no text stay as they are.
void demangleAll(DebugAPI& api, Value names) {
    for (std::size_t i = 1; i <= names.len(); ++i) {
        const Value name = names.at(i);
        if (name.isString()) names.set(i, api.demangle(name.asString()));
    }
}

}  // namespace

Value DebugAPI::getCurrentFile() {
    Value file;
    Value line;
    const Value answer = debugKernel()->_DBGGETCURRENTFILEANDLINE(handle, file, line);
    return answer.isTrue() && file.isString() ? file : Value("");
}

Value DebugAPI::getCurrentLine() {
    Value file;
    Value line;
    const Value answer = debugKernel()->_DBGGETCURRENTFILEANDLINE(handle, file, line);
    return answer.isTrue() && line.isNumber() ? line : Value(0);
}

Value DebugAPI::getModules() {
    Value modules = Value::array();
    const Value answer = debugKernel()->_DBGGETMODULES(handle, modules);
    return filledArray(answer, modules);
}

Value DebugAPI::getFiles() {
    Value files = Value::array();
    const Value answer = debugKernel()->_DBGGETFILENAMES(handle, files);
    return filledArray(answer, files);
}

Value DebugAPI::addSourcePath(const Value& path) {
    // With another source path the kernel may name the program's files differently.
    forgetCallStackNames();
    return debugKernel()->_DBGADDSOURCEPATH(handle, path);
}

Value DebugAPI::searchForSourceFile(const Value& file) {
    return debugKernel()->_DBGSEARCHSOURCEFILE(handle, file);
}

Value DebugAPI::getFilesOfModule(const Value& module) {
    Value files = Value::array();
    const Value answer = debugKernel()->_DBGGETMODULEFILES(handle, module, files);
    return filledArray(answer, files);
}

Value DebugAPI::getModuleOfFile(const Value& file) {
    const Value module = debugKernel()->_DBGGETMODULEFILE(handle, file);
    return module.isString() ? module : Value("");
}

Value DebugAPI::getProcedures() {
    Value result = Value::array();
    Value files = Value::array();
    if (!debugKernel()->_DBGGETFILENAMES(handle, files).isTrue()) return result;
    // The same array goes to the kernel for every file; whether it appends or replaces is
    // the kernel's matter, the library demangles whatever the array then holds.
    for (std::size_t i = 1; i <= files.len(); ++i) {
        if (!result.isArray()) result = Value::array();
        if (debugKernel()->_DBGGETMODULEPROCEDURES(handle, files.at(i), result).isTrue())
            demangleAll(*this, result);
    }
    return result.isArray() ? result : Value::array();
}

Value DebugAPI::getProceduresOfModule(const Value& module) {
    Value procedures = Value::array();
    const Value answer = debugKernel()->_DBGGETMODULEPROCEDURES(handle, module, procedures);
    return filledArray(answer, procedures);
}

Value DebugAPI::getProceduresOfFile(const Value& file) {
    Value procedures = Value::array();
    const Value answer = debugKernel()->_DBGGETMODULEPROCEDURES(handle, file, procedures);
    const Value result = filledArray(answer, procedures);
    demangleAll(*this, result);
    return result;
}

std::string DebugAPI::demangle(const std::string& name) {
    const auto at = name.find('@');
    if (at == std::string::npos) return name;
    const std::string head = name.substr(0, at);
    const std::string rest = name.substr(at + 1);
    // Start-up and exit procedures: the marker opens the rest and is dropped. A marker
    // further inside (a method named INIT_...) is part of a method name, not this form.
    if (rest.starts_with(kInitMarker) || rest.starts_with(kExitMarker))
        return head + rest.substr(kInitMarker.size());
    std::string result;
    if (demangleMethod(head, rest, kInstanceMarker, kReadableInstance, result)) return result;
    if (demangleMethod(head, rest, kClassMarker, kReadableClass, result)) return result;
    return name;
}

std::string DebugAPI::revertDemangled(const std::string& name) {
    auto s = name.find(kReadableInstance);
    char kind = 'I';
    if (s == std::string::npos) {
        s = name.find(kReadableClass);
        kind = 'C';
    }
    if (s == std::string::npos) return name;
    const auto classStart = s + kReadableInstance.size();
    const auto colon = name.find(':', classStart);
    if (colon == std::string::npos) return name;
    return "@" + name.substr(classStart, colon - classStart) + "@" + kind + "@" +
           name.substr(colon + 1);
}

Value DebugAPI::getFirstLineOfProcedure(const Value& file, const Value& procedure) {
    return debugKernel()->_DBGGETFIRSTPROCEDURELINE(handle, file, procedure);
}

Value DebugAPI::getProcedureAtLine(const Value& a, const Value& b) {
    return debugKernel()->_DBGGETPROCEDURELINE(handle, a, b);
}

Value DebugAPI::setProcedure(const Value& procedure, const Value& a, const Value& b) {
    // A name that is no text has no readable form to turn back; it goes on unchanged.
    const Value kernelName =
        procedure.isString() ? Value(revertDemangled(procedure.asString())) : procedure;
    return debugKernel()->_DBGSETPROCEDURE(handle, kernelName, a, b);
}

Value DebugAPI::getCurrentFrame() {
    Value a;
    Value b;
    Value c;
    if (!debugKernel()->_DBGGETCONTEXT(handle, a, b, c).isTrue()) return {};
    return Value::array({a, b, c});
}

}  // namespace orl
