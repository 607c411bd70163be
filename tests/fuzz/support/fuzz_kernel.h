// A debug kernel whose answers come from the fuzz input: every call that reads something
// from the debuggee takes the next piece of the input, in call order, and reads it the way
// that call's answer is read. Calls that need no answer from the input answer fixed values.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orldapi/platform/platform.h"
#include "orldapi/session/debug_api.h"
#include "orldapi/session/kernel.h"

namespace orl::fuzz {

class FuzzKernel : public RefusingKernel {
public:
    explicit FuzzKernel(std::vector<std::string> pieces);

    // The next piece of the input; none once the input is used up.
    std::optional<std::string> nextPiece();
    // The piece the next call will take, left in place.
    std::optional<std::string> peekPiece() const;
    std::size_t piecesLeft() const { return pieces_.size() - next_; }

    // Fixed answers the targets may change.
    Value currentFile = "MAIN.PRG";
    Value currentLine = 10;
    Value files = Value::array();             // _DBGGETFILENAMES
    std::map<std::string, Value> procedures;  // file -> procedure names
    std::map<std::string, Value> firstLines;  // file + "#" + procedure -> first line
    Value inCallStack = false;                // _DBGGETINCALLSTACK
    // When set, every evaluation answers this and takes no piece of the input (for targets
    // whose pieces are meant for other reads).
    std::optional<std::string> fixedEvaluation;
    static constexpr const char* kContainer = "\\$HANDLE00000F00";

    // What the library asked.
    std::vector<std::string> calls;           // function names, in order
    std::vector<std::string> macroTexts;      // texts sent to _DBGEXECUTEMACRO
    std::vector<Value> varLists;              // answers of _DBGGETVARLIST
    std::vector<Value> memberAnswers;         // answers of _DBGGETMEMBER
    std::vector<Value> memberHandles;         // first argument of every _DBGGETMEMBER
    std::vector<Value> memberLevels;          // second argument of every _DBGGETMEMBER
    std::vector<std::string> callStackTexts;  // texts delivered by _DBGREADCALLSTACK
    std::vector<std::size_t> threadReads;     // records delivered by each _DBGGETALLTHREADS
    int containersMade = 0;
    int containersReleased = 0;

    Value _DBGLOADAPPLICATION(const Value&, const Value&, const Value&, const Value&) override;
    Value _DBGDELETEAPPLICATION(const Value&) override;
    Value _DBGSETUSERBREAKPOINT(const Value&, const Value&, const Value&) override;
    Value _DBGRESETUSERBREAKPOINT(const Value&, const Value&, const Value&) override;
    Value _DBGGETCURRENTFILEANDLINE(const Value&, Value& file, Value& line) override;
    Value _DBGGETFILENAMES(const Value&, Value& names) override;
    Value _DBGGETMODULEPROCEDURES(const Value&, const Value& file, Value& names) override;
    Value _DBGGETFIRSTPROCEDURELINE(const Value&, const Value& file,
                                    const Value& procedure) override;
    Value _DBGGETCONTEXT(const Value&, Value& a, Value& b, Value& c) override;
    Value _DBGEXECUTEMACRO(const Value& text) override;
    Value _DBGREADLOCALS(const Value&, Value& records, Value& count) override;
    Value _DBGREADSTATICS(const Value&, Value& records, Value& count) override;
    Value _DBGREADPRIVATEPUBLIC(const Value&, Value& text, const Value& selector) override;
    Value _DBGGETVARLIST(const Value&, const Value& name, const Value& storageType) override;
    Value _DBGREFRESHVARLIST(const Value&, Value& records, const Value& refreshType) override;
    Value _DBGGETMEMBER(const Value& objectHandle, const Value& level) override;
    Value _DBGCONNEWNIL() override;
    Value _DBGCONRELEASE(const Value& containerHandleText) override;
    Value _DBGGETELEMENTS(const Value&, const Value&, const Value&, const Value&) override;
    Value _DBGREADCALLSTACK(const Value&, Value& text) override;
    Value _DBGGETINCALLSTACK() override;
    Value _DBGGETALLTHREADS(const Value&, Value& records) override;
    Value _DBGGETCURRENTTHREAD(const Value&) override;

private:
    // A text answer: the piece, NIL or a number for a refusal piece, or the fallback.
    Value textAnswer(const std::string& fallback);
    // The lines of a piece as an array of texts (a line of one refusal byte is NIL);
    // none when the input is used up or the piece is a refusal.
    std::optional<Value> linesAnswer();
    Value readRecords(Value& records, Value& count);

    std::vector<std::string> pieces_;
    std::size_t next_ = 0;
};

// A host that writes no files and keeps the messages sent to the front end's sink.
class FuzzPlatform : public Platform {
public:
    bool hasModuleLoaded(const std::string&) override { return false; }
    std::optional<std::string> environmentVariable(const std::string&) override { return {}; }
    bool fileExists(const std::string&) override { return false; }
    long openForWriting(const std::string&) override { return -1; }
    bool appendToFile(long, const std::string&) override { return false; }
    bool closeFile(long) override { return false; }
    bool hasMessageSink() override { return true; }
    void writeMessage(const std::string& message, const std::string&) override {
        messages.push_back(message);
    }

    std::vector<std::string> messages;
};

// A session as a front end holds it while a program is loaded (handle 1).
std::shared_ptr<DebugAPI> loadedSession();

// Installs a fuzz kernel over the pieces and a fuzz platform for one input, and puts the
// defaults back afterwards.
class FuzzScope {
public:
    explicit FuzzScope(std::vector<std::string> pieces);
    ~FuzzScope();
    FuzzScope(const FuzzScope&) = delete;
    FuzzScope& operator=(const FuzzScope&) = delete;

    FuzzKernel& kernel() { return *kernel_; }
    FuzzPlatform& host() { return *platform_; }

private:
    std::shared_ptr<FuzzKernel> kernel_;
    std::shared_ptr<FuzzPlatform> platform_;
};

}  // namespace orl::fuzz
