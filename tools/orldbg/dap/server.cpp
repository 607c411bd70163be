// The session's message handling: parsing and checking requests, the order they may come in,
// the capabilities, and the small requests.
#include "tools/orldbg/dap/server.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tools/orldbg/cli/debugger.h"

namespace orldbg::dap {

// Takes message bodies on the reading thread, acts at once on what cannot wait (a stop or a kill
// through the lifeline), and queues the message itself for the request thread. There handle checks
// its form and dispatch checks it against the session's phase, which moves from Fresh through
// Initialized and Launched to Ended. Runs happen on a worker thread, which sends its own events
// and shares the thread list and the last error with the handlers under stopMutex_. Cleanup goes
// through streamEnded, which first ends the debuggee and joins the worker, and which may run more
// than once.
Server::Server(FrameWriter& out) : out_(out) {}

Server::~Server() {
    // Ends the request thread first, so that no handler is still using the session while
    // streamEnded takes it apart here.
    requests_.finish();
    try {
        streamEnded();
    } catch (...) {
        // Nothing may leave a destructor; the process is ending anyway.
    }
    // Outside the try, so the descriptor is closed even when the cleanup throws.
    if (nullInput_ >= 0) ::close(nullInput_);
}

// For messages that passed isRequest: value() throws when a field has another type than its
// default. An empty body is left out of the message altogether.
void Server::respond(const Json& request, Json body) {
    Json message = {{"type", "response"},
                    {"request_seq", request.value("seq", 0)},
                    {"success", true},
                    {"command", request.value("command", "")}};
    if (!body.empty()) message["body"] = std::move(body);
    out_.send(std::move(message));
}

// Unlike respond, takes any JSON, even a non-object or the empty object that stands for an
// unreadable message. What cannot be read is answered as seq 0 and an empty command.
void Server::fail(const Json& request, const std::string& message) {
    const Json seq = request.is_object() && request.contains("seq") && request["seq"].is_number()
                         ? request["seq"]
                         : Json(0);
    const std::string command =
        request.is_object() && request.contains("command") && request["command"].is_string()
            ? request["command"].get<std::string>()
            : std::string();
    out_.send({{"type", "response"},
               {"request_seq", seq},
               {"success", false},
               {"command", command},
               {"message", message},
               {"body", {{"error", {{"id", 1}, {"format", message}, {"showUser", false}}}}}});
}

// Called from the request thread, the worker and the kernel's output callback, so it touches no
// member but out_.
void Server::event(const std::string& name, Json body) {
    Json message = {{"type", "event"}, {"event", name}};
    if (!body.empty()) message["body"] = std::move(body);
    out_.send(std::move(message));
}

namespace {

// The is_object test must come first, because value() throws on anything else. A seq of 1.5 is
// refused here, yet fail still echoes it, since it accepts any number.
bool isRequest(const Json& message) {
    return message.is_object() && message.value("type", Json()) == "request" &&
           message.contains("command") && message["command"].is_string() &&
           message.contains("seq") && message["seq"].is_number_integer();
}

}  // namespace

// Posted rather than sent directly, so that the complaint comes after the answers to the messages
// read before it.
void Server::badHeader() {
    requests_.post([this] { fail(Json::object(), "malformed message header: no Content-Length"); });
}

// Runs on the reading thread and must not wait for a handler. False means that a disconnect was
// queued, so the caller need read no further.
bool Server::submit(const std::string& body) {
    // With exceptions off, malformed text gives a discarded value. It is queued like any other
    // message, and handle answers it in its turn.
    Json request = Json::parse(body, nullptr, false);
    const std::string command =
        isRequest(request) ? request["command"].get<std::string>() : std::string();
    // A pause ends an evaluation in progress (a program that runs is stopped in turn, by
    // the request itself). A stop reaches the debuggee only while it evaluates or runs.
    if (command == "pause" && requests_.busy() && !running_) lifeline_.stop();
    // Ending the program first makes the request thread's call, whatever it waits for,
    // return; both requests end the program anyway.
    if (command == "terminate" && phase_ == Phase::Launched) terminating_ = true;
    // terminating_ is set before this kill, because the worker may see the end and move the phase
    // to Ended before the queued terminate is handled.
    if (command == "terminate" || command == "disconnect") lifeline_.kill();
    requests_.post([this, request = std::move(request)] { handle(request); });
    return command != "disconnect";
}

// Without `now`, the requests already queued are still served before the cleanup. With it they are
// dropped, and the job in progress is shaken loose: the kill ends its wait for the debuggee, the
// signal its wait in a system call.
void Server::finish(bool now, int interruptSignal) {
    if (now) {
        ending_ = true;
        lifeline_.kill();
        requests_.dropPending();
        if (interruptSignal != 0) requests_.interrupt(interruptSignal);
    }
    // Posted before requests_.finish, since the queue refuses jobs after that. On the request
    // thread the cleanup cannot overlap a handler.
    requests_.post([this] { streamEnded(); });
    requests_.finish();
}

void Server::handle(const Json& request) {
    if (request.is_discarded()) return fail(Json::object(), "malformed JSON in the message");
    if (!isRequest(request)) {
        // Responses and events from the client need no answer; anything else is refused.
        if (request.is_object() && (request.value("type", Json()) == "response" ||
                                    request.value("type", Json()) == "event"))
            return;
        return fail(request, "not a request: needs type \"request\", a seq number and a command");
    }
    const std::string command = request["command"].get<std::string>();
    // Missing or non-object arguments become an empty object, so handlers can call contains and
    // value without checking the type first.
    const Json arguments = request.contains("arguments") && request["arguments"].is_object()
                               ? request["arguments"]
                               : Json::object();
    try {
        dispatch(command, request, arguments);
    } catch (const std::exception& error) {
        // A wrongly typed argument (a text where a number belongs, say) lands here.
        fail(request, std::string("bad arguments: ") + error.what());
    }
}

// The order of the tests is the protocol's order: each phase check guards the commands below it.
// Past the "before launch" check the program is launched or has ended, and the handlers tell those
// two apart themselves.
void Server::dispatch(const std::string& command, const Json& request, const Json& arguments) {
    static const std::set<std::string> kKnown = {"initialize",     "launch",
                                                 "attach",         "disconnect",
                                                 "setBreakpoints", "setExceptionBreakpoints",
                                                 "cancel",         "configurationDone",
                                                 "threads",        "stackTrace",
                                                 "scopes",         "variables",
                                                 "evaluate",       "setVariable",
                                                 "continue",       "next",
                                                 "stepIn",         "stepOut",
                                                 "pause",          "terminate",
                                                 "loadedSources",  "source",
                                                 "exceptionInfo"};
    // Tested before the phase, so that a misspelled command is called unknown at any time instead
    // of being reported as out of order.
    if (!kKnown.count(command)) return fail(request, "unknown command: " + command);
    if (command == "initialize") return initialize(request, arguments);
    if (phase_ == Phase::Fresh) return fail(request, "the first request must be initialize");
    if (command == "launch") return launch(request, arguments);
    if (command == "attach") return fail(request, "attach is not supported: use launch");
    if (command == "disconnect") return disconnect(request);
    // Accepted before launch too; launch then reports the state of those breakpoints once the
    // program is loaded.
    if (command == "setBreakpoints") return setBreakpoints(request, arguments);
    if (command == "setExceptionBreakpoints") return setExceptionBreakpoints(request, arguments);
    if (command == "cancel") return respond(request);  // nothing in flight can be cancelled
    if (phase_ == Phase::Initialized) return fail(request, command + " before launch");
    if (command == "configurationDone") return configurationDone(request);
    if (command == "threads") return threads(request);
    if (command == "stackTrace") return stackTrace(request, arguments);
    if (command == "scopes") return scopes(request, arguments);
    if (command == "variables") return variables(request, arguments);
    if (command == "evaluate") return evaluate(request, arguments);
    if (command == "setVariable") return setVariable(request, arguments);
    if (command == "continue") return run(request, arguments, RunKind::Continue);
    if (command == "next") return run(request, arguments, RunKind::StepOver);
    if (command == "stepIn") return run(request, arguments, RunKind::StepInto);
    if (command == "stepOut") return run(request, arguments, RunKind::StepOut);
    if (command == "pause") return pause(request);
    if (command == "terminate") return terminate(request);
    if (command == "loadedSources") return loadedSources(request);
    if (command == "source") return source(request, arguments);
    // The one known name left. A name added to kKnown without a line of its own above would end up
    // here.
    exceptionInfo(request);
}

void Server::initialize(const Json& request, const Json&) {
    if (phase_ != Phase::Fresh) return fail(request, "initialize was already done");
    phase_ = Phase::Initialized;
    // The "initialized" event does not follow here: launch sends it once the program is loaded.
    respond(request,
            {{"supportsConfigurationDoneRequest", true},
             {"supportsConditionalBreakpoints", true},
             {"supportsHitConditionalBreakpoints", true},
             {"supportsLogPoints", true},
             {"supportsEvaluateForHovers", true},
             {"supportsSetVariable", true},
             {"supportsValueFormattingOptions", true},
             {"supportsTerminateRequest", true},
             {"supportsLoadedSourcesRequest", true},
             {"supportsExceptionInfoRequest", true},
             {"supportsCancelRequest", false},
             {"exceptionBreakpointFilters",
              Json::array({{{"filter", "runtime errors"},
                            {"label", "Runtime errors"},
                            {"description", "Stop where an unhandled runtime error is raised"},
                            {"default", true}}})}});
}

void Server::setExceptionBreakpoints(const Json& request, const Json& arguments) {
    // The request replaces the earlier choice, so a list without this filter, or no list at all,
    // turns the stops off.
    bool on = false;
    if (arguments.contains("filters") && arguments["filters"].is_array())
        for (const Json& filter : arguments["filters"])
            if (filter == "runtime errors") on = true;
    stopOnRuntimeErrors_ = on;  // read by a run in progress at its next stop
    respond(request);
}

void Server::configurationDone(const Json& request) {
    if (phase_ != Phase::Launched) return fail(request, "the program has ended");
    if (configured_) return fail(request, "configurationDone was already done");
    configured_ = true;
    // Answered before the worker starts, so that no event of the run can overtake the response.
    respond(request);
    if (stopOnEntry_) {
        // The program has stood loaded since launch, so a stop at the entry needs no worker:
        // reading the threads and announcing the stop is enough.
        readThreads();
        focusedThread_ = 1;
        event("stopped", {{"reason", "entry"}, {"threadId", 1}, {"allThreadsStopped", true}});
    } else {
        startWorker(RunKind::Continue);
    }
}

void Server::threads(const Json& request) {
    // The threads come from what the last stop read: the debuggee's end is noticed here.
    if (noticeLostDebuggee()) return fail(request, "the program has ended");
    Json list = Json::array();
    {
        // The worker replaces threads_ at a stop, possibly while this request is handled.
        const std::lock_guard<std::mutex> lock(stopMutex_);
        for (const auto& [id, name] : threads_) list.push_back({{"id", id}, {"name", name}});
    }
    // Before the first stop, or while the program runs, the main thread at least.
    if (list.empty() && phase_ == Phase::Launched) list.push_back({{"id", 1}, {"name", "Main"}});
    respond(request, {{"threads", list}});
}

void Server::exceptionInfo(const Json& request) {
    std::string description;
    {
        const std::lock_guard<std::mutex> lock(stopMutex_);
        // startWorker empties lastError_ and a stop for another reason leaves it empty, so text
        // here means that the latest stop was a runtime error.
        description = lastError_;
    }
    if (description.empty()) return fail(request, "the program did not stop at an error");
    respond(request, {{"exceptionId", "runtime error"},
                      {"description", description},
                      {"breakMode", "unhandled"}});
}

void Server::pause(const Json& request) {
    if (phase_ != Phase::Launched) return fail(request, "the program has ended");
    if (running_) {
        // Set before the stop, because the worker reads it as soon as the run comes back, to tell
        // a pause from a stop it should run on from. The "stopped" event comes from the worker,
        // not from here.
        pauseRequested_ = true;
        session_->stop();  // from this thread while the worker waits in the run
    }
    respond(request);
}

void Server::terminate(const Json& request) {
    // The end the request itself brought may have been announced already.
    const bool endedByThis = terminating_.exchange(false);
    if (phase_ != Phase::Launched && !endedByThis) return fail(request, "the program has ended");
    respond(request);
    endDebuggee();
    // endDebuggee has joined the worker by now. If the worker already announced the end, this does
    // nothing.
    announceEnd();
}

void Server::disconnect(const Json& request) {
    // Everything is cleaned up before the answer: a client may end this process as soon as
    // it has the answer.
    streamEnded();
    phase_ = Phase::Ended;
    respond(request);
}

// Reached from disconnect, from finish and from the destructor; each step checks or clears what it
// uses, so a later call finds nothing left to do.
void Server::streamEnded() {
    endDebuggee();
    // Before the unload, so that a stop or kill from the reading thread cannot reach a handle that
    // is gone.
    lifeline_.detach();
    // The callback names this server; a kernel that outlives it must not call it.
    if (kernel_) kernel_->setOutputCallback({});
    if (session_) cli::forgetCommandLineSession(session_);
    if (session_) session_->unload();
    // Released before the build, whose executable the session had loaded.
    session_.reset();
    build_.reset();
    if (!logDirectory_.empty()) {
        // The error code keeps remove_all from throwing over a file it cannot delete; a leftover
        // folder does not stop the cleanup.
        std::error_code ec;
        std::filesystem::remove_all(logDirectory_, ec);
        logDirectory_.clear();
    }
}

void Server::loadedSources(const Json& request) {
    if (!needsStoppedProgram(request)) return;
    Json sources = Json::array();
    const orl::Value files = session_->getFiles();
    // The library's arrays count from 1: three files are at 1, 2 and 3.
    for (std::size_t i = 1; i <= files.len(); ++i) {
        const std::string path = clientPath(files.at(i).asString());
        sources.push_back(
            {{"name", std::filesystem::path(path).filename().string()}, {"path", path}});
    }
    respond(request, {{"sources", sources}});
}

// Reads the file from disk and never asks the debuggee, so it also works while the program runs or
// after it has ended.
void Server::source(const Json& request, const Json& arguments) {
    std::string path;
    if (arguments.contains("source") && arguments["source"].is_object())
        path = arguments["source"].value("path", "");
    if (path.empty()) return fail(request, "no source path given");
    std::ifstream file(path, std::ios::binary);
    if (!file) return fail(request, "cannot read " + path);
    std::ostringstream content;
    // An empty file sets the stream's failbit here, but str() still gives "", and the client gets
    // empty content rather than an error.
    content << file.rdbuf();
    respond(request, {{"content", content.str()}, {"mimeType", "text/x-tervix"}});
}

}  // namespace orldbg::dap
