// A front end that sees only the installed library: the installed headers, one imported
// target. It calls something declared in every installed header, so a header that declares
// what the shared library does not export fails to link here. scripts/check_package.sh checks
// that the headers named in the checks below are exactly the installed ones.
#include <orldapi/orldapi.h>

#include <iostream>
#include <string>

namespace {

// Exercises the installed API one header at a time and prints a line per result. Results go
// through check, which adds failures to the counter below; main turns that counter into the exit
// code, so a failed check does not stop the later ones. A few checks depend on earlier steps: the
// session created first also serves the breakpoint, variable-list and command checks, and one
// process kernel serves two checks.
int failures = 0;

// One check of something an installed header declares.
void check(const char* header, bool ok, const std::string& what) {
    // Both markers are padded to seven characters, so the header names line up.
    std::cout << (ok ? "ok     " : "FAILED ") << header << ": " << what << "\n";
    if (!ok) ++failures;
}

#ifdef ORLDAPI_API
// A macro leaves no symbol to link against, so the preprocessor has to test for it. Turning the
// answer into a constant lets a missing macro show up as a failed check in the output instead of
// breaking the build.
constexpr bool kExportMacroDefined = true;
#else
constexpr bool kExportMacroDefined = false;
#endif

}  // namespace

// No program is ever loaded successfully here: both load attempts name files expected to be
// absent. The expected values are therefore those of an idle library, and no debuggee is needed.
int main() {
    using namespace orl;
    const auto session = DEBUGAPI().New();
    check("orldapi/orldapi.h", session != nullptr, "one header gives the whole API");
    check("orldapi/core/export.h", kExportMacroDefined, "the export macro is defined");

    // The session and its kernel.
    check("orldapi/session/debug_api.h", session->handle == Value(0) && !session->load("missing"),
          "a new session has handle 0 and a missing program does not load");
    // The operands run left to right, and that order matters: the last error is read straight
    // after the failed load, so 262 is the answer to that load.
    check("orldapi/session/kernel.h",
          debugKernel()->_DBGLOADAPPLICATION("missing.exe", {}, {}, {}) == Value(0) &&
              debugKernel()->_DBGLASTERROR() == Value(262) && installedDebugKernel() != nullptr,
          "the default kernel is installed and answers 262 for a missing program");
    // Set with nothing loaded, so the record read back below comes from the session's own table.
    session->setBreakpoint("customers.prg", 25);
    check("orldapi/session/breakpoint_record.h",
          session->getBreakpointOfFile("customers.prg", 25).at(BP_LINE) == Value(25) &&
              session->getBreakpointOfFile("customers.prg", 25).len() == BP_RECORD_LENGTH,
          "breakpoint records have their layout");
    // A doubled percent sign stands for a literal one, so this template needs no arguments.
    check("orldapi/session/message_template.h", PARSEMSGSTRING("100%% done") == "100% done",
          "message templates expand");
    check("orldapi/platform/platform.h", !platform().operatingSystemName().empty(),
          "the platform names its system");
    check("orldapi/platform/string_resources.h",
          builtinStringResource(265) == "No connection to debugge", "string resources by id");

    // Values and objects.
    check("orldapi/core/value.h", Value::array({1, 2}).len() == 2, "arrays of values");
    // Covers three element types at once: the number stays bare, the string gains quotes and true
    // becomes .T.
    check("orldapi/core/value_text.h",
          valueToText(Value::array({1, "two", true})) == "{1, \"two\", .T.}",
          "values have their text form");
    check("orldapi/core/date.h", Date::fromText("20241224").toText() == "20241224",
          "dates read and write eight digits");
    const Value original = Value::array({Value::array({1})});
    // Both inner arrays hold just 1, so they can differ only by identity. A shallow copy would
    // share the inner array and fail here.
    check("orldapi/core/deep_copy.h", deepCopy(original).at(1) != original.at(1),
          "deep copies copy nested arrays");
    check("orldapi/core/error.h", Error("boom").description == "boom", "error objects");
    check("orldapi/core/object.h", Object().className() != "", "objects name their class");
    check("orldapi/core/class_object.h", DEBUGAPI().className() == "DebugAPI",
          "class objects have their names");

    // The process kernel, reached by its own class.
    const auto processKernel = std::make_shared<ProcessKernel>();
    // This kernel is created apart from the one debugKernel() returns, so the load attempt above
    // cannot affect it. -1 means no process.
    check("orldapi/kernel/process_kernel.h", processKernel->debuggeeProcessId() == -1,
          "a process kernel runs no debuggee before a load");
    check("orldapi/kernel/stop_reason.h",
          processKernel->lastStopReason().kind == StopReason::Kind::None,
          "nothing loaded: no stop reason");

    // Variables.
    check("orldapi/variables/dbg_variable.h", DBGVARIABLE().className() == "DBGVariable",
          "the variable class");
    // Names are compared exactly, including case: some classes report a DBG prefix, others Dbg.
    check("orldapi/variables/typed_variables.h",
          DBGNUMERICVARIABLE().className() == "DbgNumericVariable", "typed variables");
    check("orldapi/variables/array_variable.h",
          DBGARRAYVARIABLE().className() == "DBGArrayVariable", "array variables");
    check("orldapi/variables/object_variable.h", DBGOBJVARIABLE().className() == "DBGObjVariable",
          "object variables");
    check("orldapi/variables/var_representation.h",
          DBGVARREPRESENTATION().className() == "DbgVarRepresentation", "representations");
    // 26 is 1A in hexadecimal, padded to eight digits. The doubled backslash in the literal is a
    // single one in the text.
    check("orldapi/variables/records.h", HANDLETOSTR(26) == "\\$HANDLE0000001A", "handle texts");
    check("orldapi/variables/storage_types.h", STCONV("Public") == Value(ST_PUBLIC),
          "storage-type names convert to codes");
    // Pins positions within a record: code that indexes records by these constants relies on them.
    check("orldapi/variables/system_data.h", SD_VALUE_TEXT == 2 && SD_TYPE == 3,
          "system-data layout");

    // Items and lists.
    check("orldapi/items/dbg_item.h", DBGITEM().className() == "DBGItem", "items");
    check("orldapi/items/dbg_list.h", DBGLIST().New()->count() == 0, "an empty list");
    check("orldapi/items/item_collection.h", DBGITEMCOLLECTION().className() == "DbgItemCollection",
          "collections");
    // Creating the list with a session adds no variables; it stays empty until something is added.
    check("orldapi/items/variable_list.h", DBGVARIABLELIST().New(session)->count() == 0,
          "variable lists");
    check("orldapi/items/expression.h", DBGEXPRESSION().className() == "DbgExpression",
          "watch expressions");
    check("orldapi/items/expression_list.h", DBGEXPRESSIONLIST().className() == "DbgExpressionList",
          "watch lists");
    check("orldapi/items/environment_views.h", DBGSETLIST().className() == "DbgSetList",
          "settings views");

    // Execution context.
    check("orldapi/context/thread.h", DBGTHREAD().className() == "DBGThread", "threads");
    check("orldapi/context/thread_list.h", DBGTHREADLIST().className() == "DBGThreadList",
          "thread lists");
    check("orldapi/context/call_stack_item.h", DBGCALLSTACKITEM().className() == "DBGCallstackItem",
          "call-stack entries");
    check("orldapi/context/call_stack_list.h", DBGCALLSTACKLIST().className() == "DBGCallstackList",
          "call-stack lists");
    check("orldapi/context/work_area.h", DBGWORKAREA().className() == "DBGWorkArea", "work areas");
    check("orldapi/context/work_area_list.h", DBGWORKAREALIST().className() == "DBGWorkAreaList",
          "work-area lists");

    // Commands and conversions.
    const auto command = DBGCOMMAND().New(session);
    // help is answered even though the session has no program loaded.
    check("orldapi/commands/dbg_command.h", command->_execute("help") == Value("help rvl vl"),
          "the command line answers help");
    // 255 is FF, padded with zeros to eight digits.
    check("orldapi/util/number_conversions.h", INTTOHEXSTR(255) == "000000FF", "hexadecimal texts");
    // 3661 seconds is 3600 + 60 + 1, which puts a one in each field.
    check("orldapi/util/time_conversions.h", SECTOCTIME(3661) == "01:01:01", "time texts");
    Value procedure;
    Value line;
    Value prefix;
    EXTRACTPROCNAMEANDLINE("0:MAIN 7", procedure, line, prefix);
    // The call above fills its three output arguments from one call-stack line; only the procedure
    // name is compared.
    check("orldapi/util/call_location.h", procedure == Value("MAIN"), "call-stack entries split");

    std::cout << (failures == 0 ? "consumer: all checks passed" : "consumer: checks failed")
              << "\n";
    // Returns 1 rather than the count, because POSIX systems keep only the low eight bits of an
    // exit status and 256 failures would read as success.
    return failures == 0 ? 0 : 1;
}
