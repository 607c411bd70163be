// orldbg: the command-line debugger. `orldbg --dap` serves the Debug Adapter Protocol instead.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/orldbg/cli/debugger.h"
#include "tools/orldbg/ending_signals.h"
#include "tools/orldbg/interactive.h"

#ifdef ORLDBG_HAVE_DAP
#include "tools/orldbg/dap/dap_main.h"
#endif

namespace {

constexpr const char* kUsage =
    "Usage: orldbg [options] program[.tvx|.exe] [-- program arguments]\n"
    "A .tvx program is built with debug information first; an executable is loaded as it is.\n"
    "Options:\n"
    "  -x FILE     run the commands of FILE first (may be given more than once)\n"
    "  --batch     read commands from -x files, else from standard input; no prompt; exit\n"
    "              when they end\n"
    "  --dap       serve the Debug Adapter Protocol on standard input and output\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "Type `help` at the (orldbg) prompt for the commands.\n";

// What the command line asks for. An empty program means that none was named, and main then loads
// nothing; commandFiles are run in the order they were given.
struct Options {
    std::vector<std::string> commandFiles;
    bool batch = false;
    std::string program;
    std::vector<std::string> arguments;
};

// Runs the lines of `in`; in batch mode each command is echoed after the prompt, and comment
// lines as they are, so that a transcript reads as the session it was. False after `quit`.
bool runLines(orldbg::cli::Debugger& debugger, std::istream& in, bool echo) {
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (echo) {
            // Blank lines and comments are echoed without the prompt, so "  # note" keeps its
            // indent. They still go to execute() below like other lines.
            const auto first = line.find_first_not_of(" \t");
            if (first == std::string::npos)
                std::cout << "\n";
            else if (line[first] == '#')
                std::cout << line << "\n";
            else
                std::cout << "(orldbg) " << line << "\n";
            // Flushed before the command runs, so that its echo comes ahead of output another
            // process writes to the same place.
            std::cout.flush();
        }
        if (!debugger.execute(line)) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A pass of its own, before the options are parsed: --dap wins even when it stands after
    // --help or after the program name. Behind "--" it is left for the program.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
#ifdef ORLDBG_HAVE_DAP
        if (std::strcmp(argv[i], "--dap") == 0) return orldbg::dap::runDap(argc, argv);
#endif
    }
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Once the program is known, the rest belongs to it, even words like --help. `orldbg prog
        // a b` gets here at "a" and collects a and b; `orldbg prog -- a b` gets here at "--" and
        // starts one further. In `orldbg -- prog -- a`, the first word after "--" names the
        // program and the second "--" is collected too, to be erased after the loop.
        if (!options.program.empty() || arg == "--") {
            for (int j = arg == "--" ? i + 1 : i; j < argc; ++j) {
                if (options.program.empty() && std::strcmp(argv[j], "--") != 0) {
                    options.program = argv[j];
                    continue;
                }
                if (std::strcmp(argv[j], "--") == 0 && j == i) continue;
                options.arguments.push_back(argv[j]);
            }
            break;
        }
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "orldbg " ORLDBG_VERSION " (OrlDapi)\n";
            return 0;
        }
        if (arg == "--batch") {
            options.batch = true;
        } else if (arg == "-x") {
            if (i + 1 >= argc) {
                std::cerr << "orldbg: -x needs a file\n";
                return 2;
            }
            // Takes the next word whatever it looks like, so a file name may begin with a dash.
            options.commandFiles.push_back(argv[++i]);
        } else if (!arg.empty() && arg[0] == '-') {
            std::cerr << "orldbg: unknown option " << arg << "\n" << kUsage;
            return 2;
        } else {
            options.program = arg;
        }
    }
    // `orldbg program -- a b`: the arguments after "--" are the program's.
    if (!options.arguments.empty() && options.arguments.front() == "--")
        options.arguments.erase(options.arguments.begin());

    // Must be declared before signals, which holds a reference to it: locals are destroyed in
    // reverse order, so the watching ends first.
    orldbg::cli::Debugger debugger(std::cout);
    // From here a SIGTERM or SIGHUP leaves no debuggee and no temporary build behind, and a
    // SIGINT stops the running program.
    const orldbg::EndingSignals signals(debugger);
    const bool commandsOnStdin = options.batch && options.commandFiles.empty();
    int devNull = -1;
    if (commandsOnStdin || !::isatty(0)) {
        // The program must not eat the debugger's commands.
        devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        debugger.setProgramInput(devNull);
    }
    bool loadedFine = true;
    if (!options.program.empty())
        loadedFine = debugger.loadProgram(options.program, options.arguments);

    // Turns false when a command file quits; the prompt and standard input are then skipped.
    bool goOn = true;
    for (const std::string& file : options.commandFiles) {
        std::ifstream in(file);
        if (!in) {
            std::cout << "Cannot read the command file " << file << ".\n";
            // An unreadable command file does not stop the session, but the exit status becomes 1.
            loadedFine = false;
            continue;
        }
        goOn = runLines(debugger, in, options.batch);
        if (!goOn) break;
    }
    // Without --batch, command files lead on to the prompt, or to plain unechoed reading when
    // input is piped. With --batch and -x, standard input is not read for commands.
    if (goOn && !options.batch) {
        if (::isatty(0))
            orldbg::runInteractive(debugger);
        else
            runLines(debugger, std::cin, false);
    } else if (goOn && commandsOnStdin) {
        runLines(debugger, std::cin, true);
    }
    // The debugger is shut down before the descriptor it was given for the program's input is
    // closed.
    debugger.shutdown();
    if (devNull >= 0) ::close(devNull);
    return loadedFine ? 0 : 1;
}
