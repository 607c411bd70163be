// What the command layer keeps between command lines, and the helpers every command group
// uses: where the output goes, the session, orldbg's own breakpoint and display numbers, and
// the one exception type a command throws to answer with one line of explanation.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "orldapi/orldapi.h"
#include "tools/orldbg/debug_build.h"

namespace orldbg::cli {

// A command that cannot do its work throws this; the line it carries is all the user sees.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// orldbg's number for a breakpoint of the session's table, which knows breakpoints only by
// file and line. Numbers are never given twice, as gdb users expect.
struct BreakpointNumber {
    int number = 0;
    std::string file;  // as the table holds it: the program's own spelling of the path
    long line = 0;
    bool temporary = false;
};

struct DisplayEntry {
    int number = 0;
    std::string expression;
    std::string modifier;  // the display style it asked for ("x"), used when the value has it
};

class DebuggerState {
public:
    DebuggerState(std::ostream& out, std::shared_ptr<orl::DebugAPI> session, bool owning);
    ~DebuggerState();
    DebuggerState(const DebuggerState&) = delete;
    DebuggerState& operator=(const DebuggerState&) = delete;

    // --- output: the commands' text and the debuggee's arrive on different threads ---
    void write(const std::string& text);
    void line(const std::string& text) { write(text + "\n"); }
    // Called on the kernel's reader thread with the debuggee's output. The process kernel has
    // given every byte the program wrote before an answer by the time the call returns, so
    // what the program printed before a stop is written before the stop's report.
    void debuggeeOutput(std::string_view bytes);

    // --- the program ---
    bool loaded() const;          // a debuggee process is there (maybe ended)
    bool ended() const;           // it has run to its end (or was killed)
    void requireLoaded() const;   // throws "The program is not being run."
    void requireStopped() const;  // loaded and not ended
    orl::StopReason lastStop() const;

    bool load(const std::string& program, const std::vector<std::string>& arguments);
    bool reload();  // the same program and arguments again
    // "Loaded NAME: n source files, m procedures." (and a word when it has no debug information)
    void describeProgram();
    void unloadProgram();
    // A debuggee that is gone without a word (killed or crashed from outside, or its channel
    // broken) while it stood or ran: the end is reported with the exit message (the channel's
    // break named) and the program unloaded. True when that happened.
    bool noticeLostDebuggee();
    // The report of the program's end: a word when its channel broke, the exit message, and
    // the unload (an owning debugger).
    void reportEnd();

    // --- source files ---
    // The program's spelling of a file the user named (a path, or a name some file ends
    // with); throws when the program has no such file. "" names the default file.
    std::string resolveFile(const std::string& name) const;
    std::string defaultFile() const;
    static std::string shortName(const std::string& path);
    // The text of a source line; nullopt when the file cannot be read or has no such line.
    std::optional<std::string> sourceLine(const std::string& file, long line);

    // --- breakpoints ---
    BreakpointNumber* findBreakpoint(int number);
    BreakpointNumber& numberFor(const std::string& file, long line);
    // Breakpoints of the table that orldbg has not numbered yet (set by another front end)
    // get numbers; numbers whose record is gone are dropped.
    void syncBreakpoints();
    orl::Value recordOf(const BreakpointNumber& breakpoint) const;

    // --- where the program stands ---
    std::string currentProcedure();
    void reportStop(const orl::StopReason& reason, int breakpointNumber, long hits);
    void showDisplays();

    std::ostream& out;
    std::shared_ptr<orl::DebugAPI> session;
    const bool owning;
    std::shared_ptr<orl::ProcessKernel> kernel;  // the kernel an owning debugger installed

    std::optional<DebugBuild> build;
    std::string program;  // as the user named it
    std::vector<std::string> arguments;
    bool started = false;  // a run command went since the load
    bool programEnded = false;

    std::vector<BreakpointNumber> breakpoints;
    int nextBreakpoint = 1;

    std::shared_ptr<orl::DbgExpressionList> watches;
    std::vector<DisplayEntry> displays;
    int nextDisplay = 1;

    // The library's own command interpreter, for `dbg`; made on first use.
    std::shared_ptr<orl::DbgCommand> interpreter;

    int selectedFrame = 0;
    long listedUpTo = 0;  // the last line `list` showed, for a `list` that goes on
    std::string listedFile;

    // True while the program runs for a command or evaluates an expression: a stop request
    // (CTRL-C) is sent only then, when no one changes the session's handle.
    std::atomic<bool> running{false};
    // The loaded program's handle (0: none), for a kill from another thread.
    std::atomic<double> loadedHandle{0};

private:
    std::mutex outMutex_;
    bool debuggeeLineOpen_ = false;  // the debuggee's last output did not end its line
    std::string cachedFile_;
    std::vector<std::string> cachedLines_;
};

// Marks the program as running for as long as it lives.
class RunningScope {
public:
    explicit RunningScope(std::atomic<bool>& flag) : flag_(flag) { flag_ = true; }
    ~RunningScope() { flag_ = false; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

private:
    std::atomic<bool>& flag_;
};

// Small readers of command words.
std::vector<std::string> splitWords(const std::string& text);
std::string trimmed(const std::string& text);
std::optional<long> parseNumber(const std::string& word);
long requireNumber(const std::string& word, const char* what);
std::string upperCase(std::string text);
std::string lowerCase(std::string text);

}  // namespace orldbg::cli
