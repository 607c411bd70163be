/*
 * Turns source files or in-memory texts into a loaded runtime, runs it, and derives an exit code
 * from the way the run ended. Both loaders parse every readable input first and share one compile
 * step, reached only when nothing failed before it. The run is steered by exceptions: a quit
 * signal, a raised error and a C++ failure leave it by different paths, which then meet at the
 * ending of the other threads and a final flush.
 */
#include "tervix/program.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "tervix/compiler.h"
#include "tervix/errors.h"
#include "tervix/safe_write.h"
#include "tervix/source_file.h"
#include "tervix/threads.h"
#include "tervix/vm.h"

namespace tvx {

namespace {

// localtime_r fills a tm of this call, so threads reporting at the same time do not overwrite each
// other's result.
std::string timestamp() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::vector<Diagnostic> compileParsed(Runtime& rt, std::vector<ParseResult>& parsed) {
    std::vector<Diagnostic> errors;
    for (ParseResult& p : parsed)
        for (Diagnostic& d : p.errors) errors.push_back(std::move(d));
    // A parse error in one file keeps the whole set from being compiled.
    if (!errors.empty()) return errors;
    std::vector<SourceFile*> files;
    // These pointers are borrowed: `parsed` still owns the files and must outlive the compile
    // call.
    for (ParseResult& p : parsed) files.push_back(p.file.get());
    return compileProgram(rt, files, true);
}

}  // namespace

std::vector<Diagnostic> loadSources(Runtime& rt, const std::vector<std::string>& paths,
                                    bool absolutePaths) {
    std::vector<ParseResult> parsed;
    std::vector<Diagnostic> errors;
    for (const std::string& path : paths) {
        SourceText source = readSourceFile(path);
        if (!source.error.empty()) {
            errors.push_back({path, SourcePos{1, 1}, std::move(source.error)});
            // Going on lets one run name every unreadable path.
            continue;
        }
        const std::string& text = source.text;
        std::string name = path;
        if (absolutePaths) {
            std::error_code ec;
            const auto abs = std::filesystem::absolute(path, ec);
            // Normalising works on the text alone: /w/src/../a becomes /w/a, and symbolic links
            // are not resolved. If absolute() fails, the name stays as given.
            if (!ec) name = abs.lexically_normal().string();
        }
        parsed.push_back(parseSource(name, text));
    }
    // With one unreadable path and a syntax error in another file, only the unreadable path is
    // reported.
    if (!errors.empty()) return errors;
    return compileParsed(rt, parsed);
}

std::vector<Diagnostic> loadTexts(Runtime& rt,
                                  const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<ParseResult> parsed;
    for (const auto& [name, text] : files) parsed.push_back(parseSource(name, text));
    return compileParsed(rt, parsed);
}

int reportFatal(const std::string& what) {
    const std::string text = "Tervix internal error\nDate: " + timestamp() + "\n" + what + "\n";
    std::fputs(text.c_str(), stderr);
    // Written after standard error, so the message is out even if the log fails. The log is
    // emptied first and holds only the latest report.
    writeLogFile("ORLFATAL.LOG", text);
    return kExitFatal;
}

int reportUnhandled(Runtime& rt, const RaisedError& e, std::uint32_t threadId) {
    // Buffered program output must go out before the error text to keep their order.
    rt.flushOut();
    std::string text;
    if (e.isBreak) {
        text = "Error BASE/12  break outside of a sequence\n";
        for (const StackEntry& s : e.stack)
            text += "Called from " + s.routine + "(" + std::to_string(s.line) + ")\n";
    } else {
        text = describeUnhandled(rt, e, threadId);
    }
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    writeLogFile("ORLERROR.LOG", "Tervix error log\nDate: " + timestamp() + "\n" + text);
    return kExitError;
}

namespace {

// An exception from one procedure skips the rest of the list.
void runProcs(Thread& th, const std::vector<Proto*>& procs) {
    for (Proto* p : procs) callRoutine(th, p, nullptr, 0, Value());
}

}  // namespace

int runProgram(Runtime& rt, const std::vector<std::string>& args) {
    Thread& th = *rt.main;
    int code = 0;
    try {
        // Only the quit signal is caught inside; a raised error goes to the outer handlers and so
        // bypasses the EXIT procedures.
        try {
            runProcs(th, rt.fileStatics);
            runProcs(th, rt.initProcs);
            if (rt.entry) {
                std::vector<Value> values;
                for (const std::string& a : args) values.push_back(rt.makeText(a));
                // Extra command-line arguments are ignored.
                const std::size_t n = std::min<std::size_t>(values.size(), rt.entry->numParams);
                // The argument texts are held by `values` only until the call copies them to
                // the stack; nothing collects in between.
                callRoutine(th, rt.entry, values.data(), static_cast<std::uint32_t>(n), Value());
            }
        } catch (QuitSignal&) {
            // QUIT ends the program normally: the EXIT procedures still run.
        }
        // EXIT procedures run after a normal end and after QUIT.
        try {
            runProcs(th, rt.exitProcs);
        } catch (QuitSignal&) {
        }
        // Read after the EXIT procedures, so a level they set counts.
        code = rt.errorLevel;
    } catch (ThreadEnd&) {
        // Another thread failed and has written the log; endOtherThreads gives its code.
    } catch (RaisedError& e) {
        code = reportUnhandled(rt, e, th.id);
    } catch (std::bad_alloc&) {
        // reportFatal has no runtime to flush, so its callers here do it first.
        rt.flushOut();
        code = reportFatal("out of memory");
    } catch (std::exception& e) {
        rt.flushOut();
        code = reportFatal(e.what());
    }
    // Threads still running when the main routine ends are ended with it (threads.h).
    if (const int threadCode = endOtherThreads(rt); threadCode != 0) code = threadCode;
    // The other threads may have added output before they were ended.
    rt.flushOut();
    return code;
}

}  // namespace tvx
