// ProcessKernel's core: loading (spawn, hello, the load request), the exchange of one request
// and its answer, run commands and their stop reasons, and every way a debuggee can end.
#include "orldapi/kernel/process_kernel.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "orldapi/core/deep_copy.h"
#include "orldapi/core/value_text.h"
#include "orldapi/kernel/channel.h"
#include "orldapi/kernel/debuggee_process.h"
#include "orldapi/kernel/exit_status.h"
#include "orldapi/kernel/launch_arguments.h"
#include "orldapi/kernel/protocol.h"

namespace orl {

using namespace orl::kernel;

namespace {

// Long enough for the reader thread to hand over what a reaped process left in its pipes.
constexpr std::chrono::milliseconds kOutputDrain{500};
// How long an answer waits for the output before it when calls have no deadline: an output
// callback that blocks must not hold the call for ever.
constexpr long long kOutputWaitCeiling = 60 * 60 * 1000;

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The next frame or the channel's end, waited for in slices of `slice`, so that a debuggee
// stopped by a signal is noticed while the call waits. Nothing when it is stopped
// (`stopSignal` says by what, `error` 278) or nothing came within `limit` (279; 0: no limit).
std::optional<Received> receiveInTime(Channel& channel, DebuggeeProcess& process,
                                      std::chrono::milliseconds slice,
                                      std::chrono::milliseconds limit,
                                      std::chrono::microseconds spin, std::atomic<int>& stopSignal,
                                      std::atomic<long long>& error) {
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        Received received = channel.receive(slice, spin);
        spin = std::chrono::microseconds(0);
        if (received.status != ReceiveStatus::Timeout) return received;
        if (const std::optional<int> signal = process.stopSignal()) {
            stopSignal = *signal;
            error = kErrorDebuggeeStopped;
            return std::nullopt;
        }
        if (limit.count() > 0 && std::chrono::steady_clock::now() - started >= limit) {
            error = kErrorNoAnswer;
            return std::nullopt;
        }
    }
}

}  // namespace

struct ProcessKernel::Session {
    Session(std::unique_ptr<DebuggeeProcess> started, UniqueFd socket)
        : process(std::move(started)), channel(std::move(socket)) {}

    std::unique_ptr<DebuggeeProcess> process;
    Channel channel;
    bool hasDebugInfo = false;  // from the hello
    double handle = 0;
    double sequence = 0;  // of the last request; guarded by the kernel's call mutex
    // A run or an evaluation given up on (abandonCall) whose answer has not come yet: the
    // agent serves one request at a time, so the next request waits for it (guarded likewise).
    double abandonedSequence = 0;
    // Answers that only the image decides, by request (answersFromImage); guarded likewise.
    std::unordered_map<std::string, Value> imageAnswers;
};

struct ProcessKernel::OutputRouter {
    std::mutex mutex;
    OutputCallback callback;

    void deliver(int stream, std::string_view bytes) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (callback) {
            callback(stream, bytes);
        } else {
            writeAll(stream == 2 ? 2 : 1, bytes);
        }
    }
};

ProcessKernel::ProcessKernel() : ProcessKernel(Options{}) {}

ProcessKernel::ProcessKernel(Options options)
    : options_(options), output_(std::make_shared<OutputRouter>()) {}

ProcessKernel::~ProcessKernel() {
    std::shared_ptr<Session> session;
    {
        const std::lock_guard<std::mutex> lock(stateMutex_);
        session.swap(session_);
    }
    if (session) endProcess(*session, true);
}

StopReason ProcessKernel::lastStopReason() const {
    const std::lock_guard<std::mutex> lock(stateMutex_);
    return stopReason_;
}

void ProcessKernel::setOutputCallback(OutputCallback callback) {
    const std::lock_guard<std::mutex> lock(output_->mutex);
    output_->callback = std::move(callback);
}

void ProcessKernel::setStandardInput(int fd) { standardInput_ = fd < 0 ? -1 : fd; }

long ProcessKernel::debuggeeProcessId() const {
    const std::shared_ptr<Session> session = currentSession();
    if (!session || session->process->ended()) return -1;
    return static_cast<long>(session->process->pid());
}

ProcessKernel::Traffic ProcessKernel::channelTraffic() const {
    const std::shared_ptr<Session> session = currentSession();
    if (!session) return {};
    const ChannelTraffic counted = session->channel.traffic();
    return {counted.framesSent, counted.bytesSent, counted.framesReceived, counted.bytesReceived};
}

std::shared_ptr<ProcessKernel::Session> ProcessKernel::currentSession() const {
    const std::lock_guard<std::mutex> lock(stateMutex_);
    return session_;
}

std::shared_ptr<ProcessKernel::Session> ProcessKernel::sessionOf(const Value* handle) {
    std::shared_ptr<Session> session = currentSession();
    if (!session) {
        lastError_ = kErrorNoConnection;
        return nullptr;
    }
    if (handle && !(handle->isNumber() && handle->asNumber() == session->handle)) {
        lastError_ = kErrorInvalidHandle;
        return nullptr;
    }
    return session;
}

std::shared_ptr<ProcessKernel::Session> ProcessKernel::usableSession(const Value* handle) {
    std::shared_ptr<Session> session = sessionOf(handle);
    if (!session) return nullptr;
    if (session->process->ended() || !session->channel.usable()) {
        endProcess(*session, true);
        lastError_ = kErrorTerminated;
        return nullptr;
    }
    return session;
}

void ProcessKernel::recordEnd(Session& session) {
    const std::optional<int> status = session.process->waitStatus();
    exitCode_ = status ? exitCodeOfWaitStatus(*status) : -1;
    runState_ = 0;
}

void ProcessKernel::endProcess(Session& session, bool killFirst) {
    if (killFirst) session.process->kill();
    session.channel.shutdown();
    session.process->finishOutput(kOutputDrain);
    recordEnd(session);
}

bool ProcessKernel::endAfterChannelLoss(Session& session, bool garbled) {
    // A close is how an agent ends when its program ends: the process gets a moment to do so.
    // Garbage means the agent cannot be trusted with another word: it is killed at once.
    const bool byItself = !garbled && session.process->waitForEnd(options_.exitGrace);
    endProcess(session, !byItself);
    const std::optional<int> waitStatus = session.process->waitStatus();
    const bool crashed =
        waitStatus && WIFSIGNALED(*waitStatus) && isCrashSignal(WTERMSIG(*waitStatus));
    if (crashed) {
        lastError_ = exitCode_.load();
    } else if (garbled) {
        lastError_ = kErrorPipeTrans;
    } else if (!byItself) {
        lastError_ = kErrorPipeDisc;
    } else {
        lastError_ = kErrorTerminated;
    }
    return byItself && waitStatus && WIFEXITED(*waitStatus);
}

Value ProcessKernel::makeRequestFor(std::string_view name) { return makeRequest(0, name); }

bool ProcessKernel::answersFromImage(std::string_view name) {
    // A Tervix executable carries its files, its one module, its procedures and their first
    // lines fixed; a front end asks for them at every stop (call stack, breakpoint
    // processing). Not kept: anything that depends on where the program stands, and the
    // search for a source file, which looks in folders on disk.
    static constexpr std::string_view kFromImage[] = {
        "_DBGGETMODULES",    "_DBGGETFILENAMES",        "_DBGGETMODULEFILES",
        "_DBGGETMODULEFILE", "_DBGGETMODULEPROCEDURES", "_DBGGETFIRSTPROCEDURELINE"};
    for (const std::string_view function : kFromImage)
        if (function == name) return true;
    return false;
}

std::string ProcessKernel::requestKey(const Value& request) { return valueToText(request); }

std::optional<Value> ProcessKernel::recalledAnswer(Session& session, const std::string& key) {
    if (key.empty()) return std::nullopt;
    const auto found = session.imageAnswers.find(key);
    if (found == session.imageAnswers.end()) return std::nullopt;
    // A copy: the caller's by-reference arguments get the answer's arrays, which it may change.
    return deepCopy(found->second);
}

void ProcessKernel::rememberAnswer(Session& session, const std::string& key, const Value& answer) {
    if (!key.empty()) session.imageAnswers.emplace(key, deepCopy(answer));
}

bool ProcessKernel::awaitAbandonedAnswer(Session& session) {
    // The kernel asked the given-up run or evaluation to stop; its answer comes once the
    // program goes on (a SIGCONT). A request sent before it would find the agent still in the
    // old run, and a stop sent for the new run could be taken as the old one's.
    while (session.abandonedSequence != 0) {
        const std::optional<Received> received = receiveInTime(
            session.channel, *session.process, options_.stateCheckInterval, options_.callTimeout,
            std::chrono::microseconds(0), stopSignal_, lastError_);
        if (!received) return false;
        if (received->status == ReceiveStatus::Message) {
            if (!isAnswerShape(received->message)) {
                endAfterChannelLoss(session, true);
                return false;
            }
            const Value& answered = received->message.at(1);
            if (answered == Value(session.abandonedSequence) ||
                answered == Value(-session.abandonedSequence))
                session.abandonedSequence = 0;
            continue;
        }
        endAfterChannelLoss(session, received->status == ReceiveStatus::Broken);
        return false;
    }
    return true;
}

std::optional<Value> ProcessKernel::exchange(Session& session, Value request) {
    if (!awaitAbandonedAnswer(session)) return std::nullopt;
    const double sequence = ++session.sequence;
    request.set(1, sequence);
    const std::string function = request.at(2).asString();
    if (!session.channel.send(request)) {
        if (session.channel.usable()) {
            // Too large to frame: this call fails, the channel stays good.
            lastError_ = kErrorPipeTrans;
            return std::nullopt;
        }
        // A write fails when the other end is gone: the same as its close.
        endAfterChannelLoss(session, false);
        return std::nullopt;
    }
    // Running only once the command is on its way: a stop that another thread sends because
    // it saw the run always follows the command on the channel, never overtakes it.
    const bool run = isRunCommand(function);
    const bool evaluation = function == "_DBGEXECUTEMACRO";
    if (run) runState_ = 2;
    // A run has no deadline (the program runs as long as it runs), an evaluation its own.
    const std::chrono::milliseconds limit = run          ? std::chrono::milliseconds(0)
                                            : evaluation ? options_.evaluationTimeout
                                                         : options_.callTimeout;
    std::chrono::microseconds spin = run ? std::chrono::microseconds(0) : options_.answerSpin;
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        // The deadline counts from the request, also across the late answers passed over.
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        const std::chrono::milliseconds left =
            limit.count() == 0 ? limit : std::max(limit - waited, std::chrono::milliseconds(1));
        std::optional<Received> answer =
            receiveInTime(session.channel, *session.process, options_.stateCheckInterval, left,
                          spin, stopSignal_, lastError_);
        spin = std::chrono::microseconds(0);
        if (!answer) {
            // Stopped by a signal, or no answer in time (the last error says which).
            abandonCall(session, run || evaluation);
            return std::nullopt;
        }
        Received& received = *answer;
        if (received.status == ReceiveStatus::Message) {
            const bool refused = isRefusalOf(received.message, sequence);
            if (!refused && !isAnswerShape(received.message)) {
                endAfterChannelLoss(session, true);
                return std::nullopt;
            }
            // Frames that answer no waiting request are passed over: the late answer of a
            // call given up on (abandonCall).
            if (!refused && received.message.at(1) != Value(sequence)) continue;
            // What the debuggee wrote before it answered is in the pipes now (the agent
            // writes its output first): it reaches the output callback before this returns.
            session.process->deliverOutput(options_.callTimeout.count() > 0
                                               ? options_.callTimeout
                                               : std::chrono::milliseconds(kOutputWaitCeiling));
            if (refused) {
                lastError_ = received.message.at(2).asInteger();
                return std::nullopt;
            }
            return std::move(received.message);
        }
        // Closed, or broken (a garbled or cut frame).
        const bool programEnded =
            endAfterChannelLoss(session, received.status == ReceiveStatus::Broken);
        // A run that ends because the program exited has reached the program's end.
        if (programEnded && run) {
            lastError_ = kErrorNone;
            return Value::array(
                {sequence, true, Value::array({stopKindWord(StopReason::Kind::Ended), ""})});
        }
        return std::nullopt;
    }
}

void ProcessKernel::abandonCall(Session& session, bool runsProgramCode) {
    if (!runsProgramCode) return;
    session.abandonedSequence = session.sequence;
    Value notification = makeRequest(0, "_DBGSTOP");
    notification.append(session.handle);
    session.channel.send(notification);
}

void ProcessKernel::assignArgument(Value& argument, const Value& after) {
    // An array stays the caller's array, its elements replaced: some callers hold it.
    if (argument.isArray() && after.isArray()) {
        argument.asArray()->items() = after.asArray()->items();
        return;
    }
    argument = after;
}

long long ProcessKernel::answeredError(const Value& answer, std::size_t position) {
    const Value error = answer.at(position);
    return error.isNumber() ? error.asInteger() : static_cast<long long>(kErrorNone);
}

Value ProcessKernel::refuseLoad(Session* session, int error) {
    if (session) endProcess(*session, true);
    // A program that was never loaded has no exit code to give.
    exitCode_ = -1;
    lastError_ = error;
    runState_ = 0;
    return 0;
}

Value ProcessKernel::_DBGLOADAPPLICATION(const Value& file, const Value& arguments,
                                         const Value& startupOption, const Value& environment) {
    const std::lock_guard<std::mutex> lock(callMutex_);
    if (currentSession()) {
        lastError_ = kErrorInUse;
        return 0;
    }
    exitCode_ = -1;
    {
        // The program before this one is forgotten, its exit code with it.
        const std::lock_guard<std::mutex> state(stateMutex_);
        stopReason_ = {};
        lastHandle_ = 0;
    }
    const std::optional<std::string> program =
        file.isString() ? resolveProgramFile(file.asString()) : std::nullopt;
    if (!program) return refuseLoad(nullptr, kErrorFileNotOpened);
    std::optional<SocketPair> pair = makeSocketPair();
    if (!pair) return refuseLoad(nullptr, kErrorPipeCreate);

    LaunchSpec launch;
    launch.program = *program;
    launch.arguments = programArguments(arguments);
    launch.environment = debuggeeEnvironment(environment, kChannelFd);
    launch.standardInput = standardInput_;
    launch.channel = pair->agentEnd.get();
    int error = 0;
    std::unique_ptr<DebuggeeProcess> process = DebuggeeProcess::start(
        launch,
        [router = output_](int stream, std::string_view bytes) { router->deliver(stream, bytes); },
        error);
    // The debuggee holds its own end now; ours would keep the channel open after its end.
    pair->agentEnd.reset();
    if (!process)
        return refuseLoad(nullptr, error == ENOENT ? kErrorFileNotOpened : kErrorCreateProcess);

    const auto session = std::make_shared<Session>(std::move(process), std::move(pair->kernelEnd));
    // Not a Tervix executable, or one without its agent: it is not left running.
    const Received received = session->channel.receive(options_.helloTimeout);
    if (received.status == ReceiveStatus::Broken) return refuseLoad(session.get(), kErrorPipeTrans);
    if (received.status != ReceiveStatus::Message)
        return refuseLoad(session.get(), kErrorPipeConnect);
    const std::optional<Hello> greeting = readHello(received.message);
    if (!greeting) return refuseLoad(session.get(), kErrorProcessInfo);
    session->hasDebugInfo = greeting->hasDebugInfo;

    // The agent sees the load's own arguments too (the start-up option is for it alone).
    Value request = makeRequest(0, "_DBGLOADAPPLICATION");
    for (const Value* argument : {&file, &arguments, &startupOption, &environment})
        request.append(*argument);
    const std::optional<Value> answer = exchange(*session, std::move(request));
    if (!answer) return refuseLoad(session.get(), static_cast<int>(lastError_.load()));
    if (!answer->at(2).isTrue()) {
        const long long refused = answeredError(*answer, 3);
        return refuseLoad(session.get(),
                          refused != kErrorNone ? static_cast<int>(refused) : kErrorCannotStart);
    }

    session->handle = nextHandle_++;
    // The automatic focus configured before this program was loaded reaches it now.
    Value autoFocus;
    {
        const std::lock_guard<std::mutex> state(stateMutex_);
        autoFocus = autoFocus_;
    }
    if (autoFocus.isLogical()) {
        Value configure = makeRequest(0, "_DBGAPICONFIGURE");
        for (const Value& argument : {Value(session->handle), Value(1), autoFocus})
            configure.append(argument);
        if (!exchange(*session, std::move(configure)))
            return refuseLoad(session.get(), static_cast<int>(lastError_.load()));
    }
    {
        const std::lock_guard<std::mutex> state(stateMutex_);
        session_ = session;
        lastHandle_ = session->handle;
        stopReason_ = StopReason{StopReason::Kind::Entry, ""};
    }
    runState_ = 1;
    lastError_ = kErrorNone;
    return session->handle;
}

Value ProcessKernel::_DBGDELETEAPPLICATION(const Value& h) {
    const std::shared_ptr<Session> session = sessionOf(&h);
    if (!session) return false;
    // The process ends first, so that a run waiting in another thread returns and frees
    // the call lock.
    session->process->kill();
    session->channel.shutdown();
    const std::lock_guard<std::mutex> lock(callMutex_);
    endProcess(*session, true);
    {
        const std::lock_guard<std::mutex> state(stateMutex_);
        if (session_ == session) session_.reset();
        stopReason_ = {};
    }
    runState_ = 0;
    return true;
}

Value ProcessKernel::_DBGHASDEBUGINFO() {
    const std::shared_ptr<Session> session = currentSession();
    return session && session->hasDebugInfo;
}

Value ProcessKernel::_DBGRUNSTATE(const Value& h) {
    const std::shared_ptr<Session> session = currentSession();
    if (!session || !(h.isNumber() && h.asNumber() == session->handle)) return 0;
    if (session->process->ended()) {
        recordEnd(*session);
        return 0;
    }
    return runState_.load();
}

Value ProcessKernel::_DBGEXITCODE(const Value& h) {
    double handle = 0;
    {
        const std::lock_guard<std::mutex> state(stateMutex_);
        handle = lastHandle_;
    }
    if (handle == 0 || !(h.isNumber() && h.asNumber() == handle)) return -1;
    if (const std::shared_ptr<Session> session = currentSession();
        session && session->process->ended())
        recordEnd(*session);
    return static_cast<double>(exitCode_.load());
}

Value ProcessKernel::_DBGLASTERROR() { return static_cast<double>(lastError_.load()); }

Value ProcessKernel::_DBGSTOP(const Value& h) {
    const std::shared_ptr<Session> session = sessionOf(&h);
    if (!session) return false;
    if (session->process->ended()) {
        lastError_ = kErrorTerminated;
        return false;
    }
    // A notification: the agent raises its interrupt flag and answers the waiting run (or
    // evaluation); nothing answers the stop itself.
    Value notification = makeRequest(0, "_DBGSTOP");
    notification.append(h);
    if (!session->channel.send(notification)) {
        lastError_ = kErrorPipeDisc;
        return false;
    }
    return true;
}

Value ProcessKernel::_DBGKILLDEBUGGEE(const Value& h) {
    const std::shared_ptr<Session> session = sessionOf(&h);
    if (!session) return false;
    if (session->process->ended()) {
        recordEnd(*session);
        lastError_ = kErrorTerminated;
        return false;
    }
    session->process->kill();
    session->channel.shutdown();
    recordEnd(*session);
    return true;
}

Value ProcessKernel::runCommand(Value (DebugKernel::*member)(const Value&), std::string_view name,
                                const Value& h) {
    const std::lock_guard<std::mutex> lock(callMutex_);
    const std::shared_ptr<Session> session = usableSession(&h);
    if (!session) return (refusing_.*member)(h);
    Value request = makeRequest(0, name);
    request.append(h);
    const std::optional<Value> answer = exchange(*session, std::move(request));
    if (!answer) {
        const bool ended = session->process->ended();
        runState_ = ended ? 0 : 1;
        // A run given up on because a signal stopped the program has no answer to read a
        // reason from; the stop before it is no reason either (a front end would take that
        // breakpoint's hit again). The kernel asked the run to stop (abandonCall): once the
        // program goes on it stands for that stop request.
        if (!ended && lastError_ == kErrorDebuggeeStopped) {
            const std::lock_guard<std::mutex> state(stateMutex_);
            stopReason_ = StopReason{StopReason::Kind::StopRequest, stoppedText()};
        }
        return (refusing_.*member)(h);
    }
    const StopReason reason = readStopReason(answer->at(3));
    if (reason.kind == StopReason::Kind::Ended) {
        // The agent answered before its process exits: wait for that, so that the exit code
        // and the run state hold once this returns.
        if (!session->process->waitForEnd(options_.exitGrace)) session->process->kill();
        endProcess(*session, false);
    } else {
        runState_ = 1;
    }
    long long error = answeredError(*answer, 4);
    if (error == kErrorNone && reason.kind == StopReason::Kind::StopRequest) error = kErrorStopped;
    lastError_ = error;
    {
        const std::lock_guard<std::mutex> state(stateMutex_);
        stopReason_ = reason;
    }
    return answer->at(2);
}

Value ProcessKernel::_DBGSTEPOVER(const Value& h) {
    return runCommand(&DebugKernel::_DBGSTEPOVER, "_DBGSTEPOVER", h);
}

Value ProcessKernel::_DBGREDOSTEPOVER(const Value& h) {
    return runCommand(&DebugKernel::_DBGREDOSTEPOVER, "_DBGREDOSTEPOVER", h);
}

Value ProcessKernel::_DBGSTEPBACK(const Value& h) {
    return runCommand(&DebugKernel::_DBGSTEPBACK, "_DBGSTEPBACK", h);
}

Value ProcessKernel::_DBGSTEPINTO(const Value& h) {
    return runCommand(&DebugKernel::_DBGSTEPINTO, "_DBGSTEPINTO", h);
}

Value ProcessKernel::_DBGGO(const Value& h) {
    return runCommand(&DebugKernel::_DBGGO, "_DBGGO", h);
}

// The host's windows are no business of the debuggee: none are listed.
Value ProcessKernel::_DBGLISTWINDOWHANDLES() { return Value::array(); }

Value ProcessKernel::_GETWINDOWTEXT(const Value&) { return ""; }

}  // namespace orl
