// The command table: every command's name, the short forms gdb users type, its usage and help
// line, and the function that runs it. Each command group adds its own rows.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/orldbg/cli/debugger_state.h"

namespace orldbg::cli {

// What a command receives: the rest of the line after its word, and the modifier of a
// `p/x`-like word ("x"; "" without one).
struct CommandLine {
    std::string args;
    std::string modifier;
};

// Answers false when the debugger should end (quit).
using CommandHandler = bool (*)(DebuggerState& state, const CommandLine& line);

// How a command's words complete.
enum class Completion { None, Command, Location, Variable, File, Procedure, Info };

struct CommandInfo {
    std::string name;
    std::vector<std::string> aliases;
    std::string usage;
    std::string help;
    CommandHandler handler;
    Completion completion = Completion::None;
};

const std::vector<CommandInfo>& commandTable();

// The command a typed word names: its name, one of its short forms, or a prefix of one name
// alone; null with `error` set otherwise.
const CommandInfo* findCommand(const std::string& word, std::string& error);

void addBreakpointCommands(std::vector<CommandInfo>& table);
void addRunCommands(std::vector<CommandInfo>& table);
void addDataCommands(std::vector<CommandInfo>& table);
void addContextCommands(std::vector<CommandInfo>& table);
void addSourceCommands(std::vector<CommandInfo>& table);
void addSessionCommands(std::vector<CommandInfo>& table);

// A location as the user types it: "file:line", "line" (in the default file) or a
// procedure name (its first line with code). Throws when there is no such place.
std::pair<std::string, long> parseLocation(DebuggerState& state, const std::string& text);

// The `info` sub-commands, kept by their groups.
bool infoBreakpoints(DebuggerState& state, const CommandLine& line);
bool infoLocals(DebuggerState& state, const CommandLine& line);
bool infoStatics(DebuggerState& state, const CommandLine& line);
bool infoPrivates(DebuggerState& state, const CommandLine& line);
bool infoPublics(DebuggerState& state, const CommandLine& line);
bool infoFields(DebuggerState& state, const CommandLine& line);
bool infoDisplay(DebuggerState& state, const CommandLine& line);
bool infoStack(DebuggerState& state, const CommandLine& line);
bool infoThreads(DebuggerState& state, const CommandLine& line);
bool infoFrame(DebuggerState& state, const CommandLine& line);
bool infoWorkareas(DebuggerState& state, const CommandLine& line);
bool infoFiles(DebuggerState& state, const CommandLine& line);
bool infoModules(DebuggerState& state, const CommandLine& line);

// Runs one line through the table (also used by `info`, which hands on its sub-command).
bool runLine(DebuggerState& state, const std::string& line);

}  // namespace orldbg::cli
