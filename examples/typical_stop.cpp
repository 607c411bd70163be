// The main job: one typical stop of a debugged program, driven as a front end drives it, printing
// what the front end would show. The debuggee is played by the in-process DemoKernel.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

#include "demo_kernel.h"
#include "orldapi/orldapi.h"

namespace {

using namespace orl;

// Taken from DemoKernel, so the breakpoints set here name the same file as the program it plays.
const char* const kSource = demo::DemoKernel::kSource;

void heading(const std::string& text) { std::cout << "\n" << text << "\n"; }

// One list window: a header and one row per item, columns padded.
void showRows(const std::vector<std::string>& header, const Value& rows) {
    // Columns count from 0 in the header but rows and cells count from 1 in a Value, hence at(c +
    // 1) below. Each row needs at least as many cells as the header has names; an empty name still
    // prints its column.
    std::vector<std::size_t> widths(header.size());
    for (std::size_t c = 0; c < header.size(); ++c) widths[c] = header[c].size();
    for (std::size_t r = 1; r <= rows.len(); ++r)
        for (std::size_t c = 0; c < header.size(); ++c)
            widths[c] = std::max(widths[c], rows.at(r).at(c + 1).asString().size());
    // Takes a function from column number to text, so the header and the rows share one padding
    // rule. Each cell is padded to its column's width plus 2, and trimRight drops the blanks this
    // leaves after the last one.
    const auto line = [&](auto cell) {
        std::ostringstream text;
        for (std::size_t c = 0; c < header.size(); ++c)
            text << std::left << std::setw(static_cast<int>(widths[c]) + 2) << cell(c);
        std::cout << "    " << trimRight(text.str()) << "\n";
    };
    line([&](std::size_t c) { return header[c]; });
    for (std::size_t r = 1; r <= rows.len(); ++r)
        line([&](std::size_t c) { return rows.at(r).at(c + 1).asString(); });
}

// The names follow the cell order of a variable's array form, because showRows matches them by
// position alone.
const std::vector<std::string> kVariableColumns = {"name",    "value",   "type",
                                                   "storage", "changed", "valid"};

void showVariables(const std::shared_ptr<DBGVariableList>& list) {
    showRows(kVariableColumns, list->getItemsAsArray());
}

std::string state(const Value& code) {
    switch (code.asInteger()) {
        case BP_STATE_SET:
            return "set";
        case BP_STATE_INVALID:
            return "refused by the kernel";
        case BP_STATE_DISABLED:
            return "disabled";
        default:
            return "in the table only";
    }
}

void showBreakpoints(DebugAPI& session) {
    const Value records = session.getBreakpointsOfFile(kSource);
    for (std::size_t i = 1; i <= records.len(); ++i) {
        const Value record = records.at(i);
        std::cout << "    " << kSource << "(" << valueToText(record.at(BP_LINE)) << ")  "
                  << state(record.at(BP_STATE)) << ", condition "
                  << record.at(BP_CONDITION).asString() << ", hits "
                  << valueToText(record.at(BP_HIT_COUNT)) << "\n";
    }
}

// A file's content with its line ends made visible.
std::string readFile(const std::filesystem::path& path) {
    // Binary mode keeps the line ends as they were written. A file that can't be opened gives an
    // empty text, not an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string shown;
    for (const char c : text.str()) {
        if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n";
        else
            shown += c;
    }
    return shown;
}

// The position, and whether the stop is one of the user's breakpoints that keeps it stopped.
bool handleStop(DebugAPI& session) {
    std::cout << "    stopped at " << valueToText(session.getCurrentFile()) << "("
              << valueToText(session.getCurrentLine()) << ")\n";
    // The call answers two questions: its result tells whether a user breakpoint was met, and stop
    // tells whether to stay there. Only stop is returned, since a breakpoint whose condition fails
    // should let the program go on.
    bool stop = false;
    const bool userBreakpoint = session.ProcessUserBreakpoint(stop);
    std::cout << "    ProcessUserBreakpoint: "
              << (userBreakpoint ? "a user breakpoint" : "no user breakpoint") << ", "
              << (stop ? "stay stopped" : "go on") << "\n";
    return stop;
}

void showChanges(const std::string& window, int status, const Value& changes) {
    static const char* const meaning[] = {"nothing changed", "rows changed", "rebuilt"};
    // A status outside 0 to 2 borrows the first wording to stay inside the array, while the number
    // itself is printed as it came.
    std::cout << "    " << std::left << std::setw(13) << window << "refresh " << status << " ("
              << meaning[status < 0 || status > 2 ? 0 : status] << ")";
    if (status == 1) std::cout << ", change records " << valueToText(changes);
    std::cout << "\n";
}

int run(const std::filesystem::path& directory) {
    const std::string program = (directory / "customers.exe").string();
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before load is given its path.
    std::ofstream(program).put('\n');
    const std::filesystem::path messageFile = directory / "breakpoints.log";

    auto kernel = std::make_shared<demo::DemoKernel>();
    // Installed before the session is created, so that all its work reaches the demo kernel.
    setDebugKernel(kernel);

    heading("1. The session, its breakpoints and the load");
    const auto session = DEBUGAPI().New();
    session->setBreakpoint(kSource, 6);
    session->setBreakpoint(kSource, 13);
    // Breakpoint 6 writes its message to a file; breakpoint 13 stops only on a large total.
    Value first = deepCopy(session->getBreakpointOfFile(kSource, 6));
    // These fields are set on a deep copy, so the session's own record stays as it was until
    // modifyBreakpoint hands the edited one back.
    first.set(BP_MESSAGE_ACTION, BP_MESSAGE_TO_FILE);
    first.set(BP_MESSAGE_FILE, messageFile.string());
    session->modifyBreakpoint(kSource, first);
    Value second = deepCopy(session->getBreakpointOfFile(kSource, 13));
    second.set(BP_CONDITION, "nTotal > 1000");
    session->modifyBreakpoint(kSource, second);
    showBreakpoints(*session);
    if (!session->load(program)) {
        std::cout << "    load failed: " << session->getLastErrorStr() << "\n";
        return 1;
    }
    std::cout << "    loaded customers.exe, kernel handle " << valueToText(session->handle) << "\n";
    showBreakpoints(*session);
    // The windows a front end keeps open from the load on.
    const auto threads = DBGTHREADLIST().New(session);
    const auto stack = DBGCALLSTACKLIST().New(session);
    // Fills the thread list before the program runs, so the refresh at the stop has earlier rows
    // to compare with. The call stack gets its first refresh only at the stop.
    threads->refresh();

    heading("2. go");
    std::cout << "    go answered " << valueToText(session->go()) << ": the debuggee has stopped\n";

    heading("3. The stop");
    // The answer is ignored here: the tour inspects this stop whether or not the breakpoint would
    // hold it.
    handleStop(*session);
    showBreakpoints(*session);
    std::cout << "    message file: \"" << readFile(messageFile) << "\"\n";

    heading("4. Variables");
    std::cout << "    getLocalVariables:\n";
    const VariableVector variables = session->getLocalVariables();
    Value rows = Value::array();
    for (const auto& variable : variables) rows.append(variable->getAsArray());
    showRows(kVariableColumns, rows);
    // The display style is chosen per variable, by its position among the type's styles.
    for (const auto& variable : variables) {
        const Value styles = variable->getDisplayStyles();
        // Positions count from 1, so a type with fewer than three styles has nothing at 3 and is
        // skipped.
        if (styles.len() < 3) continue;
        variable->setVarStyleIndex(3);
        std::cout << "    " << valueToText(variable->getName()) << " in "
                  << valueToText(styles.at(3)) << ": " << valueToText(variable->getValueStr())
                  << "\n";
        // The style stays with the variable object, so the first one is put back after the sample
        // is printed.
        variable->setVarStyleIndex(1);
    }
    const auto command = DBGCOMMAND().New(session);
    // With no second word, _execute calls help with a blank text, which answers with the command
    // list. "help vl" would run vl with its help flag set instead.
    std::cout << "    command line \"help\": " << valueToText(command->_execute("help")) << "\n";
    std::cout << "    command line \"ll\": the local-variable window\n";
    // A bare "ll" falls back to the name "*" and ST_LOCAL. The command object keeps the list it
    // returns, so a later "ll" would refresh this same object instead of making a new one.
    const auto locals = command->_execute("ll").as<DbgAdaptedVarList>();
    showVariables(locals);
    // Kept for the assignment in section 6. Positions follow the order of declaration: 1 is
    // nCount, 3 is aItems and 4 is oCust.
    const auto nCount = locals->getVariable(1);
    std::cout << "    aItems exploded:\n";
    showVariables(locals->getVariable(3)->explode());
    std::cout << "    oCust exploded:\n";
    showVariables(locals->getVariable(4)->explode());

    heading("5. Watches, threads and call stack; one step; every window refreshes");
    const auto watches = DBGEXPRESSIONLIST().New(session);
    watches->add("nCount * 2", "nCount * 2");
    // No variable has this name, so the kernel answers with an error text and the window shows how
    // a failed watch looks.
    watches->add("cMissing", "cMissing");
    showVariables(watches);
    showChanges("threads", threads->refresh(), {});
    showRows({"id", "xid", "handle", "running", "enabled", "focus"}, threads->getItemsAsArray());
    showChanges("call stack", stack->refresh(), {});
    // The last two cells of a row have no title but are still printed.
    showRows({"file", "procedure", "line", "frame", "", ""}, stack->getItemsAsArray());

    std::cout << "    stepOver\n";
    session->stepOver();
    std::cout << "    now at " << valueToText(session->getCurrentFile()) << "("
              << valueToText(session->getCurrentLine()) << ")\n";
    Value changes = Value::array();
    showChanges("locals", locals->refresh(changes), changes);
    showVariables(locals);
    // A new array for each refresh keeps one window's change records from being printed under
    // another.
    changes = Value::array();
    showChanges("watches", watches->refresh(changes), changes);
    showVariables(watches);
    changes = Value::array();
    showChanges("threads", threads->refresh(changes), changes);
    showRows({"id", "xid", "handle", "running", "enabled", "focus"}, threads->getItemsAsArray());
    showChanges("call stack", stack->refresh(), {});
    showRows({"file", "procedure", "line", "frame", "", ""}, stack->getItemsAsArray());

    heading("6. The user sets nCount to 100");
    Value error;
    std::cout << "    modify: " << (nCount->modify("100", {}, error) ? "accepted" : "refused")
              << "\n";
    changes = Value::array();
    showChanges("locals", locals->refresh(changes), changes);
    showVariables(locals);

    heading("7. Run to the end");
    for (int runs = 0; runs < 10; ++runs) {
        std::cout << "    go\n";
        session->go();
        // Tested before handleStop, because a program that has ended has no current line to show.
        if (session->isRunning().asInteger() == 0) break;
        if (handleStop(*session)) break;
    }
    std::cout << "    " << session->getExitMessage() << "\n";
    std::cout << "    unload: " << valueToText(session->unload()) << "\n";
    std::cout << "    message file: \"" << readFile(messageFile) << "\"\n";
    showBreakpoints(*session);

    // Only the global registration ends here. The local pointer was declared before the session
    // and the lists, so the kernel object outlives them when run returns.
    setDebugKernel(nullptr);
    return 0;
}

}  // namespace

int main() {
    std::cout << "OrlDapi: one typical stop, as a front end shows it.\n"
                 "(The debuggee is played by an in-process demo kernel until a real kernel "
                 "exists.)\n";
    // The program file, the breakpoint message file and the current directory (where the
    // session looks for error logs) live in a directory of their own.
    std::string pattern = (std::filesystem::temp_directory_path() / "orldapi-demo-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and pattern
    // then holds the real directory name.
    if (!mkdtemp(pattern.data())) {
        std::cerr << "cannot make a temporary directory\n";
        return 1;
    }
    const std::filesystem::path directory = pattern;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    const int result = run(directory);
    // Goes back before the removal, so the process isn't left standing in a deleted directory.
    std::filesystem::current_path(previous);
    std::error_code ignored;
    // The error_code form reports a failed removal without throwing, so the exit code remains the
    // one from run.
    std::filesystem::remove_all(directory, ignored);
    return result;
}
