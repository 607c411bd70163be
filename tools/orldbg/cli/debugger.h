// orldbg's command layer: one Debugger reads command lines (gdb-like words and abbreviations)
// and drives one debug session through the library's public API, writing everything it has
// to say as text to one stream. The terminal (prompt, line editing, CTRL-C) lives elsewhere
// (line_editor.*, main.cpp); this layer knows only lines in and text out, so the Debug Adapter
// can run a command line against its own session and show the answer.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace orl {
class DebugAPI;
}

namespace orldbg::cli {

class DebuggerState;

class Debugger {
public:
    // A debugger with a session of its own; the process kernel it installs hands the
    // debuggee's output to `out` as well. Load a program with loadProgram (or `file`).
    explicit Debugger(std::ostream& out);
    // A debugger that works on a session someone else made and loaded (the Debug Adapter's):
    // it neither installs a kernel nor unloads the session when it is destroyed.
    Debugger(std::ostream& out, std::shared_ptr<orl::DebugAPI> session);
    ~Debugger();
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    // Runs one command line and writes its answer. False when the line asks to quit.
    // Never throws; a bad line gets one line of explanation and the session goes on.
    bool execute(const std::string& line);

    // Builds (a .tvx) or takes (an executable) the program and loads it, stopped before its
    // first line; the arguments are kept for every later `run`. False (and one line written)
    // when that fails.
    bool loadProgram(const std::string& program, const std::vector<std::string>& arguments = {});

    // Ends the debuggee if one runs (also done by the destructor of an owning debugger).
    void shutdown();

    // The descriptor the programs an owning debugger loads read as standard input (-1, the
    // default: the debugger's own). Batch mode gives /dev/null when commands come on stdin.
    void setProgramInput(int fd);

    // Asks a running program, or an evaluation that runs, to stop; may be called from any
    // thread (the CTRL-C watcher).
    void requestStop();
    // Ends the program at once, from any thread (a signal that ends the debugger): a command
    // that waits for it comes back. An owning debugger's program only.
    void killFromAnyThread();
    // True while a run or step command waits for the program.
    bool isRunning() const;

    // Completion candidates for the word that starts at `wordStart` in `line`: command names
    // for the first word, then file names, procedure names and variable names as the
    // command takes them.
    std::vector<std::string> complete(const std::string& line, std::size_t wordStart) const;

    // The command names, for help and completion.
    static const std::vector<std::string>& commandNames();

    std::shared_ptr<orl::DebugAPI> session() const;

private:
    std::unique_ptr<DebuggerState> state_;
};

// Runs one orldbg command line against an already loaded session and answers what it wrote.
// The Debugger behind it is kept per session, so breakpoint numbers and displays persist
// between calls, until forgetCommandLineSession drops it (call it when the session ends).
// Safe to call from several threads; one line runs at a time.
std::string runCommandLine(const std::shared_ptr<orl::DebugAPI>& session, const std::string& line);
void forgetCommandLineSession(const std::shared_ptr<orl::DebugAPI>& session);

}  // namespace orldbg::cli
