// DebugAPI: the debug session, the one object through which a front end drives one debugged
// program. Its methods are defined by concern: lifecycle.cpp, run_control.cpp, navigation.cpp,
// breakpoints.cpp, breakpoint_hits.cpp, inspection.cpp, and the thread and call-stack files
// under context/.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "orldapi/core/class_object.h"
#include "orldapi/core/object.h"
#include "orldapi/core/value.h"

namespace orl {

class DBGVariable;
class DBGThread;
class DebugKernel;
class CallStackNames;
class MessageFiles;

using VariablePtr = std::shared_ptr<DBGVariable>;
using VariableVector = std::vector<VariablePtr>;

class ORLDAPI_API DebugAPI : public Object, public std::enable_shared_from_this<DebugAPI> {
public:
    DebugAPI();
    ~DebugAPI() override;

    // Kernel application handle of the loaded program; 0 while none is loaded.
    Value handle = 0;
    // Set only by stop; cleared by init, unload, killDebuggee and every run or step
    // command. Safe to read and write from another thread while go blocks.
    std::atomic<bool> stopRequested{false};

    // --- lifecycle ---
    virtual void init();
    virtual Value reset();
    virtual std::shared_ptr<DebugAPI> setAutoFocus(const Value& on);
    virtual bool load(const Value& exe, const Value& arguments = {}, const Value& debugInit = {},
                      const Value& environment = {});
    virtual std::shared_ptr<DebugAPI> setIsDebugTrue();
    virtual Value exeHasDebugInfo();
    virtual Value unload();
    // {window handle, process id, window title}, one per other process with windows.
    virtual Value getActiveProcesses();

    // --- run control and run state ---
    virtual Value stepOver();
    virtual Value redoStepOver();
    virtual Value stepBack();
    virtual Value stepInto();
    virtual Value go();
    virtual bool goUntil(const Value& file, const Value& line);
    virtual Value stop();
    virtual Value killDebuggee();
    virtual Value isRunning();
    virtual Value isIdle();
    virtual Value getLastError();
    virtual std::string getLastMessage();
    virtual Value getExitCode();
    virtual std::string getExitMessage();
    virtual std::string getExplanation(const Value& errorNumber);
    virtual std::string getLastErrorStr();

    // --- source and procedure navigation ---
    virtual Value getCurrentFile();
    virtual Value getCurrentLine();
    virtual Value getModules();
    virtual Value getFiles();
    virtual Value addSourcePath(const Value& path);
    virtual Value searchForSourceFile(const Value& file);
    virtual Value getFilesOfModule(const Value& module);
    virtual Value getModuleOfFile(const Value& file);
    virtual Value getProcedures();
    virtual Value getProceduresOfModule(const Value& module);
    virtual Value getProceduresOfFile(const Value& file);
    virtual std::string demangle(const std::string& name);
    virtual std::string revertDemangled(const std::string& name);
    virtual Value getFirstLineOfProcedure(const Value& file, const Value& procedure);
    virtual Value getProcedureAtLine(const Value& a, const Value& b);
    virtual Value setProcedure(const Value& procedure, const Value& a, const Value& b);
    virtual Value getCurrentFrame();

    // --- breakpoint table ---
    virtual Value getBreakpointsOfFile(const Value& file);
    virtual Value getBreakpointOfFile(const Value& file, const Value& line);
    virtual bool modifyBreakpoint(const Value& file, const Value& record);
    virtual Value getAllBreakpoints();
    virtual Value setBreakpoint(const Value& file, const Value& line);
    virtual Value resetBreakpoint(const Value& file, const Value& line);
    virtual Value resetAllBreakpoints();
    virtual Value toggleBreakpoint(const Value& file, const Value& line);
    virtual Value getBreakpointState(const Value& file, const Value& line);
    virtual bool getLineInfoOfFile(const Value& file, Value& lineInfo);

    // --- user breakpoint processing ---
    // True when the current position holds an active user breakpoint; stop then
    // tells whether the program should stay stopped.
    virtual bool ProcessUserBreakpoint(bool& stop);

    // --- inspection and remote calls ---
    virtual VariableVector getLocalVariables();
    virtual VariableVector getStaticVariables();
    virtual VariableVector getPrivateVariables();
    virtual VariableVector getPublicVariables();
    virtual VariableVector getFieldVariables();
    virtual VariablePtr executeMacro(const Value& expression);
    virtual VariablePtr executeMacro(const Value& expression, Value& errorText);
    virtual VariablePtr callFunc(const Value& function, const Value& arguments = {});
    virtual Value callFuncPrivate(const Value& function, const Value& arguments = {});
    virtual Value callClassMethodPrivate(const Value& classText, const Value& method,
                                         const Value& arguments = {});
    virtual VariablePtr callClassMethod(const Value& classText, const Value& method,
                                        const Value& arguments = {});
    virtual Value getBaseClassNames(const Value& className);

    // --- threads and call stack ---
    virtual std::vector<std::shared_ptr<DBGThread>> getThreads();
    virtual std::shared_ptr<DBGThread> getCurrentThread();
    virtual Value getCurrentThreadId();
    // Entry texts, resolved to "frame:line:procedure:file" where possible.
    virtual std::vector<std::string> getCallStack();

    static void INITCLASS();

    std::string className() const override;

private:
    friend class CallStackNames;

    // Every run, step and kill command leaves the current stop: an earlier stop request is
    // withdrawn and what was read for the stop is forgotten; then the kernel gets the command.
    Value runCommand(Value (DebugKernel::*command)(const Value&));
    void leaveStop();

    // The name of a fresh error log in the current directory, upper-cased, or "": one this
    // program wrote, so not one that stood there unchanged since its load.
    virtual std::string checkForErrorLog();
    // Notes the error logs of the current directory as the program is loaded, with their
    // modification stamps (a stamp is "date time" and, where the host tells, nanoseconds).
    void noteErrorLogsAtLoad();
    std::vector<std::pair<std::string, std::string>> errorLogsAtLoad_;
    bool errorLogsNoted_ = false;

    Value arguments;
    Value debugInit;
    Value environment;
    Value aBreakpoints = Value::array();
    // The program's file and procedure names as the call-stack resolution read them in the
    // current stop; dropped by every run and step command. A kill may come from another thread
    // while the run's thread reads the call stack, so the pointer is only touched under its lock.
    std::shared_ptr<CallStackNames> callStackNames_;
    std::mutex callStackNamesMutex_;
    void forgetCallStackNames();
    // The breakpoint message files this session opened; only these are written and closed.
    std::unique_ptr<MessageFiles> messageFiles_;
};

ORLDAPI_API const ClassOf<DebugAPI>& DEBUGAPI();

}  // namespace orl
