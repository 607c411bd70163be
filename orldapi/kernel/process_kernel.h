// orl::ProcessKernel: the debug kernel that starts a Tervix executable as a process of its
// own and drives the debug agent in its runtime over a channel (protocol.h, docs/kernel.md).
//
// Each kernel function is one request on the channel and its answer, except the few this
// kernel answers itself (protocol.h lists them). What the agent cannot answer (nothing
// loaded, the debuggee gone, the channel broken) gets the function's failure answer, the
// refusing kernel's, and a number for _DBGLASTERROR:
//   265 nothing loaded; 258 a handle this kernel did not give; 261 the debuggee ended;
//   262 the program file is missing; 266 no socket pair; 273 the process could not be
//   started; 267 the program never said hello (not a Tervix executable, or no agent);
//   274 a hello of another protocol; 269 garbled frames; 272 the channel closed while the
//   process lived on (it is killed); 263 the run was ended by _DBGSTOP; 277 the answer was
//   too large for the channel (the agent refused it); 278 the debuggee is stopped by a signal
//   (SIGSTOP: SIGCONT lets it go on); 279 no answer within Options::callTimeout; after a
//   crash the negative exception code of the crash (exit_status.h); 0 after a call that
//   succeeded.
//
// Output. When any call returns, every byte the debuggee wrote to its standard output and
// error before it answered has been given to the output callback: the agent writes its
// program's buffered output before each answer, and the kernel, once the answer is read,
// waits until its reader has delivered what the pipes held then.
//
// Threads. _DBGSTOP, _DBGRUNSTATE, _DBGEXITCODE, _DBGLASTERROR, _DBGHASDEBUGINFO,
// _DBGKILLDEBUGGEE and _DBGDELETEAPPLICATION may come from any thread at any time, also
// while another thread waits in _DBGGO or a step: a stop is sent as a frame of its own, a
// kill or unload ends the process so that the waiting call returns. Those calls do not
// change the last error when they succeed, so that another thread's run keeps its own. Every
// other call waits until the call before it has its answer (a run: until the debuggee stops).
//
// One process kernel is the library's default kernel (session/kernel.h); a front end may also
// make its own and install it with setDebugKernel.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "orldapi/kernel/stop_reason.h"
#include "orldapi/session/kernel.h"

namespace orl {

class ORLDAPI_API ProcessKernel : public DebugKernel {
public:
    // Standard output is stream 1, standard error stream 2.
    using OutputCallback = std::function<void(int stream, std::string_view bytes)>;

    struct Options {
        // How long a started program has to send its hello.
        std::chrono::milliseconds helloTimeout{5000};
        // How long the debuggee may take to end by itself once its channel closed; then it
        // is killed.
        std::chrono::milliseconds exitGrace{2000};
        // How long a call (not a run command, whose answer comes when the program stops)
        // waits for its answer on the CPU, polling the channel, before its thread sleeps: an
        // answer within it saves the wake-up of the caller's thread, which on a virtual
        // machine costs as much as the agent's work for a small call. 0: sleep at once.
        std::chrono::microseconds answerSpin{50};
        // How long a call waits for its answer before it fails with 279: the debuggee is
        // wedged. Not for run commands (the program runs as long as it runs) nor evaluations
        // (evaluationTimeout). 0: no limit.
        std::chrono::milliseconds callTimeout{30000};
        // The same for an evaluation. None by default: an evaluation runs the user's code,
        // which may take long by right; a stop request (_DBGSTOP) ends it, and the agent ends
        // one after 20 million statements by itself. 0: no limit.
        std::chrono::milliseconds evaluationTimeout{0};
        // How often a call that waits looks whether the debuggee is stopped by a signal
        // (SIGSTOP and the like): a stopped debuggee fails the call with 278 within about this.
        std::chrono::milliseconds stateCheckInterval{100};
    };

    ProcessKernel();
    explicit ProcessKernel(Options options);
    ~ProcessKernel() override;
    ProcessKernel(const ProcessKernel&) = delete;
    ProcessKernel& operator=(const ProcessKernel&) = delete;

    // Why the debuggee stopped last (Entry after a load, None when nothing is loaded).
    StopReason lastStopReason() const;
    // Receives the debuggee's output, on the kernel's reader thread, as it arrives. Without
    // one (or after setting an empty one) the output is copied to the host's stdout/stderr.
    // By the time a run command returns because the program ended, all its output was given.
    // The callback may call only the functions allowed from any thread (below the class
    // comment): a debuggee whose output waits for it cannot answer anything else.
    void setOutputCallback(OutputCallback callback);
    // The descriptor the next debuggee reads as its standard input (the kernel copies it at
    // load and never closes the caller's); -1, the default, gives it the host's own.
    void setStandardInput(int fd);
    // The running debuggee's process id; -1 when none runs.
    long debuggeeProcessId() const;

    // What crossed the channel of the loaded debuggee since its load: frames and bytes
    // (headers included) each way. A request and its answer are one round trip; a stop
    // request is a frame sent alone. Zeros while nothing is loaded.
    struct Traffic {
        std::uint64_t framesSent = 0;
        std::uint64_t bytesSent = 0;
        std::uint64_t framesReceived = 0;
        std::uint64_t bytesReceived = 0;
    };
    Traffic channelTraffic() const;

    Value _DBGLOADAPPLICATION(const Value& file, const Value& arguments, const Value& startupOption,
                              const Value& environment) override;
    Value _DBGDELETEAPPLICATION(const Value& h) override;
    Value _DBGAPICONFIGURE(const Value& h, const Value& option, const Value& on) override;
    Value _DBGHASDEBUGINFO() override;
    Value _DBGRUNSTATE(const Value& h) override;
    Value _DBGEXITCODE(const Value& h) override;
    Value _DBGLASTERROR() override;
    Value _DBGSTEPOVER(const Value& h) override;
    Value _DBGREDOSTEPOVER(const Value& h) override;
    Value _DBGSTEPBACK(const Value& h) override;
    Value _DBGSTEPINTO(const Value& h) override;
    Value _DBGGO(const Value& h) override;
    Value _DBGSTOP(const Value& h) override;
    Value _DBGKILLDEBUGGEE(const Value& h) override;
    Value _DBGSETUSERBREAKPOINT(const Value& h, const Value& file, const Value& line) override;
    Value _DBGRESETUSERBREAKPOINT(const Value& h, const Value& file, const Value& line) override;
    Value _DBGDELETEUSERBREAKPOINTS(const Value& h) override;
    Value _DBGREADBREAKPOINTS(const Value& h, const Value& file, Value& lines) override;
    Value _DBGGETCURRENTFILEANDLINE(const Value& h, Value& file, Value& line) override;
    Value _DBGGETMODULES(const Value& h, Value& modules) override;
    Value _DBGGETFILENAMES(const Value& h, Value& files) override;
    Value _DBGGETMODULEFILES(const Value& h, const Value& module, Value& files) override;
    Value _DBGGETMODULEPROCEDURES(const Value& h, const Value& fileOrModule,
                                  Value& procedures) override;
    Value _DBGGETCONTEXT(const Value& h, Value& a, Value& b, Value& c) override;
    Value _DBGGETMODULEFILE(const Value& h, const Value& file) override;
    Value _DBGADDSOURCEPATH(const Value& h, const Value& path) override;
    Value _DBGSEARCHSOURCEFILE(const Value& h, const Value& file) override;
    Value _DBGGETFIRSTPROCEDURELINE(const Value& h, const Value& a, const Value& b) override;
    Value _DBGGETPROCEDURELINE(const Value& h, const Value& a, const Value& b) override;
    Value _DBGSETPROCEDURE(const Value& h, const Value& procedure, const Value& a,
                           const Value& b) override;
    Value _DBGEXECUTEMACRO(const Value& text) override;
    Value _DBGREADLOCALS(const Value& h, Value& records, Value& count) override;
    Value _DBGREADSTATICS(const Value& h, Value& records, Value& count) override;
    Value _DBGREADPRIVATEPUBLIC(const Value& h, Value& text, const Value& selector) override;
    Value _DBGGETVARLIST(const Value& h, const Value& name, const Value& storageType) override;
    Value _DBGREFRESHVARLIST(const Value& h, Value& records, const Value& refreshType) override;
    Value _DBGGETMEMBER(const Value& objectHandle, const Value& level) override;
    Value _DBGCONNEWNIL() override;
    Value _DBGCONRELEASE(const Value& containerHandleText) override;
    Value _DBGGETELEMENTS(const Value& h, const Value& sysData, const Value& startPos,
                          const Value& count) override;
    Value _DBGREADCALLSTACK(const Value& h, Value& text) override;
    Value _DBGGETINCALLSTACK() override;
    Value _DBGGETALLTHREADS(const Value& h, Value& records) override;
    Value _DBGGETCURRENTTHREAD(const Value& h) override;
    Value _DBGDISABLETHREAD(const Value& h, const Value& thread) override;
    Value _DBGENABLETHREAD(const Value& h, const Value& thread) override;
    Value _DBGSETTHREADFOCUS(const Value& h, const Value& thread) override;
    Value _DBGREMOVETHREADFOCUS(const Value& h, const Value& thread) override;
    Value _DBGLISTWINDOWHANDLES() override;
    Value _GETWINDOWTEXT(const Value& windowHandle) override;

private:
    struct Session;
    struct OutputRouter;

    // The session a call may talk to, or null with the last error set (265, 258, 261).
    // `handle` is checked unless it is null (functions that take no application handle).
    std::shared_ptr<Session> usableSession(const Value* handle);
    // The same without the check that the debuggee still runs (265, 258).
    std::shared_ptr<Session> sessionOf(const Value* handle);
    std::shared_ptr<Session> currentSession() const;
    // One request and its answer; nullopt when the debuggee is gone, stopped by a signal,
    // wedged or refused the answer (last error set).
    std::optional<Value> exchange(Session& session, Value request);
    // A call no longer waits for its answer (the debuggee is stopped by a signal, or the
    // deadline passed): a run or an evaluation is asked to stop, so that the program stands
    // once it goes on and its late answer, passed over, frees the agent for the next request.
    void abandonCall(Session& session, bool runsProgramCode);
    // Waits for the answer of a run or evaluation given up on before the next request is
    // sent; false (last error set) when it cannot come: still stopped, no answer in time, or
    // the channel lost.
    bool awaitAbandonedAnswer(Session& session);
    // The channel closed, or broke with garbage: the debuggee is ended (killed unless it
    // closed and ends by itself) and reaped, and the last error says how. True when it ended
    // by itself with an exit status, as a program's end does.
    bool endAfterChannelLoss(Session& session, bool garbled);
    void endProcess(Session& session, bool killFirst);
    void recordEnd(Session& session);
    Value runCommand(Value (DebugKernel::*member)(const Value&), std::string_view name,
                     const Value& h);
    // "the debuggee is stopped (SIGSTOP)": the words for the last 278, with its signal.
    std::string stoppedText() const;
    Value refuseLoad(Session* session, int error);

    // Forwards one call: the request carries every argument; the answer's result is the
    // call's answer and its further elements fill the by-reference arguments in order.
    template <typename... Params, typename... Args>
    Value forward(Value (DebugKernel::*member)(Params...), std::string_view name,
                  const Value* handle, Args&... args) {
        const std::lock_guard<std::mutex> lock(callMutex_);
        const std::shared_ptr<Session> session = usableSession(handle);
        if (session) {
            Value request = makeRequestFor(name);
            (request.append(static_cast<const Value&>(args)), ...);
            // What only the program's image decides is asked once per load (recalledAnswer).
            std::string key;
            if (answersFromImage(name)) {
                // Keyed by the function and its input arguments: what a by-reference argument
                // held before the call does not change the answer.
                Value inputs = makeRequestFor(name);
                (appendInput(inputs, args), ...);
                key = requestKey(inputs);
            }
            std::optional<Value> answer = recalledAnswer(*session, key);
            const bool recalled = answer.has_value();
            if (!recalled) answer = exchange(*session, std::move(request));
            if (answer) {
                std::size_t position = 3;
                (fillReference(args, *answer, position), ...);
                lastError_ = answeredError(*answer, position);
                if (!recalled && lastError_ == 0) rememberAnswer(*session, key, *answer);
                return answer->at(2);
            }
        }
        return (refusing_.*member)(args...);
    }

    template <typename T>
    static void appendInput(Value& inputs, T& argument) {
        if constexpr (std::is_const_v<T>) inputs.append(argument);
    }

    template <typename T>
    static void fillReference(T& argument, const Value& answer, std::size_t& position) {
        if constexpr (!std::is_const_v<T>) {
            if (position <= answer.len()) assignArgument(argument, answer.at(position));
            ++position;
        }
    }
    static void assignArgument(Value& argument, const Value& after);
    // The functions whose answers depend only on the program's image (its files, module and
    // procedures, fixed once it is built): the first answer without error to a request is kept
    // for the loaded program, and the same request later gets a copy of it without a round
    // trip. Requests of other functions have the key "", which is never kept.
    static bool answersFromImage(std::string_view name);
    static std::string requestKey(const Value& request);
    std::optional<Value> recalledAnswer(Session& session, const std::string& key);
    void rememberAnswer(Session& session, const std::string& key, const Value& answer);
    static long long answeredError(const Value& answer, std::size_t position);
    static Value makeRequestFor(std::string_view name);

    const Options options_;
    RefusingKernel refusing_;
    std::shared_ptr<OutputRouter> output_;
    std::atomic<int> standardInput_{-1};

    // One exchange at a time (and loads and unloads), held while a run waits.
    std::mutex callMutex_;
    // Guards session_, lastHandle_ and stopReason_.
    mutable std::mutex stateMutex_;
    std::shared_ptr<Session> session_;
    double nextHandle_ = 1;
    // The automatic focus as last configured (_DBGAPICONFIGURE option 1), NIL until then. A
    // session configures it before any program is loaded, so every debuggee gets it at load.
    Value autoFocus_;
    double lastHandle_ = 0;
    StopReason stopReason_;

    std::atomic<int> runState_{0};
    std::atomic<long long> exitCode_{-1};
    std::atomic<long long> lastError_{0};
    // The stop signal of the debuggee when a call failed with 278 (0 when it was not told).
    std::atomic<int> stopSignal_{0};
};

}  // namespace orl
