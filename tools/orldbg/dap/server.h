// The Debug Adapter Protocol session: one client, one debugged program. Requests arrive on
// the reading thread (submit), which hands each to the request thread (handle) in order; a
// run or step goes on a worker thread so that requests keep being handled while the program
// runs (pause, terminate, disconnect); the kernel's reader thread delivers the program's
// output. All of them write through one FrameWriter.
//
// The reading thread never waits for the debuggee: it reaches it only through the lifeline's
// stop (a pause ends an evaluation in progress) and kill (terminate, disconnect and a
// terminating signal end the debuggee at once, so that whatever the request thread waits for
// returns). Only the worker touches the library while the program runs; the request thread
// answers the requests that need a stopped program with an error meanwhile (setBreakpoints
// stops the program for the change and lets it run on), and reaches the running program only
// through the calls the process kernel allows from any thread (stop, kill).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "orldapi/orldapi.h"
#include "tools/orldbg/dap/framing.h"
#include "tools/orldbg/dap/job_queue.h"
#include "tools/orldbg/dap/lifeline.h"
#include "tools/orldbg/dap/references.h"
#include "tools/orldbg/debug_build.h"

namespace orldbg::dap {

class Server {
public:
    explicit Server(FrameWriter& out);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // On the reading thread: takes one frame's body, to be handled in turn; false once the
    // client has disconnected.
    bool submit(const std::string& body);
    // On the reading thread: the client sent a header block without a usable length.
    void badHeader();
    // On the reading thread, once reading has stopped: the requests taken are answered, then
    // the program is ended and the session closed. `now` (a terminating signal): the program
    // is ended at once and what has not been started is dropped; with `interruptSignal` (one
    // whose handler does not restart system calls) the request under way is also woken from a
    // write its client does not read, which the caller has made non-blocking.
    void finish(bool now, int interruptSignal = 0);

private:
    enum class Phase { Fresh, Initialized, Launched, Ended };
    enum class RunKind { Continue, StepOver, StepInto, StepOut };
    struct Frame {
        int level = 0;
        std::string procedure;
        std::string file;
        long line = 0;
    };
    struct Child {
        orl::VariablePtr variable;  // null for a super-class group
        std::string name;
        std::string evaluateName;
        orl::VariablePtr group;  // the object seen as the super class
    };

    // Handles one message (as parsed; discarded when it is no JSON) on the request thread.
    void handle(const Json& request);
    // The program is ended and the session closed.
    void streamEnded();

    // --- messages ---
    void respond(const Json& request, Json body = Json::object());
    void fail(const Json& request, const std::string& message);
    void event(const std::string& name, Json body = Json::object());
    void dispatch(const std::string& command, const Json& request, const Json& arguments);

    // --- requests (server.cpp, run_control.cpp, breakpoints.cpp, inspection.cpp) ---
    void initialize(const Json& request, const Json& arguments);
    void launch(const Json& request, const Json& arguments);
    void setBreakpoints(const Json& request, const Json& arguments);
    void setExceptionBreakpoints(const Json& request, const Json& arguments);
    void configurationDone(const Json& request);
    void threads(const Json& request);
    void stackTrace(const Json& request, const Json& arguments);
    void scopes(const Json& request, const Json& arguments);
    void variables(const Json& request, const Json& arguments);
    void evaluate(const Json& request, const Json& arguments);
    void setVariable(const Json& request, const Json& arguments);
    void run(const Json& request, const Json& arguments, RunKind kind);
    void pause(const Json& request);
    void terminate(const Json& request);
    void disconnect(const Json& request);
    void loadedSources(const Json& request);
    void source(const Json& request, const Json& arguments);
    void exceptionInfo(const Json& request);

    // --- run control (run_control.cpp) ---
    struct Stop {
        enum Kind { Stopped, Ended } kind = Stopped;
        std::string reason;       // the stopped event's reason
        std::string description;  // the runtime error's, for reason "exception"
    };
    // `announce`: tell the client with a continued event (not when the run only resumes
    // after a change of breakpoints).
    void startWorker(RunKind kind, bool announce = true);
    void runUntilStop(RunKind kind);
    Stop runToStop(RunKind kind);
    std::size_t callDepth();
    // Stops a running program so that breakpoints can change (the kernel takes them only
    // from a stopped program); true when it must then be resumed with startWorker.
    bool pauseForChange();
    // The id of the client's breakpoint at a place the debuggee reports; 0 when none.
    int breakpointIdAt(const std::string& file, long line) const;
    // How the loaded program spells the source file the client names by `clientPath`
    // (breakpoints.cpp); the path itself when nothing is loaded or no file matches.
    std::string programSpelling(const std::string& clientPath);
    // The absolute path the client gets for a file as the program spells it.
    static std::string clientPath(const std::string& spelled);
    // After the load: breakpoints set before it move to the program's spelling of their file.
    void adoptProgramSpellings();
    // Emits the program's end once; the worker and terminate both may come here.
    void announceEnd();
    // Before a request to a standing program: a debuggee that is gone without a word (killed
    // or crashed from outside, its channel broken) has its end announced. True when it did.
    bool noticeLostDebuggee();
    void joinWorker();
    // Ends the debuggee and waits for a run in progress to come back.
    void endDebuggee();
    void flushLogMessages();
    // Makes the folder and the name of the file log points write to; false when it cannot.
    bool prepareLogFile();
    // Reads the threads of the stopped program and tells the client of new and gone ones.
    void readThreads();

    // --- inspection helpers (inspection.cpp) ---
    bool needsStoppedProgram(const Json& request);
    const std::vector<Frame>& frames();
    // Frame ids name the thread and the call-stack level: thread * kFrameIdsPerThread +
    // level + 1, so that every thread's frames can be asked for within one stop.
    static constexpr long kFrameIdsPerThread = 100000;
    bool focusThread(long thread);
    bool selectFrame(long frameId);
    std::vector<Child> childrenOf(const Reference& reference, long start, long count);
    Json describe(const Child& child, bool hex);
    std::vector<orl::VariablePtr> scopeVariables(ScopeKind kind);
    // Evaluates the expression once, into a container of the debuggee when it gives an array
    // or an object; null (and `error`) when it cannot be evaluated.
    orl::VariablePtr evaluateHeld(const std::string& expression, orl::Value& error);
    void releaseContainers();
    // A Debug Console line "-exec <orldbg command>", run through the command layer.
    void runCommand(const Json& request, const std::string& line);

    FrameWriter& out_;
    std::atomic<Phase> phase_{Phase::Fresh};
    std::shared_ptr<orl::ProcessKernel> kernel_;
    std::shared_ptr<orl::DebugAPI> session_;
    std::optional<DebugBuild> build_;
    bool stopOnEntry_ = false;
    bool noDebug_ = false;
    bool configured_ = false;
    std::atomic<bool> stopOnRuntimeErrors_{true};
    int nullInput_ = -1;

    std::thread worker_;
    RunKind runKind_ = RunKind::Continue;  // what the worker was last started for
    std::atomic<bool> running_{false};
    std::atomic<bool> pauseRequested_{false};
    std::atomic<bool> endAnnounced_{false};
    std::atomic<bool> internalPause_{false};
    std::atomic<bool> resumeAfterChange_{false};
    std::atomic<bool> terminating_{false};  // a terminate came while the program lived
    // The session ends at once (a signal, a client gone): a long request stops where it is
    // and answers nothing.
    std::atomic<bool> ending_{false};

    // Read at a stop by the worker, read by the reading thread: guarded.
    std::mutex stopMutex_;
    std::vector<std::pair<long, std::string>> threads_;  // id, name
    std::string lastError_;  // the runtime error the program stopped at, "" for others

    // Valid within one stop, used on the reading thread only.
    References references_;
    std::optional<std::vector<Frame>> frames_;
    int selectedLevel_ = 0;
    long focusedThread_ = 1;               // the thread the reads go to (the stopped one at first)
    std::vector<std::string> containers_;  // the debuggee's containers evaluations filled
    std::string scratch_;  // a container made for evaluations that holds nothing of note yet

    // Breakpoint ids by file and line, and the file log points write their messages to.
    std::map<std::pair<std::string, long>, int> breakpointIds_;
    int nextBreakpointId_ = 1;
    std::string logDirectory_;
    std::string logFile_;
    long long logOffset_ = 0;

    Lifeline lifeline_;
    JobQueue requests_;  // last: its thread ends before the members it uses go
};

}  // namespace orldbg::dap
