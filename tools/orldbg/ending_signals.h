// The signals that end the debugger outside the interactive prompt, and CTRL-C in batch mode.
#pragma once

#include <thread>

namespace orldbg {

namespace cli {
class Debugger;
}

// While it lives: SIGTERM and SIGHUP end the program, remove the temporary build, give the
// terminal back as it was found (the line editor and a running command change it) and end the
// debugger with status 128 + the signal. SIGINT stops a program that runs (or an evaluation),
// as CTRL-C does at the prompt, and the commands go on; when nothing runs it ends the debugger
// as SIGTERM does (with no prompt to come back to, an interrupt then means "stop the
// session"). The interactive prompt puts its own SIGINT handling in place while it reads.
class EndingSignals {
public:
    explicit EndingSignals(cli::Debugger& debugger);
    ~EndingSignals();
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

private:
    void watch();

    cli::Debugger& debugger_;
    std::thread thread_;
};

}  // namespace orldbg
