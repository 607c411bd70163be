// Launching the program, running and stepping it on the worker thread, pausing and ending it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tools/orldbg/dap/server.h"

namespace orldbg::dap {
namespace {

namespace fs = std::filesystem;

// The kernel's error numbers for a channel that broke: garbled frames, and a channel closed
// while the process lived on (the kernel kills the debuggee in both cases).
constexpr double kChannelGarbled = 269;
constexpr double kChannelClosed = 272;

std::string stringArgument(const Json& arguments, const char* name) {
    if (!arguments.contains(name) || arguments[name].is_null()) return "";
    return arguments[name].get<std::string>();
}

}  // namespace

void Server::launch(const Json& request, const Json& arguments) {
    if (phase_ != Phase::Initialized) return fail(request, "a program was already launched");
    std::string program = stringArgument(arguments, "program");
    if (program.empty())
        return fail(request, "launch needs a program (a .tvx file or an executable)");
    std::error_code ec;
    program = fs::absolute(program, ec).string();
    const std::string cwd = stringArgument(arguments, "cwd");
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
        return fail(request, "cannot change to the folder " + cwd);

    orl::Value programArguments = orl::Value::array();
    if (arguments.contains("args"))
        for (const Json& argument : arguments["args"])
            programArguments.append(argument.is_string() ? argument.get<std::string>()
                                                         : argument.dump());
    orl::Value environment = orl::Value::array();
    if (arguments.contains("env") && arguments["env"].is_object())
        for (const auto& [name, value] : arguments["env"].items())
            environment.append(name + "=" +
                               (value.is_string() ? value.get<std::string>() : value.dump()));
    // "Run without debugging": no breakpoint, no stop at the entry or at an error.
    noDebug_ = arguments.value("noDebug", false);
    stopOnEntry_ = !noDebug_ && arguments.value("stopOnEntry", false);
    if (noDebug_) {
        stopOnRuntimeErrors_ = false;
        if (session_) session_->resetAllBreakpoints();
        breakpointIds_.clear();
    }

    std::string error;
    build_ = DebugBuild::make(program, error);
    if (!build_) return fail(request, error);

    if (!prepareLogFile()) return fail(request, "cannot make a temporary folder");

    kernel_ = std::dynamic_pointer_cast<orl::ProcessKernel>(orl::installedDebugKernel());
    if (!kernel_) {
        kernel_ = std::make_shared<orl::ProcessKernel>();
        orl::setDebugKernel(kernel_);
    }
    kernel_->setOutputCallback([this](int stream, std::string_view bytes) {
        try {
            event("output", {{"category", stream == 2 ? "stderr" : "stdout"},
                             {"output", std::string(bytes)}});
        } catch (...) {
            // Nothing may escape on the kernel's reader thread; these bytes are lost.
        }
    });
    // The debuggee must not read the protocol stream: its standard input is empty.
    if (nullInput_ < 0) nullInput_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    kernel_->setStandardInput(nullInput_);

    if (!session_) session_ = orl::DEBUGAPI().New();
    if (!session_->load(build_->executable(), programArguments, {}, environment))
        return fail(request, "cannot debug " + program + ": " + session_->getLastErrorStr());
    lifeline_.attach(kernel_, session_->handle);
    phase_ = Phase::Launched;
    respond(request);
    event("process", {{"name", program},
                      {"systemProcessId", kernel_->debuggeeProcessId()},
                      {"isLocalProcess", true},
                      {"startMethod", "launch"}});
    adoptProgramSpellings();
    // Breakpoints set before the launch now have their state from the kernel.
    for (const auto& [place, id] : breakpointIds_) {
        const bool set = session_->getBreakpointState(place.first, place.second) ==
                         orl::Value(orl::BP_STATE_SET);
        Json breakpoint = {{"id", id}, {"verified", set}, {"line", place.second}};
        if (!set) breakpoint["message"] = "no code on this line";
        event("breakpoint", {{"reason", "changed"}, {"breakpoint", breakpoint}});
    }
    event("initialized");
}

void Server::run(const Json& request, const Json& arguments, RunKind kind) {
    if (phase_ != Phase::Launched) return fail(request, "the program has ended");
    if (running_) return fail(request, "the program is already running");
    if (!configured_) return fail(request, "configurationDone has not come yet");
    // A step goes in the thread the client names.
    if (arguments.contains("threadId") && !focusThread(arguments["threadId"].get<long>()))
        return fail(request, "no thread " + arguments["threadId"].dump());
    respond(request,
            kind == RunKind::Continue ? Json{{"allThreadsContinued", true}} : Json::object());
    startWorker(kind);
}

void Server::joinWorker() {
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void Server::startWorker(RunKind kind, bool announce) {
    joinWorker();
    releaseContainers();
    references_.clear();
    frames_.reset();
    selectedLevel_ = 0;
    pauseRequested_ = false;
    internalPause_ = false;
    {
        const std::lock_guard<std::mutex> lock(stopMutex_);
        lastError_.clear();
    }
    runKind_ = kind;
    running_ = true;
    if (announce) event("continued", {{"threadId", 1}, {"allThreadsContinued", true}});
    worker_ = std::thread([this, kind] {
        // Only the protocol side can throw (memory, say); the program then stays where it
        // stopped and the client is told so, as after a pause.
        std::string failure;
        try {
            runUntilStop(kind);
            return;
        } catch (const std::exception& error) {
            failure = error.what();
        } catch (...) {
            failure = "unknown exception";
        }
        running_ = false;
        try {
            event("output", {{"category", "stderr"},
                             {"output", "orldbg: internal error: " + failure + "\n"}});
            event("stopped", {{"reason", "pause"}, {"threadId", 1}, {"allThreadsStopped", true}});
        } catch (...) {
            // Nothing more can be said.
        }
    });
}

bool Server::pauseForChange() {
    if (!running_) return false;
    internalPause_ = true;
    session_->stop();
    joinWorker();
    // The run may have stopped for its own reason meanwhile (a breakpoint, the end): then
    // the client has heard of that stop and the program stays where it is.
    return resumeAfterChange_.exchange(false);
}

std::size_t Server::callDepth() { return session_->getCallStack().size(); }

Server::Stop Server::runToStop(RunKind kind) {
    using Kind = orl::StopReason::Kind;
    // Stepping out steps over until the call stack is shallower than where it started.
    const std::size_t startDepth = kind == RunKind::StepOut ? callDepth() : 0;
    for (bool first = true;; first = false) {
        if (kind == RunKind::StepOut) {
            session_->stepOver();
        } else if (first && kind == RunKind::StepOver) {
            session_->stepOver();
        } else if (first && kind == RunKind::StepInto) {
            session_->stepInto();
        } else {
            session_->go();
        }
        const orl::StopReason stop = kernel_->lastStopReason();
        flushLogMessages();
        if (stop.kind == Kind::Ended || stop.kind == Kind::None ||
            session_->isRunning() == orl::Value(0))
            return {Stop::Ended, "", ""};
        if (stop.kind == Kind::RuntimeError) {
            if (!stopOnRuntimeErrors_ && !pauseRequested_ && !internalPause_) continue;
            return {Stop::Stopped, "exception", stop.description};
        }
        const bool pausing = pauseRequested_ || internalPause_;
        if (stop.kind == Kind::Breakpoint) {
            bool stayStopped = false;
            const bool ours = session_->ProcessUserBreakpoint(stayStopped);
            flushLogMessages();
            // A breakpoint whose hit rules or condition say "not now", or a log point, runs
            // on, unless a pause was asked for meanwhile.
            if (ours && !stayStopped && !pausing && !session_->stopRequested) {
                if (kind == RunKind::StepOut && callDepth() < startDepth)
                    return {Stop::Stopped, "step", ""};
                continue;
            }
            if (stayStopped || !ours) return {Stop::Stopped, "breakpoint", ""};
            return {Stop::Stopped, "pause", ""};
        }
        // A stop request the kernel made because a signal froze the program names the signal.
        if (stop.kind == Kind::StopRequest || pausing)
            return {Stop::Stopped, "pause",
                    stop.kind == Kind::StopRequest ? stop.description : std::string()};
        if (kind == RunKind::StepOut && stop.kind == Kind::Step && callDepth() >= startDepth)
            continue;
        return {Stop::Stopped, stop.kind == Kind::Step ? "step" : "entry", ""};
    }
}

void Server::runUntilStop(RunKind kind) {
    const Stop stop = runToStop(kind);
    if (stop.kind == Stop::Ended) {
        // Announced before the program counts as standing, so that a request that comes
        // meanwhile does not announce the same end from its thread.
        announceEnd();
        running_ = false;
        return;
    }
    const bool atError = stop.reason == "exception";
    if (stop.reason == "pause" && internalPause_ && !pauseRequested_ && stop.description.empty()) {
        // Stopped only so that breakpoints can change; the reading thread runs on after.
        resumeAfterChange_ = true;
        running_ = false;
        return;
    }
    readThreads();
    Json body = {{"reason", stop.reason}, {"threadId", 1}, {"allThreadsStopped", true}};
    if (const auto current = session_->getCurrentThread())
        body["threadId"] = static_cast<long>(current->getXid());
    focusedThread_ = body["threadId"].get<long>();
    {
        const std::lock_guard<std::mutex> lock(stopMutex_);
        lastError_ = atError ? stop.description : std::string();
    }
    if (atError) {
        body["description"] = "Runtime error: " + stop.description;
        body["text"] = stop.description;
    } else if (!stop.description.empty()) {
        // Stopped from outside (SIGSTOP): the program is frozen until a SIGCONT, and the
        // client is told so rather than shown a plain pause.
        body["description"] = stop.description;
        body["text"] = stop.description;
        event("output", {{"category", "console"},
                         {"output", "The program is frozen: " + stop.description +
                                        "; a SIGCONT lets it go on.\n"}});
    }
    if (stop.reason == "breakpoint") {
        if (const int id =
                breakpointIdAt(session_->getCurrentFile().asString(),
                               static_cast<long>(session_->getCurrentLine().asInteger())))
            body["hitBreakpointIds"] = Json::array({id});
    }
    running_ = false;
    event("stopped", std::move(body));
}

void Server::announceEnd() {
    if (endAnnounced_.exchange(true)) return;
    long long code = -1;
    if (session_) {
        const orl::Value exitCode = session_->getExitCode();
        if (exitCode.isNumber()) code = exitCode.asInteger();
        const double error = session_->getLastError().asNumber();
        if (error == kChannelGarbled || error == kChannelClosed)
            event("output", {{"category", "console"},
                             {"output", "The debuggee's channel broke (" +
                                            session_->getLastMessage() + ").\n"}});
        // The library's words for the end ("Program terminated, Exit Code: 3", naming the
        // error log after a runtime error) for the console.
        event("output", {{"category", "console"}, {"output", session_->getExitMessage() + "\n"}});
    }
    phase_ = Phase::Ended;
    event("exited", {{"exitCode", code}});
    event("terminated");
}

bool Server::noticeLostDebuggee() {
    if (phase_ != Phase::Launched || !session_ || running_ || endAnnounced_) return false;
    // The kernel's run state is 0 once the debuggee is gone, whatever ended it (kill -9, a
    // crash, a broken channel); one that stands at a stop says 1.
    if (session_->isRunning() != orl::Value(0)) return false;
    announceEnd();
    return true;
}

void Server::endDebuggee() {
    if (session_ && kernel_ && running_) {
        // The kill may come from this thread while the worker waits in the run; the run
        // then comes back and the worker announces the end.
        kernel_->_DBGKILLDEBUGGEE(session_->handle);
    }
    joinWorker();
    if (session_ && session_->handle != orl::Value(0) && session_->isRunning() != orl::Value(0))
        session_->killDebuggee();
}

bool Server::prepareLogFile() {
    if (!logFile_.empty()) return true;
    // Log points write their messages into a file of their own, read back after each stop.
    std::error_code ec;
    std::string directory = (fs::temp_directory_path(ec) / "orldbg-dap-XXXXXX").string();
    if (::mkdtemp(directory.data()) == nullptr) return false;
    logDirectory_ = directory;
    logFile_ = (fs::path(directory) / "logpoints.log").string();
    return true;
}

void Server::flushLogMessages() {
    if (logFile_.empty()) return;
    std::ifstream file(logFile_, std::ios::binary);
    if (!file) return;
    file.seekg(0, std::ios::end);
    const long long size = file.tellg();
    if (size <= logOffset_) return;
    file.seekg(logOffset_);
    std::string text(static_cast<std::size_t>(size - logOffset_), '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    logOffset_ += static_cast<long long>(text.size());
    std::string lines;
    for (const char c : text)
        if (c != '\r') lines += c;
    if (!lines.empty()) event("output", {{"category", "console"}, {"output", lines}});
}

void Server::readThreads() {
    std::vector<std::pair<long, std::string>> now;
    for (const auto& thread : session_->getThreads()) {
        const long id = static_cast<long>(thread->getXid());
        now.emplace_back(id, id == 1 ? "Main" : "Thread " + std::to_string(id));
    }
    std::vector<std::pair<long, std::string>> before;
    {
        const std::lock_guard<std::mutex> lock(stopMutex_);
        before = threads_;
        threads_ = now;
    }
    const auto holds = [](const auto& list, long id) {
        for (const auto& entry : list)
            if (entry.first == id) return true;
        return false;
    };
    for (const auto& [id, name] : now)
        if (!holds(before, id)) event("thread", {{"reason", "started"}, {"threadId", id}});
    for (const auto& [id, name] : before)
        if (!holds(now, id)) event("thread", {{"reason", "exited"}, {"threadId", id}});
}

}  // namespace orldbg::dap
