// Where the program stands: backtrace, frame, threads and the focus, work areas, and the
// environment views (settings, locale, memory).
#include <cstdio>

#include "tools/orldbg/cli/commands.h"
#include "tools/orldbg/cli/value_format.h"

namespace orldbg::cli {

namespace {

// Shows where the stopped program stands and lets the user pick the frame or thread to look at.
// The handlers require a stopped program and ask the session anew at each call, so no stack or
// thread list is kept between commands. What does persist is `state.selectedFrame`, which
// `frameCommand` changes after the session has accepted the frame; `up` and `down` go through it
// too, and `backtrace` marks it. The settings, locale and memory views each fill a variable list
// and print it through `showList`.
struct Frame {
    std::string file;
    std::string procedure;
    long line = 0;
};

// Copies the session's call stack into plain structs. The list is empty until `refresh` has run,
// and its items count from 1 while the result counts from 0, so item 1 becomes frame 0, the number
// the user sees.
std::vector<Frame> frames(DebuggerState& state) {
    const auto stack = orl::DBGCALLSTACKLIST().New(state.session);
    stack->refresh();
    std::vector<Frame> result;
    for (std::size_t i = 1; i <= stack->count(); ++i) {
        const orl::Value row = stack->getItemsAsArray(i);
        // The columns of a row are file, procedure and line, in this order. The line arrives as
        // text and is parsed into a number.
        result.push_back({row.at(1).asString(), row.at(2).asString(),
                          static_cast<long>(orl::parseNumber(row.at(3).asString()))});
    }
    return result;
}

std::string frameLine(std::size_t number, const Frame& frame) {
    return "#" + std::to_string(number) + "  " + frame.procedure + " at " +
           DebuggerState::shortName(frame.file) + ":" + std::to_string(frame.line);
}

bool backtraceCommand(DebuggerState& state, const CommandLine&) {
    state.requireStopped();
    const std::vector<Frame> stack = frames(state);
    // An empty stack is an answer here, not an error, whereas `frameCommand` throws because it has
    // no frame to show or select.
    if (stack.empty()) {
        state.line("No stack (the program has not reached its first line).");
        return true;
    }
    for (std::size_t i = 0; i < stack.size(); ++i)
        state.line(std::string(static_cast<int>(i) == state.selectedFrame ? "*" : " ") +
                   frameLine(i, stack[i]));
    return true;
}

// With a number it selects that frame and shows it; without one it shows the selected frame and
// changes nothing. Both end with the frame's line and, where available, its source.
bool frameCommand(DebuggerState& state, const CommandLine& command) {
    state.requireStopped();
    const std::vector<Frame> stack = frames(state);
    if (stack.empty()) throw CommandError("No stack.");
    long number = state.selectedFrame;
    if (!command.args.empty()) number = requireNumber(command.args, "a frame");
    // The stack is read afresh, so the number is checked against its present depth, even when it
    // is the remembered selection. With 3 frames, 0 to 2 pass.
    if (number < 0 || number >= static_cast<long>(stack.size()))
        throw CommandError("No frame " + command.args + ": the frames are 0 to " +
                           std::to_string(stack.size() - 1) + ".");
    const Frame& frame = stack[static_cast<std::size_t>(number)];
    if (!command.args.empty()) {
        // The session has to switch first. `selectedFrame` follows only on success, so after a
        // refusal the mark in `backtrace` still shows the frame the session uses.
        if (!state.session->setProcedure(frame.procedure, static_cast<double>(number), 0).isTrue())
            throw CommandError("Cannot select frame " + command.args + ".");
        state.selectedFrame = static_cast<int>(number);
    }
    state.line(frameLine(static_cast<std::size_t>(number), frame));
    // Source text is optional: without it the frame line alone is printed and the selection still
    // holds.
    if (const auto text = state.sourceLine(frame.file, frame.line))
        state.line(sourceListingLine(frame.line, *text, true));
    return true;
}

// Turns a relative step into an absolute frame number and leaves the range check to
// `frameCommand`. From frame 2, `up 3` asks for 5 and `down` asks for 1; from frame 0, `down` asks
// for -1, which is refused as no frame.
bool moveFrame(DebuggerState& state, const CommandLine& command, int direction) {
    const long steps = command.args.empty() ? 1 : requireNumber(command.args, "frames");
    CommandLine target;
    target.args = std::to_string(state.selectedFrame + direction * steps);
    return frameCommand(state, target);
}

bool upCommand(DebuggerState& state, const CommandLine& command) {
    return moveFrame(state, command, 1);
}
bool downCommand(DebuggerState& state, const CommandLine& command) {
    return moveFrame(state, command, -1);
}

// Thread ids and handles come as floating-point values; this gives them the runtime's text form
// for display.
std::string number(double value) { return orl::numberToText(value); }

bool threadsCommand(DebuggerState& state, const CommandLine&) {
    state.requireStopped();
    const auto threads = state.session->getThreads();
    if (threads.empty()) {
        state.line("No threads.");
        return true;
    }
    state.line("  Id   Handle  State");
    for (const auto& thread : threads) {
        char head[64];
        // The temporary strings behind `c_str()` live until the end of this call, so the pointers
        // are valid while `snprintf` reads them. It also cuts the text at the size of `head`.
        std::snprintf(head, sizeof head, "%s %-4s %-7s ", thread->hasFocus() ? "*" : " ",
                      number(thread->getXid()).c_str(), number(thread->getHandle()).c_str());
        state.line(std::string(head) + (thread->isRunning() ? "running" : "waiting") +
                   (thread->isEnabled() ? "" : ", disabled") +
                   (thread->hasFocus() ? ", focus" : ""));
    }
    return true;
}

// Without words it names the current thread. A single word is a thread number to receive the
// focus, and `disable` or `enable` needs exactly one number behind it.
bool threadCommand(DebuggerState& state, const CommandLine& command) {
    state.requireStopped();
    const std::vector<std::string> words = splitWords(command.args);
    if (words.empty()) {
        const auto current = state.session->getCurrentThread();
        state.line(current ? "The current thread is " + number(current->getXid()) + "."
                           : "No current thread.");
        return true;
    }
    // Focus is the default action, so `thread 3` keeps "focus" and takes "3" as the number, while
    // `thread disable 3` replaces both.
    std::string action = "focus";
    std::string which = words[0];
    if (words[0] == "disable" || words[0] == "enable") {
        if (words.size() != 2) throw CommandError("Usage: thread disable n | thread enable n");
        action = words[0];
        which = words[1];
    } else if (words.size() != 1) {
        throw CommandError("Usage: thread [n | disable n | enable n]");
    }
    const long id = requireNumber(which, "a thread");
    for (const auto& thread : state.session->getThreads()) {
        // The first thread with this id settles the command, by success or by error. Only when
        // none matches does the loop run out and reach the error at the end.
        if (static_cast<long>(thread->getXid()) != id) continue;
        const orl::Value done = action == "focus"     ? thread->setFocus()
                                : action == "disable" ? thread->disable()
                                                      : thread->enable();
        // A refusal is explained by the session's last error if there is one. With code 0 there is
        // nothing to look up, so the fixed text about the only thread is used instead.
        if (!done.isTrue()) {
            const orl::Value code = state.session->getLastError();
            const std::string why =
                code.asInteger() != 0 ? state.session->getExplanation(code) : std::string();
            throw CommandError(
                "Thread " + which + " refused " + action +
                (why.empty() ? " (a program's only thread must run on)." : ": " + why));
        }
        // The action word doubles as the verb: "disable" and "enable" become past tense with a
        // "d", while "focus" needs its own sentence.
        state.line(action == "focus" ? "Thread " + which + " has the focus."
                                     : "Thread " + which + " " + action + "d.");
        return true;
    }
    throw CommandError("No thread " + which + ".");
}

bool workareasCommand(DebuggerState& state, const CommandLine&) {
    state.requireStopped();
    const auto areas = orl::DBGWORKAREALIST().New(state.session);
    // `refresh` takes an array argument for changes; this command does not read it, as it prints
    // the complete list each time.
    orl::Value changes = orl::Value::array();
    areas->refresh(changes);
    if (areas->count() == 0) {
        state.line("No work areas open.");
        return true;
    }
    for (const orl::VariablePtr& variable : areas->getVariables()) {
        // The list hands out general variables, and alias, select and current flag belong to the
        // work area type. Entries of another type give a null pointer and are skipped.
        const auto area = std::dynamic_pointer_cast<orl::DBGWorkArea>(variable);
        if (!area) continue;
        state.line(std::string(area->getCurrent().isTrue() ? "* " : "  ") +
                   area->getSelect().asString() + "  " + area->getAlias().asString());
    }
    return true;
}

// Common output of `settings`, `locale` and `memory`: one formatted line per variable, counted
// from 1, with null entries passed over.
void showList(DebuggerState& state, const orl::DBGVariableList& list) {
    for (std::size_t i = 1; i <= list.count(); ++i)
        if (const orl::VariablePtr variable = list.getVariable(i))
            state.line(formatNamed(*variable));
}

bool settingsCommand(DebuggerState& state, const CommandLine& command) {
    state.requireStopped();
    const std::vector<std::string> words = splitWords(command.args);
    if (words.size() > 2) throw CommandError("Usage: settings [first [last]]");
    const auto list = orl::DBGSETLIST().New(state.session);
    const orl::Value first = words.empty() ? orl::Value() : orl::Value(words[0]);
    // One word makes a range of a single setting, as the last then equals the first. Without words
    // both are empty values, and two words give the range's ends. Numbers and names alike are
    // passed on as text.
    const orl::Value last = words.size() < 2 ? first : orl::Value(words[1]);
    // A count of 0 means that nothing matched, which is reported as an error instead of printing
    // an empty list.
    if (list->add(first, last) == 0)
        throw CommandError("No such setting or range: " + command.args + ".");
    showList(state, *list);
    return true;
}

bool localeCommand(DebuggerState& state, const CommandLine&) {
    state.requireStopped();
    const auto list = orl::DBGSETLOCALELIST().New(state.session);
    list->add();
    showList(state, *list);
    return true;
}

bool memoryCommand(DebuggerState& state, const CommandLine&) {
    state.requireStopped();
    const auto list = orl::DBGMEMORYSTATE().New(state.session);
    list->add();
    showList(state, *list);
    return true;
}

}  // namespace

// The command functions above are local to this file's unnamed namespace, so the `info` group
// reaches them through these outer functions declared in the shared header.
bool infoStack(DebuggerState& state, const CommandLine& line) {
    return backtraceCommand(state, line);
}
bool infoThreads(DebuggerState& state, const CommandLine& line) {
    return threadsCommand(state, line);
}
// Passes an empty command line on purpose: `info frame` only shows the selected frame, and
// whatever follows it cannot change the selection.
bool infoFrame(DebuggerState& state, const CommandLine&) { return frameCommand(state, {}); }
bool infoWorkareas(DebuggerState& state, const CommandLine& line) {
    return workareasCommand(state, line);
}

// The `info` forms are not listed here, since they are no commands of their own; a row is needed
// only for words typed at the start of a line.
void addContextCommands(std::vector<CommandInfo>& table) {
    table.push_back(
        {"backtrace", {"bt", "where"}, "backtrace", "Show the call stack.", backtraceCommand});
    table.push_back({"frame",
                     {"f"},
                     "frame [n]",
                     "Select frame n of the call stack for locals and expressions.",
                     frameCommand});
    table.push_back(
        {"up", {}, "up [n]", "Select the frame of the caller (n frames up).", upCommand});
    table.push_back(
        {"down", {}, "down [n]", "Select the frame n frames down (toward frame 0).", downCommand});
    table.push_back({"threads", {}, "threads", "Show the program's threads.", threadsCommand});
    table.push_back({"thread",
                     {},
                     "thread [n | disable n | enable n]",
                     "Give thread n the focus, or disable or enable it.",
                     threadCommand});
    table.push_back(
        {"workareas", {"wa"}, "workareas", "Show the open work areas.", workareasCommand});
    table.push_back({"settings",
                     {},
                     "settings [first [last]]",
                     "Show the program's settings (by number or name).",
                     settingsCommand});
    table.push_back({"locale", {}, "locale", "Show the program's locale settings.", localeCommand});
    table.push_back({"memory", {}, "memory", "Show the program's memory state.", memoryCommand});
}

}  // namespace orldbg::cli
