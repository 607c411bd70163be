// Running the program: run, continue, next, step, until, finish, kill; every stop they end with is
// reported, and a breakpoint whose hit rules or condition say "not now" is run past.
#include <functional>

#include "tools/orldbg/cli/commands.h"

namespace orldbg::cli {

namespace {

using Kind = orl::StopReason::Kind;

// Continue and Finish run past a breakpoint that does not want the stop; steps stop anyway.
enum class RunKind { Continue, StepOver, StepInto, Finish };

// The breakpoint of orldbg's numbering at the current position, or null.
BreakpointNumber* breakpointHere(DebuggerState& state) {
    const std::string file = state.session->getCurrentFile().asString();
    const long line = static_cast<long>(state.session->getCurrentLine().asInteger());
    if (state.recordOf({0, file, line, false}).len() != orl::BP_RECORD_LENGTH) return nullptr;
    state.syncBreakpoints();
    return &state.numberFor(file, line);
}

// Runs one command of the session and waits for the program; CTRL-C may stop it meanwhile.
// When it returns, what the program wrote before it stopped has been written.
void waitFor(DebuggerState& state, const std::function<void()>& command) {
    const RunningScope scope(state.running);
    command();
}

// Runs, and keeps running while a breakpoint's hit rules or condition do not want the stop
// (and, for `finish`, while a step has not yet left the procedure: `arrived` says when);
// then reports the stop.
void runAndReport(DebuggerState& state, RunKind kind, const std::function<void()>& command,
                  const std::function<bool()>& arrived = {}) {
    state.started = true;
    const bool passing = kind == RunKind::Continue || kind == RunKind::Finish;
    for (;;) {
        waitFor(state, command);
        // A run that comes back without a stop: the debuggee was killed or crashed meanwhile,
        // or its channel broke.
        if (state.noticeLostDebuggee()) return;
        orl::StopReason reason = state.lastStop();
        const bool atBreakpoint = reason.kind == Kind::Breakpoint;
        // A step that ends on a breakpoint's line reached it too: the hit counts, and when
        // the breakpoint wants the stop it is reported as the breakpoint (as gdb does).
        if (!atBreakpoint && reason.kind != Kind::Step) {
            state.reportStop(reason, 0, 0);
            return;
        }
        bool stop = false;
        const bool ours = state.session->ProcessUserBreakpoint(stop);
        if (!atBreakpoint) {
            if (ours && stop) {
                reason.kind = Kind::Breakpoint;
            } else {
                if (arrived && !arrived()) continue;
                state.reportStop(reason, 0, 0);
                return;
            }
        }
        BreakpointNumber* breakpoint = ours ? breakpointHere(state) : nullptr;
        if (ours && !stop && passing) {
            if (!arrived || !arrived()) continue;
        }
        if (!ours || !breakpoint) {
            // A stop at a line the table does not hold (the target of `until`, say).
            orl::StopReason asStep = reason;
            asStep.kind = Kind::Step;
            state.reportStop(asStep, 0, 0);
            return;
        }
        const orl::Value record = state.recordOf(*breakpoint);
        const long hits = static_cast<long>(record.at(orl::BP_HIT_COUNT).asInteger());
        const int number = breakpoint->number;
        const bool temporary = breakpoint->temporary;
        const std::string file = breakpoint->file;
        const long line = breakpoint->line;
        if (!stop) {
            orl::StopReason asStep = reason;
            asStep.kind = Kind::Step;
            state.reportStop(asStep, 0, 0);
            return;
        }
        const std::string condition = record.at(orl::BP_CONDITION).asString();
        state.reportStop(reason, number, hits);
        if (upperCase(condition).find("INVALID CONDITION (") != std::string::npos)
            state.line("(The condition of breakpoint " + std::to_string(number) +
                       " cannot be evaluated here: " + condition + ")");
        if (temporary) {
            state.session->resetBreakpoint(file, line);
            state.syncBreakpoints();
        }
        return;
    }
}

bool runProgram(DebuggerState& state, const CommandLine& command) {
    // The arguments go to the program when it is loaded: new ones load it again.
    const bool newArguments = !command.args.empty();
    if (newArguments) state.arguments = splitWords(command.args);
    if (!state.loaded() || state.started || state.ended() || newArguments) {
        if (state.loaded() && state.started && !state.ended())
            state.line("Starting the program again.");
        state.reload();
    }
    runAndReport(state, RunKind::Continue, [&] { state.session->go(); });
    return true;
}

bool continueProgram(DebuggerState& state, const CommandLine& command) {
    state.requireStopped();
    long times = 1;
    if (!command.args.empty()) times = requireNumber(command.args, "continue");
    if (times < 1) throw CommandError("The count is 1 or more.");
    // `continue n` passes the breakpoint it stands at n - 1 more times, as in gdb.
    if (times > 1) {
        if (BreakpointNumber* breakpoint = breakpointHere(state)) {
            orl::Value record = orl::deepCopy(state.recordOf(*breakpoint));
            const long hits = static_cast<long>(record.at(orl::BP_HIT_COUNT).asInteger());
            record.set(orl::BP_FIRST_HIT, hits + times);
            state.session->modifyBreakpoint(breakpoint->file, record);
            state.line("Will ignore the next " + std::to_string(times - 1) +
                       " hits of breakpoint " + std::to_string(breakpoint->number) + ".");
        }
    }
    runAndReport(state, RunKind::Continue, [&] { state.session->go(); });
    return true;
}

bool stepCommand(DebuggerState& state, const CommandLine& command, RunKind kind) {
    state.requireStopped();
    long times = 1;
    if (!command.args.empty()) times = requireNumber(command.args, "the number of steps");
    if (times < 1) throw CommandError("The number of steps is 1 or more.");
    for (long i = 0; i < times && !state.ended(); ++i) {
        runAndReport(state, kind, [&] {
            if (kind == RunKind::StepInto)
                state.session->stepInto();
            else
                state.session->stepOver();
        });
        if (state.lastStop().kind != Kind::Step && state.lastStop().kind != Kind::Breakpoint) break;
    }
    return true;
}

bool nextLine(DebuggerState& state, const CommandLine& command) {
    return stepCommand(state, command, RunKind::StepOver);
}

bool stepLine(DebuggerState& state, const CommandLine& command) {
    return stepCommand(state, command, RunKind::StepInto);
}

bool untilLine(DebuggerState& state, const CommandLine& command) {
    state.requireStopped();
    if (command.args.empty()) return nextLine(state, command);
    const auto location = parseLocation(state, command.args);
    const std::string file = location.first;
    const long line = location.second;
    orl::Value lines;
    state.session->getLineInfoOfFile(file, lines);
    bool hasCode = false;
    for (std::size_t i = 1; i <= lines.len(); ++i)
        hasCode = hasCode || lines.at(i).asInteger() == line;
    if (!hasCode)
        throw CommandError("No code at " + DebuggerState::shortName(file) + ":" +
                           std::to_string(line) + ": the program stays where it is.");
    runAndReport(state, RunKind::Continue, [&] { state.session->goUntil(file, line); });
    return true;
}

// Steps over until the current procedure has returned to its caller.
bool finishCommand(DebuggerState& state, const CommandLine& command) {
    state.requireStopped();
    if (!command.args.empty()) throw CommandError("Usage: finish");
    const std::size_t depth = state.session->getCallStack().size();
    if (depth <= 1) throw CommandError("The outermost procedure has no caller to return to.");
    runAndReport(
        state, RunKind::Finish, [&] { state.session->stepOver(); },
        [&] { return state.session->getCallStack().size() < depth; });
    return true;
}

bool killProgram(DebuggerState& state, const CommandLine&) {
    state.requireLoaded();
    if (state.ended()) throw CommandError("The program is not being run (it has ended).");
    state.session->killDebuggee();
    state.programEnded = true;
    // The unload takes in what the program wrote before the kill: it comes before the word.
    if (state.owning) state.unloadProgram();
    state.line("Program killed.");
    return true;
}

}  // namespace

void addRunCommands(std::vector<CommandInfo>& table) {
    table.push_back({"run",
                     {"r"},
                     "run [arguments]",
                     "Start the program from its beginning (again), with new arguments if given.",
                     runProgram});
    table.push_back(
        {"continue",
         {"c", "cont"},
         "continue [n]",
         "Run on until a breakpoint, an error or the end; n passes this breakpoint n-1 times.",
         continueProgram});
    table.push_back({"next", {"n"}, "next [n]", "Run to the next line, over calls.", nextLine});
    table.push_back({"step", {"s"}, "step [n]", "Run to the next line, into calls.", stepLine});
    table.push_back({"until",
                     {"u"},
                     "until [[file:]line]",
                     "Run until the line is reached (without a line: as next).",
                     untilLine,
                     Completion::Location});
    table.push_back({"finish",
                     {"fin"},
                     "finish",
                     "Run until the current procedure returns to its caller.",
                     finishCommand});
    table.push_back({"kill", {"k"}, "kill", "End the program.", killProgram});
}

}  // namespace orldbg::cli
