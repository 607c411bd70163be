// The session itself: info (the sub-commands of the other groups), dbg (the library's own
// command interpreter), help, file, quit.
#include "tools/orldbg/cli/commands.h"
#include "tools/orldbg/cli/value_format.h"

namespace orldbg::cli {

namespace {

// Adds the five session commands to the caller's command table and carries them out. A handler
// gets the shared DebuggerState and the text after the command word, writes through state.line,
// and throws CommandError when the input cannot be used. The info command is a second, smaller
// dispatcher: it picks an entry of kInfoCommands by name or unique beginning and passes it the
// remaining text. The dbg command keeps its interpreter in the state, so one line can build on an
// earlier one.
struct InfoCommand {
    const char* name;
    CommandHandler handler;
};

// Serves three purposes: the lookup in infoCommand, the names in its error messages, and the
// "What:" line of `help info`. The help text in addSessionCommands spells the same names by hand,
// so a new entry has to be added there too.
constexpr InfoCommand kInfoCommands[] = {
    {"breakpoints", infoBreakpoints},
    {"locals", infoLocals},
    {"statics", infoStatics},
    {"privates", infoPrivates},
    {"publics", infoPublics},
    {"fields", infoFields},
    {"display", infoDisplay},
    {"stack", infoStack},
    {"threads", infoThreads},
    {"frame", infoFrame},
    {"files", infoFiles},
    {"modules", infoModules},
    {"workareas", infoWorkareas},
};

bool infoCommand(DebuggerState& state, const CommandLine& command) {
    const std::vector<std::string> words = splitWords(command.args);
    std::string names;
    // Joined before the checks because the usage message and both lookup errors quote the list.
    for (const InfoCommand& sub : kInfoCommands)
        names += std::string(names.empty() ? "" : ", ") + sub.name;
    if (words.empty()) throw CommandError("Usage: info what; what is one of " + names + ".");
    const std::string word = lowerCase(words[0]);
    const InfoCommand* found = nullptr;
    int matches = 0;
    for (const InfoCommand& sub : kInfoCommands) {
        // An exact name ends the search and sets the count back to 1, so a name that is also the
        // beginning of another one can still be chosen.
        if (word == sub.name) {
            found = &sub;
            matches = 1;
            break;
        }
        // A beginning is counted, not taken at once: "stat" fits statics alone, while "sta" fits
        // statics and stack, gives 2 and is refused as ambiguous.
        if (std::string(sub.name).compare(0, word.size(), word) == 0) {
            found = &sub;
            ++matches;
        }
    }
    if (matches != 1)
        throw CommandError(
            (matches == 0 ? "Undefined info command: \"" : "Ambiguous info command: \"") +
            words[0] + "\"; one of " + names + ".");
    CommandLine rest;
    // The search uses words[0] and not the lower-cased word, because args still has the user's
    // spelling. `info Fields abc` thus hands "abc" to the handler.
    rest.args = trimmed(command.args.substr(command.args.find(words[0]) + words[0].size()));
    return found->handler(state, rest);
}

bool dbgCommand(DebuggerState& state, const CommandLine& command) {
    if (command.args.empty()) throw CommandError("Usage: dbg line (try `dbg help`)");
    // Created on the first dbg line and then kept in the state, bound to the session the state
    // holds at that moment.
    if (!state.interpreter) state.interpreter = orl::DBGCOMMAND().New(state.session);
    const orl::Value result = state.interpreter->_execute(command.args);
    if (result.isString()) {
        state.line(result.asString());
        return true;
    }
    if (result.isNil()) {
        state.line("(no answer)");
        return true;
    }
    // The cast gives null for an object of another class; such an answer is written as plain text
    // instead of being listed.
    const auto list = std::dynamic_pointer_cast<orl::DBGVariableList>(result.asObject());
    if (!list) {
        state.line(orl::valueToText(result));
        return true;
    }
    if (list->count() == 0) state.line("(an empty list)");
    // The list counts from 1, so its last index is count() itself; an entry that comes back null
    // is skipped.
    for (std::size_t i = 1; i <= list->count(); ++i)
        if (const orl::VariablePtr variable = list->getVariable(i))
            state.line(formatNamed(*variable));
    return true;
}

bool helpCommand(DebuggerState& state, const CommandLine& command) {
    if (command.args.empty()) {
        state.line("Commands (a unique beginning of a name works too):");
        for (const CommandInfo& info : commandTable()) {
            std::string aliases;
            for (const std::string& alias : info.aliases)
                aliases += (aliases.empty() ? "" : ", ") + alias;
            std::string head = "  " + info.usage;
            if (!aliases.empty()) head += "  (" + aliases + ")";
            state.line(head);
        }
        state.line("`help command` tells more of one.");
        return true;
    }
    std::string error;
    // The lookup reports failure by a null pointer and puts the reason into error, which becomes
    // the message of the CommandError.
    const CommandInfo* info = findCommand(splitWords(command.args).front(), error);
    if (!info) throw CommandError(error);
    state.line("Usage: " + info->usage);
    state.line(info->help);
    if (!info->aliases.empty()) {
        std::string aliases;
        for (const std::string& alias : info->aliases)
            aliases += (aliases.empty() ? "" : ", ") + alias;
        state.line("Short forms: " + aliases);
    }
    // Compares the full name from the table, not what the user typed, so `help i` shows the
    // sub-commands as well.
    if (info->name == "info") {
        std::string names;
        for (const InfoCommand& sub : kInfoCommands)
            names += std::string(names.empty() ? "" : ", ") + sub.name;
        state.line("What: " + names + ".");
    }
    return true;
}

bool fileCommand(DebuggerState& state, const CommandLine& command) {
    const std::vector<std::string> words = splitWords(command.args);
    // Exactly one word is accepted; program arguments cannot be given here.
    if (words.size() != 1) throw CommandError("Usage: file program");
    state.load(words[0], {});
    state.describeProgram();
    return true;
}

// Answers false where the other handlers written here answer true or pass on a sub-command's
// answer; false is what asks for the end.
bool quitCommand(DebuggerState&, const CommandLine&) { return false; }

}  // namespace

// Appends in the order info, dbg, help, file, quit, and helpCommand prints the table in its stored
// order. Entries that name no Completion keep the default of CommandInfo.
void addSessionCommands(std::vector<CommandInfo>& table) {
    table.push_back({"info",
                     {"i"},
                     "info what",
                     "Show breakpoints, locals, statics, privates, publics, fields, display, "
                     "stack, threads, frame, files, modules or workareas.",
                     infoCommand,
                     Completion::Info});
    table.push_back({"dbg",
                     {},
                     "dbg line",
                     "Hand the line to the library's command interpreter (dbg help).",
                     dbgCommand});
    table.push_back({"help",
                     {"h"},
                     "help [command]",
                     "Show the commands, or one of them.",
                     helpCommand,
                     Completion::Command});
    table.push_back({"file",
                     {},
                     "file program",
                     "Load another program (.tvx or executable).",
                     fileCommand,
                     Completion::File});
    table.push_back(
        {"quit", {"q", "exit"}, "quit", "End the debugger (and the program).", quitCommand});
}

}  // namespace orldbg::cli
