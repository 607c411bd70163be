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
    stopOnEntry_ = arguments.value("stopOnEntry", false);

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
        event("output",
              {{"category", stream == 2 ? "stderr" : "stdout"}, {"output", std::string(bytes)}});
    });
    // The debuggee must not read the protocol stream: its standard input is empty.
    if (nullInput_ < 0) nullInput_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    kernel_->setStandardInput(nullInput_);

    if (!session_) session_ = orl::DEBUGAPI().New();
    if (!session_->load(build_->executable(), programArguments, {}, environment))
        return fail(request, "cannot debug " + program + ": " + session_->getLastErrorStr());
    phase_ = Phase::Launched;
    respond(request);
    event("process", {{"name", program},
                      {"systemProcessId", kernel_->debuggeeProcessId()},
                      {"isLocalProcess", true},
                      {"startMethod", "launch"}});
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

void Server::run(const Json& request, RunKind kind) {
    if (phase_ != Phase::Launched) return fail(request, "the program has ended");
    if (running_) return fail(request, "the program is already running");
    if (!configured_) return fail(request, "configurationDone has not come yet");
    if (kind == RunKind::StepOut) return fail(request, "step out is not supported");
    respond(request,
            kind == RunKind::Continue ? Json{{"allThreadsContinued", true}} : Json::object());
    startWorker(kind);
}

void Server::joinWorker() {
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void Server::startWorker(RunKind kind) {
    joinWorker();
    releaseContainers();
    references_.clear();
    frames_.reset();
    selectedLevel_ = 0;
    pauseRequested_ = false;
    {
        const std::lock_guard<std::mutex> lock(stopMutex_);
        lastError_.clear();
    }
    running_ = true;
    event("continued", {{"threadId", 1}, {"allThreadsContinued", true}});
    worker_ = std::thread([this, kind] { runUntilStop(kind); });
}

void Server::runUntilStop(RunKind kind) {
    using Kind = orl::StopReason::Kind;
    std::string reason;
    std::string description;
    bool ended = false;
    for (bool first = true;; first = false) {
        if (first && kind == RunKind::StepOver) {
            session_->stepOver();
        } else if (first && kind == RunKind::StepInto) {
            session_->stepInto();
        } else {
            session_->go();
        }
        const orl::StopReason stop = kernel_->lastStopReason();
        flushLogMessages();
        if (stop.kind == Kind::Ended || stop.kind == Kind::None ||
            session_->isRunning() == orl::Value(0)) {
            ended = true;
            break;
        }
        if (stop.kind == Kind::RuntimeError) {
            if (!stopOnRuntimeErrors_ && !pauseRequested_) continue;
            reason = "exception";
            description = stop.description;
            break;
        }
        if (stop.kind == Kind::Breakpoint) {
            bool stayStopped = false;
            const bool ours = session_->ProcessUserBreakpoint(stayStopped);
            flushLogMessages();
            // A breakpoint whose hit rules or condition say "not now", or a log point, runs
            // on, unless the user asked to pause meanwhile.
            if (ours && !stayStopped && !pauseRequested_ && !session_->stopRequested) continue;
            reason = pauseRequested_ && !stayStopped ? "pause" : "breakpoint";
            break;
        }
        reason = stop.kind == Kind::StopRequest ? "pause"
                 : stop.kind == Kind::Step      ? "step"
                                                : "entry";
        if (pauseRequested_) reason = "pause";
        break;
    }
    if (ended) {
        running_ = false;
        announceEnd();
        return;
    }
    readThreads();
    {
        const std::lock_guard<std::mutex> lock(stopMutex_);
        lastError_ = description;
    }
    Json body = {{"reason", reason}, {"threadId", 1}, {"allThreadsStopped", true}};
    {
        const std::lock_guard<std::mutex> lock(stopMutex_);
        if (!threads_.empty()) body["threadId"] = threads_.front().first;
    }
    if (!description.empty()) {
        body["description"] = "Runtime error: " + description;
        body["text"] = description;
    }
    if (reason == "breakpoint") {
        const auto id =
            breakpointIds_.find({session_->getCurrentFile().asString(),
                                 static_cast<long>(session_->getCurrentLine().asInteger())});
        if (id != breakpointIds_.end()) body["hitBreakpointIds"] = Json::array({id->second});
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
    }
    phase_ = Phase::Ended;
    event("exited", {{"exitCode", code}});
    event("terminated");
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
