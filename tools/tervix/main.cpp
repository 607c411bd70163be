// The tervix command: `tervix run | build | check`, and the entry of built executables
// (the runtime with a compiled program appended runs that program).
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tervix/debug/agent.h"
#include "tervix/image.h"
#include "tervix/program.h"
#include "tervix/runtime.h"
#include "tervix/safe_write.h"

namespace tvx {
const char* runtimeVersion();
}

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang tells of AddressSanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__. In both
// cases the fatal handlers are left out, so that the sanitizer's own report of a crash is not
// replaced.
#define TVX_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TVX_UNDER_SANITIZER 1
#endif

// A crash of the runtime itself: ORLFATAL.LOG in the current directory (never through a link
// planted there), then the default action (only async-signal-safe calls here).
extern "C" void onFatalSignal(int sig) {
    // Static text written with its size less one, to leave out the closing zero: nothing is
    // formatted or allocated in the handler.
    static const char text[] = "Tervix internal error\nthe runtime received a fatal signal\n";
    static const char refused[] = "tervix: ORLFATAL.LOG not written\n";
    const int fd = tvx::openLogFile("ORLFATAL.LOG");
    if (fd >= 0) {
        (void)!::write(fd, text, sizeof text - 1);
        ::close(fd);
    }
    (void)!::write(2, text, sizeof text - 1);
    // The `!` uses the result of write, since GCC can warn about an ignored one even behind a cast
    // to void.
    if (fd < 0) (void)!::write(2, refused, sizeof refused - 1);
    // The default action must be back before the raise, or this handler would be entered again.
    // The process then dies of the same signal, which its parent can see: a shell shows 139 (128 +
    // 11) for SIGSEGV.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void installFatalHandlers() {
#ifndef TVX_UNDER_SANITIZER
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, onFatalSignal);
#endif
}

const char* const kUsage =
    "usage: tervix run file.tvx [more.tvx ...] [-- args]   compile and run\n"
    "       tervix build [-g] [-o app.exe] file.tvx [...]  write a self-contained executable\n"
    "       tervix check file.tvx [...]                    compile only, report every error\n"
    "       tervix --version | --help\n";

// Returns the exit status for a failed compilation, so that callers can print and return in one
// step.
int printErrors(const std::vector<tvx::Diagnostic>& errors) {
    for (const tvx::Diagnostic& d : errors)
        std::fprintf(stderr, "%s\n", tvx::formatDiagnostic(d).c_str());
    return tvx::kExitCompile;
}

// TERVIX_GC_STRESS=1 collects at every safe point (a check of the collector's roots).
void applyStress(tvx::Runtime& rt) {
    // Only the first character counts: "1" and "10" switch it on, while "0", an empty value or
    // none leave it off. Of the commands, `run` alone applies it.
    const char* s = std::getenv("TERVIX_GC_STRESS");
    if (s && *s == '1') {
        rt.heap.setStress(true);
        rt.attention = true;
    }
}

int run(const std::vector<std::string>& files, const std::vector<std::string>& args) {
    tvx::Runtime rt;
    applyStress(rt);
    // With one error or more nothing is run; otherwise the result of runProgram is the exit
    // status.
    const auto errors = tvx::loadSources(rt, files);
    if (!errors.empty()) return printErrors(errors);
    return tvx::runProgram(rt, args);
}

int check(const std::vector<std::string>& files) {
    tvx::Runtime rt;
    const auto errors = tvx::loadSources(rt, files);
    if (!errors.empty()) return printErrors(errors);
    return 0;
}

int build(const std::vector<std::string>& files, std::string output, bool debug, const char* self) {
    tvx::Runtime rt;
    const auto errors = tvx::loadSources(rt, files, debug);
    if (!errors.empty()) return printErrors(errors);
    if (output.empty()) {
        output = files.front();
        const auto dot = output.rfind('.');
        const auto slash = output.rfind('/');
        // Only a dot after the last slash starts an extension: "src/app.tvx" gives "src/app.exe",
        // and "dir.d/app" gives "dir.d/app.exe". A name given with -o is used unchanged.
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            output.resize(dot);
        output += ".exe";
    }
    std::string error;
    if (!tvx::writeExecutable(rt, self, output, debug, error)) {
        std::fprintf(stderr, "tervix: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int command(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // A reference into args, so args must not be changed while verb is in use.
    const std::string& verb = args[0];
    if (verb == "--version") {
        std::printf("tervix %s\n", tvx::runtimeVersion());
        return 0;
    }
    if (verb == "--help" || verb == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::vector<std::string> files, programArgs;
    std::string output;
    bool debug = false;
    bool afterDashes = false;
    // `run a.tvx b.tvx -- x --` gives the files a.tvx and b.tvx and the program arguments x and
    // --. The options of build may stand before, between or after its files.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (afterDashes) {
            programArgs.push_back(args[i]);
        } else if (args[i] == "--" && verb == "run") {
            afterDashes = true;
        } else if (verb == "build" && args[i] == "-g") {
            debug = true;
        } else if (verb == "build" && args[i] == "-o" && i + 1 < args.size()) {
            output = args[++i];
        } else {
            files.push_back(args[i]);
        }
    }
    // Tested before the empty file list, so that a mistyped command is reported as unknown and not
    // as lacking source files.
    if (verb != "run" && verb != "build" && verb != "check") {
        std::fprintf(stderr, "tervix: unknown command %s\n%s", verb.c_str(), kUsage);
        return 2;
    }
    if (files.empty()) {
        std::fprintf(stderr, "tervix: no source files\n%s", kUsage);
        return 2;
    }
    if (verb == "run") return run(files, programArgs);
    if (verb == "check") return check(files);
    return build(files, output, debug, argv[0]);
}

}  // namespace

int main(int argc, char** argv) {
    // Comes first, so that a crash while the image is looked for or loaded is logged too.
    installFatalHandlers();
    try {
        // A built executable carries its program: run it with every argument.
        if (tvx::hasImage("/proc/self/exe")) {
            // None of the tervix commands are looked at on this path: `app.exe --version` hands
            // --version to the program. The image is read through /proc/self/exe, which does not
            // depend on argv[0] or the current directory.
            tvx::Runtime rt;
            std::string error;
            if (!tvx::loadImage(rt, "/proc/self/exe", error)) return tvx::reportFatal(error);
            // Under a debugger (TERVIX_DEBUG_FD) the agent connects before the first statement.
            tvx::debug::startAgent(rt);
            const int code = tvx::runProgram(rt, std::vector<std::string>(argv + 1, argv + argc));
            // The agent is given the program's status and decides the one returned. An exception
            // skips this call and ends in the handler below.
            return tvx::debug::finishAgent(rt, code);
        }
        return command(argc, argv);
    } catch (std::exception& e) {
        return tvx::reportFatal(e.what());
    }
}
