// The program's sources: list, modules, files, procedures.
#include "tools/orldbg/cli/commands.h"
#include "tools/orldbg/cli/value_format.h"

namespace orldbg::cli {

namespace {

// Prints source text in pages of this many lines, and the names of modules, files and procedures.
// The list command works out a first line and leaves the printing to listLines, which records in
// state.listedFile and state.listedUpTo how far it got; the next bare `list` continues from there.
// Line numbers count from 1. The name commands call requireLoaded before they use the session,
// while list asks for the current position only when a program is loaded and has not ended.
constexpr long kListLines = 10;

long lineCount(DebuggerState& state, const std::string& file) {
    long count = 0;
    while (state.sourceLine(file, count + 1)) ++count;
    return count;
}

// Both ends are included, and the first missing line stops the output, so callers may pass a last
// line beyond the end of the file.
void listLines(DebuggerState& state, const std::string& file, long first, long last) {
    const bool stopped = state.loaded() && !state.ended();
    const std::string currentFile = stopped ? state.session->getCurrentFile().asString() : "";
    const long currentLine =
        stopped ? static_cast<long>(state.session->getCurrentLine().asInteger()) : 0;
    for (long n = first; n <= last; ++n) {
        const auto text = state.sourceLine(file, n);
        if (!text) break;
        // The mark needs the same file as well as the same line number, and the file names are
        // compared as exact text.
        state.line(sourceListingLine(n, *text, file == currentFile && n == currentLine));
        state.listedUpTo = n;
    }
    state.listedFile = file;
}

bool listCommand(DebuggerState& state, const CommandLine& command) {
    std::string file;
    long center = 0;
    if (command.args.empty()) {
        if (!state.listedFile.empty() && state.listedUpTo > 0) {
            // A `list` after a `list` goes on where the last one ended.
            file = state.listedFile;
            const long count = lineCount(state, file);
            if (state.listedUpTo >= count)
                throw CommandError("Line " + std::to_string(state.listedUpTo + 1) +
                                   " is past the end of " + DebuggerState::shortName(file) + ".");
            listLines(state, file, state.listedUpTo + 1, state.listedUpTo + kListLines);
            return true;
        }
        file = state.defaultFile();
        center = state.loaded() && !state.ended()
                     ? static_cast<long>(state.session->getCurrentLine().asInteger())
                     : 0;
        if (center <= 0) center = 1 + kListLines / 2;
    } else {
        std::tie(file, center) = parseLocation(state, command.args);
    }
    const long count = lineCount(state, file);
    // Has to come before the next check, which would otherwise report an unreadable file as one of
    // 0 lines.
    if (count == 0) throw CommandError("Cannot read " + file + ".");
    if (center > count)
        throw CommandError("Line " + std::to_string(center) + " is past the end of " +
                           DebuggerState::shortName(file) + " (" + std::to_string(count) +
                           " lines).");
    const long first = std::max(1L, center - kListLines / 2);
    listLines(state, file, first, first + kListLines - 1);
    return true;
}

// A value that is not an array is treated like an empty one: the text in none is written instead.
void showTexts(DebuggerState& state, const orl::Value& texts, const char* none, bool shortNames) {
    if (!texts.isArray() || texts.len() == 0) {
        state.line(none);
        return;
    }
    for (std::size_t i = 1; i <= texts.len(); ++i) {
        const std::string text = texts.at(i).asString();
        state.line(shortNames ? DebuggerState::shortName(text) : text);
    }
}

bool modulesCommand(DebuggerState& state, const CommandLine&) {
    state.requireLoaded();
    showTexts(state, state.session->getModules(), "No modules.", false);
    return true;
}

bool filesCommand(DebuggerState& state, const CommandLine&) {
    state.requireLoaded();
    showTexts(state, state.session->getFiles(), "No source files (no debug information).", true);
    return true;
}

// Without an argument the bare names of the whole program are shown; with a file, its procedures
// come as "name at file:line", at the cost of one more session call per procedure.
bool proceduresCommand(DebuggerState& state, const CommandLine& command) {
    state.requireLoaded();
    if (command.args.empty()) {
        showTexts(state, state.session->getProcedures(), "No procedures.", false);
        return true;
    }
    const std::string file = state.resolveFile(command.args);
    const orl::Value procedures = state.session->getProceduresOfFile(file);
    for (std::size_t i = 1; i <= procedures.len(); ++i) {
        const std::string name = procedures.at(i).asString();
        const auto line = state.session->getFirstLineOfProcedure(file, name).asInteger();
        state.line(name + " at " + DebuggerState::shortName(file) + ":" + std::to_string(line));
    }
    if (procedures.len() == 0) state.line("No procedures.");
    return true;
}

}  // namespace

// These two stand outside the unnamed namespace because the info table in another source file
// refers to them; `info files` and `files` therefore print the same.
bool infoFiles(DebuggerState& state, const CommandLine& line) { return filesCommand(state, line); }
bool infoModules(DebuggerState& state, const CommandLine& line) {
    return modulesCommand(state, line);
}

void addSourceCommands(std::vector<CommandInfo>& table) {
    table.push_back({"list",
                     {"l"},
                     "list [[file:]line | procedure]",
                     "Show ten source lines around the line (again: the next ten); => marks the "
                     "current line.",
                     listCommand,
                     Completion::Location});
    table.push_back({"modules", {}, "modules", "Show the program's modules.", modulesCommand});
    table.push_back({"files", {}, "files", "Show the program's source files.", filesCommand});
    table.push_back({"procedures",
                     {"procs"},
                     "procedures [file]",
                     "Show the procedures (of one file, with their first lines).",
                     proceduresCommand,
                     Completion::Location});
}

}  // namespace orldbg::cli
