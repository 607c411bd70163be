// Breakpoints: break, tbreak, delete, disable, enable, condition, hits, log, info breakpoints.
// The session's table holds them by file and line; orldbg numbers them for the user.
#include <algorithm>

#include "tools/orldbg/cli/commands.h"

namespace orldbg::cli {

namespace {

// Turns the typed breakpoint commands into changes of the session's breakpoint table and prints
// the outcome. The user's numbers live in `state.breakpoints`, so each path that looks up, sets or
// lists a breakpoint first calls `syncBreakpoints` to bring that list in step with the session.
// Commands that take a number resolve it through `requireBreakpoint`, and edits of conditions, hit
// rules and messages all pass through `changeRecord`. Bad input leaves a handler as a
// `CommandError`; otherwise handlers return true, which keeps the debugger running.
// `infoBreakpoints` reads the same records back, and `addBreakpointCommands` hooks the handlers
// into the command table.
std::string where(const BreakpointNumber& breakpoint) {
    return DebuggerState::shortName(breakpoint.file) + ":" + std::to_string(breakpoint.line);
}

// Scans the list that `getLineInfoOfFile` fills in through its second argument. The list counts
// from 1, hence the loop bounds, and an empty list answers false, so `setBreak` then refuses the
// line.
bool lineHasCode(DebuggerState& state, const std::string& file, long line) {
    orl::Value lines;
    state.session->getLineInfoOfFile(file, lines);
    for (std::size_t i = 1; i <= lines.len(); ++i)
        if (lines.at(i).asInteger() == line) return true;
    return false;
}

// The first line with code at or after the first line of the procedure, in the file that
// holds it.
std::optional<std::pair<std::string, long>> procedureLocation(DebuggerState& state,
                                                              const std::string& name) {
    // Files and procedures come from the loaded program, so before loading a procedure name cannot
    // be resolved and `parseLocation` reports it as unknown. A file:line location has no such
    // need.
    if (!state.loaded()) return std::nullopt;
    const orl::Value files = state.session->getFiles();
    for (std::size_t f = 1; f <= files.len(); ++f) {
        const std::string file = files.at(f).asString();
        const orl::Value procedures = state.session->getProceduresOfFile(file);
        for (std::size_t p = 1; p <= procedures.len(); ++p) {
            const std::string procedure = procedures.at(p).asString();
            // Both names are compared in upper case, so `break main` finds MAIN. The spelling from
            // the session, not the typed one, goes on to `getFirstLineOfProcedure`.
            if (upperCase(procedure) != upperCase(name)) continue;
            // The procedure's first line may hold no code itself, so it only serves as the lower
            // bound for the scan below. With a first line of 10 and code on 4, 12 and 15, the
            // result is 12.
            const long first = static_cast<long>(
                state.session->getFirstLineOfProcedure(file, procedure).asInteger());
            orl::Value lines;
            state.session->getLineInfoOfFile(file, lines);
            // Takes the first entry that reaches the bound, which is the nearest line as long as
            // the list ascends. If no entry reaches it, the search goes on with the remaining
            // procedures and files.
            for (std::size_t i = 1; i <= lines.len(); ++i)
                if (lines.at(i).asInteger() >= first)
                    return std::pair{file, static_cast<long>(lines.at(i).asInteger())};
        }
    }
    return std::nullopt;
}

// Looks a typed number up in the user's list, throwing rather than returning null, so callers can
// use the result unchecked. The reference points into the list held by `state`: do not keep it
// across a later sync or a clear, which may change that list.
BreakpointNumber& requireBreakpoint(DebuggerState& state, const std::string& word) {
    state.syncBreakpoints();
    const long number = requireNumber(word, "a breakpoint number");
    BreakpointNumber* breakpoint = state.findBreakpoint(static_cast<int>(number));
    if (!breakpoint) throw CommandError("No breakpoint number " + word + ".");
    return *breakpoint;
}

// Changes a copy of the breakpoint's record and hands it back to the table.
void changeRecord(DebuggerState& state, const BreakpointNumber& breakpoint,
                  const std::function<void(orl::Value&)>& change) {
    // The callback edits a deep copy, so nothing changes in the table until `modifyBreakpoint`
    // accepts the whole record. Several fields set in one callback therefore arrive together. A
    // refusal throws, which also stops the caller before it prints its success line.
    orl::Value record = orl::deepCopy(state.recordOf(breakpoint));
    change(record);
    if (!state.session->modifyBreakpoint(breakpoint.file, record))
        throw CommandError("The breakpoint could not be changed.");
}

// Splits "n rest" into the breakpoint and the rest of the line.
std::pair<BreakpointNumber*, std::string> numberAndRest(DebuggerState& state,
                                                        const std::string& args,
                                                        const char* usage) {
    const std::string text = trimmed(args);
    if (text.empty()) throw CommandError(std::string("Usage: ") + usage);
    // Only the first blank separates; later blanks stay in the rest, which matters for conditions
    // and message templates. For "2 n > 3" the word is "2" and the rest is "n > 3".
    const std::size_t blank = text.find_first_of(" \t");
    const std::string word = text.substr(0, blank);
    BreakpointNumber& breakpoint = requireBreakpoint(state, word);
    // Without a blank there is no rest, and `substr` must not be called with npos, which would
    // throw. The returned pointer is never null, because `requireBreakpoint` has thrown already
    // for an unknown number.
    return {&breakpoint, blank == std::string::npos ? "" : trimmed(text.substr(blank))};
}

// Shared body of `break` and `tbreak`, which differ only in `temporary`. It splits off the
// condition, settles file and line, checks them against the loaded program, sets the breakpoint
// and attaches the condition last.
bool setBreak(DebuggerState& state, const CommandLine& command, bool temporary) {
    std::string location = command.args;
    std::string condition;
    // "if" ends the location: `break 12 if n > 3`.
    const std::vector<std::string> words = splitWords(command.args);
    // A leading "if" means there is no location, so the breakpoint goes to the current line: "if n
    // > 3" gives an empty location and the condition "n > 3".
    if (!words.empty() && words.front() == "if") {
        location.clear();
        condition = trimmed(command.args.substr(command.args.find("if") + 2));
    } else if (const std::size_t at = command.args.find(" if "); at != std::string::npos) {
        // The blanks around "if" keep a name that merely contains these letters whole. In "12 if n
        // > 3" the match is at 2, so the location is "12" and the condition starts at 2 + 4 = 6,
        // "n > 3".
        location = trimmed(command.args.substr(0, at));
        condition = trimmed(command.args.substr(at + 4));
    }
    // Catches a location followed by "if" and nothing else. "12 if" has no " if " with a blank
    // behind it, so it was not split above and would otherwise go to `parseLocation` whole.
    if (!condition.empty() || command.args.find(" if") != std::string::npos) {
        if (condition.empty()) throw CommandError("Usage: break [file:]line if condition");
    }
    std::string file;
    long line = 0;
    if (location.empty()) {
        // The current file and line stand for the place where the program is halted, so a
        // breakpoint without a location needs a stopped program.
        state.requireStopped();
        file = state.session->getCurrentFile().asString();
        line = static_cast<long>(state.session->getCurrentLine().asInteger());
        if (file.empty() || line <= 0) throw CommandError("No current line: give one.");
    } else {
        std::tie(file, line) = parseLocation(state, location);
    }
    // This check and the next need the program's debug data and are skipped while nothing is
    // loaded. A breakpoint by file and line can thus be set ahead of loading, without proof that
    // the line holds code.
    if (state.loaded() && state.session->exeHasDebugInfo() != orl::Value(true))
        throw CommandError("The program has no debug information: no breakpoints.");
    if (state.loaded() && !lineHasCode(state, file, line))
        throw CommandError("No code at " + DebuggerState::shortName(file) + ":" +
                           std::to_string(line) + ": no breakpoint set.");
    state.syncBreakpoints();
    // Has to be asked before `setBreakpoint`, after which the place would have a record in either
    // case. A record of full length means that the table already knows this file and line; the
    // number 0 in the probe is only a filler.
    const bool existed = state.recordOf({0, file, line, false}).len() == orl::BP_RECORD_LENGTH;
    state.session->setBreakpoint(file, line);
    BreakpointNumber& breakpoint = state.numberFor(file, line);
    // An existing breakpoint keeps its number and its temporary flag: `tbreak` on a place that
    // already has a lasting breakpoint does not turn it into a temporary one.
    if (existed) {
        state.line("Breakpoint " + std::to_string(breakpoint.number) + " is already at " +
                   where(breakpoint) + ".");
    } else {
        breakpoint.temporary = temporary;
        state.line(std::string(temporary ? "Temporary breakpoint " : "Breakpoint ") +
                   std::to_string(breakpoint.number) + " at " + where(breakpoint) + ".");
    }
    // The condition is written into a record, so the breakpoint must be in the table first. This
    // also runs for an existing breakpoint: `break 12 if n > 5` replaces its condition, while a
    // plain `break 12` leaves it as it was.
    if (!condition.empty())
        changeRecord(state, breakpoint,
                     [&](orl::Value& record) { record.set(orl::BP_CONDITION, condition); });
    return true;
}

bool breakCommand(DebuggerState& state, const CommandLine& command) {
    return setBreak(state, command, false);
}

bool tbreakCommand(DebuggerState& state, const CommandLine& command) {
    return setBreak(state, command, true);
}

bool deleteCommand(DebuggerState& state, const CommandLine& command) {
    state.syncBreakpoints();
    const std::vector<std::string> words = splitWords(command.args);
    // No number means all of them. The session's table and the user's list are separate, so both
    // have to be emptied.
    if (words.empty()) {
        state.session->resetAllBreakpoints();
        state.breakpoints.clear();
        state.line("All breakpoints deleted.");
        return true;
    }
    for (const std::string& word : words) {
        // Words are handled one after the other. With "1 9 2" and no breakpoint 9, breakpoint 1 is
        // gone and 2 remains when the error is thrown; a number given twice fails the second time.
        BreakpointNumber& breakpoint = requireBreakpoint(state, word);
        state.session->resetBreakpoint(breakpoint.file, breakpoint.line);
        state.line("Breakpoint " + word + " deleted.");
        // `breakpoint` must not be used after this sync, as its entry may have left the list. The
        // next word looks up a fresh reference.
        state.syncBreakpoints();
    }
    return true;
}

// Shared body of `enable` and `disable`. The session only offers a toggle, so the present state is
// read first and the toggle is used only when it leads to the wanted state.
bool switchBreakpoints(DebuggerState& state, const CommandLine& command, bool enable) {
    const std::vector<std::string> words = splitWords(command.args);
    if (words.empty())
        throw CommandError(std::string("Usage: ") + (enable ? "enable" : "disable") + " n...");
    for (const std::string& word : words) {
        BreakpointNumber& breakpoint = requireBreakpoint(state, word);
        const long before = static_cast<long>(
            state.session->getBreakpointState(breakpoint.file, breakpoint.line).asInteger());
        const bool disabled = before == orl::BP_STATE_DISABLED;
        // `disabled` equal to `enable` means there is something to do: a disabled breakpoint to
        // enable, or an active one to disable. Without this test `enable 2` on an enabled
        // breakpoint would switch it off. The remaining numbers are still handled.
        if (disabled != enable) {
            state.line("Breakpoint " + word + " is already " + (enable ? "enabled." : "disabled."));
            continue;
        }
        const long after = static_cast<long>(
            state.session->toggleBreakpoint(breakpoint.file, breakpoint.line).asInteger());
        if (after == orl::BP_STATE_INVALID)
            throw CommandError("Breakpoint " + word + " could not be " +
                               (enable ? "enabled." : "disabled."));
        state.line("Breakpoint " + word + (enable ? " enabled." : " disabled."));
    }
    return true;
}

bool enableCommand(DebuggerState& state, const CommandLine& command) {
    return switchBreakpoints(state, command, true);
}

bool disableCommand(DebuggerState& state, const CommandLine& command) {
    return switchBreakpoints(state, command, false);
}

bool conditionCommand(DebuggerState& state, const CommandLine& command) {
    const auto parsed = numberAndRest(state, command.args, "condition n [expression]");
    BreakpointNumber* breakpoint = parsed.first;
    const std::string condition = parsed.second;
    // An empty expression restores the default condition instead of storing an empty text.
    // `infoBreakpoints` compares with the same constant and so shows no condition line afterwards.
    const std::string text = condition.empty() ? orl::BP_DEFAULT_CONDITION : condition;
    changeRecord(state, *breakpoint,
                 [&](orl::Value& record) { record.set(orl::BP_CONDITION, text); });
    const std::string number = std::to_string(breakpoint->number);
    state.line(condition.empty() ? "Breakpoint " + number + " now stops unconditionally."
                                 : "Breakpoint " + number + " stops only if " + condition + ".");
    return true;
}

// Reads one to three numbers after the breakpoint and fills in no limit and the default step for
// those left out. All of them are checked before the record is touched, so a bad value changes
// nothing.
bool hitsCommand(DebuggerState& state, const CommandLine& command) {
    const auto parsed = numberAndRest(state, command.args, "hits n first [last [every]]");
    BreakpointNumber* breakpoint = parsed.first;
    const std::string rest = parsed.second;
    const std::vector<std::string> words = splitWords(rest);
    if (words.empty() || words.size() > 3)
        throw CommandError("Usage: hits n first [last [every]] (last -1: no limit)");
    const long first = requireNumber(words[0], "the first hit");
    const long last =
        words.size() > 1 ? requireNumber(words[1], "the last hit") : orl::BP_NO_LAST_HIT;
    const long every =
        words.size() > 2 ? requireNumber(words[2], "every") : orl::BP_DEFAULT_EVERY_NTH;
    if (first < 1) throw CommandError("The first hit is 1 or more.");
    // The no-limit value is exempt because it is -1 and would otherwise fail as smaller than the
    // first hit. Equal values are allowed: `hits 2 4 4` names hit 4 alone.
    if (last != orl::BP_NO_LAST_HIT && last < first)
        throw CommandError("The last hit is -1 (no limit) or at least the first.");
    if (every < 1) throw CommandError("Every is 1 or more.");
    changeRecord(state, *breakpoint, [&](orl::Value& record) {
        record.set(orl::BP_FIRST_HIT, first);
        record.set(orl::BP_LAST_HIT, last);
        record.set(orl::BP_EVERY_NTH, every);
    });
    // `hits 2 3 9 2` prints "Breakpoint 2 stops at hits 3 to 9, every 2." and `hits 2 5` prints
    // "Breakpoint 2 stops at hits 5 on.".
    state.line("Breakpoint " + std::to_string(breakpoint->number) + " stops at hits " +
               std::to_string(first) +
               (last == orl::BP_NO_LAST_HIT ? " on" : " to " + std::to_string(last)) +
               (every == 1 ? "" : ", every " + std::to_string(every)) + ".");
    return true;
}

// One text for the usage errors and for the help row in `addBreakpointCommands`, so the two cannot
// drift apart.
constexpr const char* kLogUsage =
    "log n template | log n -file path | log n -continue | log n -stop | log n off";

// Tries the fixed words first and takes what is left as the message template. "off", "-continue"
// and "-stop" must be the whole rest: `log 2 off now` stores the template "off now".
bool logCommand(DebuggerState& state, const CommandLine& command) {
    const auto parsed = numberAndRest(state, command.args, kLogUsage);
    BreakpointNumber* breakpoint = parsed.first;
    const std::string rest = parsed.second;
    const std::string number = std::to_string(breakpoint->number);
    if (rest.empty()) throw CommandError(std::string("Usage: ") + kLogUsage);
    if (rest == "off") {
        // Only the action changes. Template and file path stay in the record, so a later `log n
        // -file path` brings the old template back into use.
        changeRecord(state, *breakpoint, [](orl::Value& record) {
            record.set(orl::BP_MESSAGE_ACTION, orl::BP_MESSAGE_NONE);
        });
        state.line("Breakpoint " + number + " writes no message.");
        return true;
    }
    // A log point: the breakpoint writes its message and the program goes on (-stop undoes it).
    if (rest == "-continue" || rest == "-stop") {
        const bool stops = rest == "-stop";
        // Stopping and writing are separate fields: this leaves the message action and the
        // template as they are.
        changeRecord(state, *breakpoint,
                     [&](orl::Value& record) { record.set(orl::BP_STOP, stops); });
        state.line(
            "Breakpoint " + number +
            (stops ? " stops the program." : " writes its message and lets the program go on."));
        return true;
    }
    // Tests only the start of the rest, since the path follows in the same text. "-file" has 5
    // characters, so "-file out.txt" leaves "out.txt" after trimming; blanks inside the path
    // survive.
    if (rest.rfind("-file", 0) == 0) {
        // The path is used as given: the user names the file the messages go to.
        const std::string path = trimmed(rest.substr(5));
        if (path.empty()) throw CommandError("Usage: log n -file path");
        changeRecord(state, *breakpoint, [&](orl::Value& record) {
            record.set(orl::BP_MESSAGE_ACTION, orl::BP_MESSAGE_TO_FILE);
            record.set(orl::BP_MESSAGE_FILE, path);
        });
        state.line("Breakpoint " + number + " appends its message to " + path + ".");
        return true;
    }
    changeRecord(state, *breakpoint, [&](orl::Value& record) {
        record.set(orl::BP_MESSAGE_TEMPLATE, rest);
        // A template switches writing on only if it was off. A breakpoint that already writes to a
        // file keeps doing so with the new text, whichever of the two commands came first.
        if (record.at(orl::BP_MESSAGE_ACTION) == orl::Value(orl::BP_MESSAGE_NONE))
            record.set(orl::BP_MESSAGE_ACTION, orl::BP_MESSAGE_TO_SINK);
    });
    state.line("Breakpoint " + number + " message: " + rest);
    return true;
}

// Builds the same wording as `hitsCommand` from a stored record. It returns an empty text for the
// plain rule (from hit 1, no limit, each hit), which tells `infoBreakpoints` to leave the line
// out.
std::string hitRule(const orl::Value& record) {
    const long first = static_cast<long>(record.at(orl::BP_FIRST_HIT).asInteger());
    const long last = static_cast<long>(record.at(orl::BP_LAST_HIT).asInteger());
    const long every = static_cast<long>(record.at(orl::BP_EVERY_NTH).asInteger());
    if (first == 1 && last == orl::BP_NO_LAST_HIT && every == 1) return "";
    return "stops at hits " + std::to_string(first) +
           (last == orl::BP_NO_LAST_HIT ? " on" : " to " + std::to_string(last)) +
           (every == 1 ? "" : ", every " + std::to_string(every));
}

}  // namespace

std::pair<std::string, long> parseLocation(DebuggerState& state, const std::string& text) {
    // The last colon separates, so a drive letter stays with the file: "C:\src\main.prg:12" gives
    // "C:\src\main.prg" and "12".
    const std::size_t colon = text.rfind(':');
    // Only a text without a colon that is no number can be a procedure name. A bare number is
    // always taken as a line.
    if (colon == std::string::npos && !parseNumber(text)) {
        if (const auto found = procedureLocation(state, text)) return *found;
        throw CommandError("No line number, file:line or procedure named " + text + ".");
    }
    const std::string file = colon == std::string::npos ? "" : text.substr(0, colon);
    const std::string number = colon == std::string::npos ? text : text.substr(colon + 1);
    const long line = requireNumber(number, "a line");
    if (line < 1) throw CommandError("Lines are counted from 1.");
    // For a bare line the file is empty here, and `resolveFile` has to supply the default one.
    return {state.resolveFile(file), line};
}

bool infoBreakpoints(DebuggerState& state, const CommandLine&) {
    state.syncBreakpoints();
    if (state.breakpoints.empty()) {
        state.line("No breakpoints.");
        return true;
    }
    state.line("Num  Disp  Enb  Hits  Where");
    for (const BreakpointNumber& breakpoint : state.breakpoints) {
        const orl::Value record = state.recordOf(breakpoint);
        const long stateCode = static_cast<long>(record.at(orl::BP_STATE).asInteger());
        // Anything that is neither disabled nor invalid shows as "y".
        const char* enabled = stateCode == orl::BP_STATE_DISABLED  ? "n"
                              : stateCode == orl::BP_STATE_INVALID ? "bad"
                                                                   : "y";
        // The buffer holds only the short fixed columns. The place is appended as a string, so a
        // long file name cannot be cut off by the buffer's size.
        char head[64];
        std::snprintf(head, sizeof head, "%-4d %-5s %-4s %-5lld ", breakpoint.number,
                      breakpoint.temporary ? "del" : "keep", enabled,
                      record.at(orl::BP_HIT_COUNT).asInteger());
        state.line(head + where(breakpoint));
        const std::string condition = record.at(orl::BP_CONDITION).asString();
        // From here on only what differs from a plain breakpoint gets a line, so one set by `break
        // 12` takes a single row.
        if (condition != orl::BP_DEFAULT_CONDITION) state.line("        stop only if " + condition);
        if (const std::string rule = hitRule(record); !rule.empty()) state.line("        " + rule);
        const long action = static_cast<long>(record.at(orl::BP_MESSAGE_ACTION).asInteger());
        if (action != orl::BP_MESSAGE_NONE) {
            const std::string to = action == orl::BP_MESSAGE_TO_FILE
                                       ? " (to " + record.at(orl::BP_MESSAGE_FILE).asString() + ")"
                                       : "";
            state.line("        message: " + record.at(orl::BP_MESSAGE_TEMPLATE).asString() + to);
        }
        if (!record.at(orl::BP_STOP).isTrue()) state.line("        log point: does not stop");
    }
    return true;
}

// Handlers are plain function pointers, which is why `break` and `tbreak` each have a small
// function instead of a lambda that captures the flag. Rows without a last entry get
// `Completion::None`.
void addBreakpointCommands(std::vector<CommandInfo>& table) {
    table.push_back({"break",
                     {"b", "br"},
                     "break [file:]line|procedure [if condition]",
                     "Set a breakpoint, with a condition evaluated in the program at each hit.",
                     breakCommand,
                     Completion::Location});
    table.push_back({"tbreak",
                     {"tb"},
                     "tbreak [file:]line|procedure [if condition]",
                     "Set a breakpoint that is deleted at its first stop.",
                     tbreakCommand,
                     Completion::Location});
    table.push_back({"delete",
                     {"d"},
                     "delete [n...]",
                     "Delete breakpoints (all without a number).",
                     deleteCommand});
    table.push_back({"disable", {"dis"}, "disable n...", "Disable breakpoints.", disableCommand});
    table.push_back({"enable", {"en"}, "enable n...", "Enable breakpoints.", enableCommand});
    table.push_back({"condition",
                     {"cond"},
                     "condition n [expression]",
                     "Stop at breakpoint n only when the expression is true (none: always).",
                     conditionCommand,
                     Completion::Variable});
    table.push_back({"hits",
                     {},
                     "hits n first [last [every]]",
                     "Stop at breakpoint n from hit `first` to `last` (-1: no limit), every n-th.",
                     hitsCommand});
    table.push_back({"log",
                     {},
                     kLogUsage,
                     "Breakpoint n writes a message at each hit, %expressions% filled in; "
                     "-continue: it does not stop.",
                     logCommand});
}

}  // namespace orldbg::cli
