// The command layer's state: output, the program's load and end, source files, breakpoint
// numbers, and the report of a stop.
#include "tools/orldbg/cli/debugger_state.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "tools/orldbg/cli/value_format.h"

namespace orldbg::cli {

namespace {

// The kernel's error numbers for a channel that broke: garbled frames, and a channel closed
// while the process lived on (the kernel kills the debuggee in both cases).
constexpr double kChannelGarbled = 269;
constexpr double kChannelClosed = 272;

// The size check comes first because the subtraction is unsigned: with a tail longer than the text
// it would wrap round to a huge position. A text equal to the tail counts as a match.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// An owning debugger does not use `given`: it makes its kernel and its session here. The callback
// and the message sink both capture `this`, so the destructor has to take them back, and the
// object must stay where it was built.
DebuggerState::DebuggerState(std::ostream& output, std::shared_ptr<orl::DebugAPI> given, bool owns)
    : out(output), session(std::move(given)), owning(owns) {
    if (owning) {
        kernel = std::make_shared<orl::ProcessKernel>();
        // The callback is in place before the kernel is installed, so there is no moment when a
        // debuggee could write with nobody to receive it.
        kernel->setOutputCallback([this](int, std::string_view bytes) { debuggeeOutput(bytes); });
        orl::setDebugKernel(kernel);
        session = orl::DEBUGAPI().New();
        // Breakpoint messages "to the front end" are printed as they are made.
        orl::platform().registerMessageSink(
            [this](const std::string& message, const std::string&) { line(message); });
    } else {
        // The cast gives null when the installed kernel is of another kind. `ended` and `lastStop`
        // test for that and ask the session instead.
        kernel = std::dynamic_pointer_cast<orl::ProcessKernel>(orl::installedDebugKernel());
    }
    // This comes after both branches because the list is tied to the session, which an owning
    // debugger has only just made.
    watches = orl::DBGEXPRESSIONLIST().New(session);
}

// The program is unloaded first, while the sink and the callback still work, so anything said
// during the unload is still written. Both are then replaced by empty functions, since the kernel
// or the platform may outlive this object.
DebuggerState::~DebuggerState() {
    if (!owning) return;
    unloadProgram();
    orl::platform().registerMessageSink({});
    kernel->setOutputCallback({});
    // The process goes on with the library's default kernel, as it was before this debugger.
    if (orl::installedDebugKernel() == kernel) orl::setDebugKernel(nullptr);
}

void DebuggerState::write(const std::string& text) {
    // The lock covers the flag as well as the stream. Without it, debuggee output could slip in
    // between the line break and our text.
    const std::lock_guard<std::mutex> lock(outMutex_);
    if (debuggeeLineOpen_) {
        // The program's last output did not end its line: ours starts on a line of its own.
        out << '\n';
        debuggeeLineOpen_ = false;
    }
    out << text;
    out.flush();
}

void DebuggerState::debuggeeOutput(std::string_view bytes) {
    // An empty piece must stop here: `back()` below needs at least one byte, and nothing was
    // written that could change whether the line is open.
    if (bytes.empty()) return;
    const std::lock_guard<std::mutex> lock(outMutex_);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    debuggeeLineOpen_ = bytes.back() != '\n';
}

bool DebuggerState::loaded() const { return session->handle.asNumber() != 0; }

// The flag set by `reportEnd` wins. After that, no loaded program means "not ended", whatever the
// kernel still remembers of an earlier one.
bool DebuggerState::ended() const {
    if (programEnded) return true;
    if (!loaded()) return false;
    if (kernel) return kernel->lastStopReason().kind == orl::StopReason::Kind::Ended;
    return session->isRunning() == orl::Value(0);
}

void DebuggerState::requireLoaded() const {
    if (!loaded()) throw CommandError("The program is not being run.");
}

void DebuggerState::requireStopped() const {
    requireLoaded();
    if (ended()) throw CommandError("The program is not being run (it has ended).");
}

// Without a process kernel the kind of stop is not known in detail: a program that has not ended
// is reported as a Step, and with nothing loaded the default reason is returned.
orl::StopReason DebuggerState::lastStop() const {
    if (kernel) return kernel->lastStopReason();
    orl::StopReason reason;
    if (loaded())
        reason.kind = ended() ? orl::StopReason::Kind::Ended : orl::StopReason::Kind::Step;
    return reason;
}

// Failure is always a thrown CommandError, so the result is true whenever there is one. The old
// program is unloaded before the build, so a failed build leaves nothing loaded. `program` and
// `arguments` change only after the load succeeded, so `reload` after a failure goes back to the
// last program that did load.
bool DebuggerState::load(const std::string& name, const std::vector<std::string>& args) {
    if (!owning) throw CommandError("This session's program is loaded by its front end.");
    unloadProgram();
    std::string error;
    std::optional<DebugBuild> made = DebugBuild::make(name, error);
    if (!made) throw CommandError(error);
    orl::Value argumentArray = orl::Value::array();
    for (const std::string& argument : args) argumentArray.append(argument);
    if (!session->load(made->executable(), argumentArray)) {
        const std::string why = session->getLastErrorStr();
        throw CommandError("Cannot load " + name + (why.empty() ? "" : ": " + why));
    }
    // Published once the load has succeeded, so another thread never reads the handle of a program
    // that failed to load.
    loadedHandle = session->handle.asNumber();
    build = std::move(made);
    program = name;
    arguments = args;
    started = false;
    programEnded = false;
    selectedFrame = 0;
    return true;
}

void DebuggerState::describeProgram() {
    const orl::Value files = session->getFiles();
    const orl::Value procedures = session->getProcedures();
    line("Loaded " + shortName(program) + ": " + std::to_string(files.len()) +
         (files.len() == 1 ? " source file, " : " source files, ") +
         std::to_string(procedures.len()) +
         (procedures.len() == 1 ? " procedure." : " procedures."));
    if (session->exeHasDebugInfo() != orl::Value(true))
        line("The program has no debug information: no breakpoints, no variables.");
}

// `load` receives references to the members it later assigns to, so `unloadProgram`, which runs
// before they are used, must leave `program` and `arguments` alone.
bool DebuggerState::reload() {
    if (program.empty()) throw CommandError("No program to run: name one with `file program`.");
    return load(program, arguments);
}

bool DebuggerState::noticeLostDebuggee() {
    // The second test keeps an end from being reported twice when the session is not ours and
    // stays loaded; the third leaves the report to the command that is waiting for the program.
    if (!loaded() || programEnded || running) return false;
    // The kernel's run state is 0 once the debuggee is gone, whatever ended it; a program
    // that stands at a stop or came back from a run says 1.
    if (session->isRunning() != orl::Value(0)) return false;
    reportEnd();
    return true;
}

// The error and the exit message are read before the unload. For an owning debugger the unload
// then clears `programEnded` again, so the state becomes "not loaded"; for a borrowed session the
// flag stays set and `ended` answers true from it.
void DebuggerState::reportEnd() {
    programEnded = true;
    const double error = session->getLastError().asNumber();
    if (error == kChannelGarbled || error == kChannelClosed)
        line("The debuggee's channel broke (" + session->getLastMessage() + ").");
    line(session->getExitMessage());
    // An owning debugger lets the ended program go at once: its breakpoints stay in the
    // table for the next `run`, which loads it again.
    if (owning) unloadProgram();
}

void DebuggerState::unloadProgram() {
    if (!owning || !loaded()) return;
    // Withdrawn before the unload, so a thread that reads it from here on finds 0 and not the
    // handle of a program being taken down.
    loadedHandle = 0;
    session->unload();
    started = false;
    programEnded = false;
}

std::string DebuggerState::shortName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The choice goes from the most to the least specific: where the live program stands, the file
// last listed, the build's first source, the session's first file.
std::string DebuggerState::defaultFile() const {
    if (loaded() && !ended()) {
        const orl::Value current = session->getCurrentFile();
        if (current.isString() && !current.asString().empty()) return current.asString();
    }
    if (!listedFile.empty()) return listedFile;
    if (build && !build->sources().empty()) return build->sources().front();
    if (loaded()) {
        const orl::Value files = session->getFiles();
        if (files.isArray() && files.len() > 0) return files.at(1).asString();
    }
    throw CommandError("No program loaded: name one with `file program`.");
}

std::string DebuggerState::resolveFile(const std::string& name) const {
    if (name.empty()) return defaultFile();
    std::vector<std::string> files;
    if (loaded()) {
        const orl::Value known = session->getFiles();
        if (known.isArray())
            for (std::size_t i = 1; i <= known.len(); ++i) files.push_back(known.at(i).asString());
    }
    if (files.empty() && build) files = build->sources();
    if (files.empty()) throw CommandError("No program loaded: name one with `file program`.");
    std::vector<std::string> matches;
    for (const std::string& file : files) {
        if (file == name) return file;
        // The added slash makes the match start at a whole path part: "main.tvx" does not match
        // /p/domain.tvx.
        if (endsWith(file, "/" + name)) matches.push_back(file);
    }
    if (matches.size() == 1) return matches.front();
    if (matches.empty()) throw CommandError("No source file named " + name + ".");
    throw CommandError("The file name " + name + " is ambiguous: give more of its path.");
}

// One file is held in memory and read again only after another name was asked for. A file that
// cannot be opened leaves the cache empty, so every number gives nullopt.
std::optional<std::string> DebuggerState::sourceLine(const std::string& file, long number) {
    if (file != cachedFile_) {
        cachedLines_.clear();
        cachedFile_ = file;
        std::ifstream in(file);
        std::string text;
        while (std::getline(in, text)) {
            if (!text.empty() && text.back() == '\r') text.pop_back();
            cachedLines_.push_back(text);
        }
    }
    // The test for numbers below 1 must come before the cast, which would turn a negative number
    // into a huge one.
    if (number < 1 || static_cast<std::size_t>(number) > cachedLines_.size()) return std::nullopt;
    return cachedLines_[static_cast<std::size_t>(number - 1)];
}

// The pointer goes into the vector, so it must not be kept across `numberFor` or
// `syncBreakpoints`, which may move or erase entries.
BreakpointNumber* DebuggerState::findBreakpoint(int number) {
    for (BreakpointNumber& breakpoint : breakpoints)
        if (breakpoint.number == number) return &breakpoint;
    return nullptr;
}

BreakpointNumber& DebuggerState::numberFor(const std::string& file, long line) {
    for (BreakpointNumber& breakpoint : breakpoints)
        if (breakpoint.file == file && breakpoint.line == line) return breakpoint;
    // The counter only goes up here, so dropping an entry does not free its number. The reference
    // returned below holds until the vector next changes.
    breakpoints.push_back({nextBreakpoint++, file, line, false});
    return breakpoints.back();
}

orl::Value DebuggerState::recordOf(const BreakpointNumber& breakpoint) const {
    return session->getBreakpointOfFile(breakpoint.file, breakpoint.line);
}

void DebuggerState::syncBreakpoints() {
    // A record of any length other than the full one counts as gone. With breakpoints 1, 2 and 3,
    // if the record of 2 is gone and the table has one new line, the list becomes 1, 3, 4.
    std::erase_if(breakpoints, [this](const BreakpointNumber& breakpoint) {
        return recordOf(breakpoint).len() != orl::BP_RECORD_LENGTH;
    });
    const orl::Value table = session->getAllBreakpoints();
    for (std::size_t f = 1; f <= table.len(); ++f) {
        const orl::Value entry = table.at(f);
        const std::string file = entry.at(orl::BP_ENTRY_FILE).asString();
        const orl::Value records = entry.at(orl::BP_ENTRY_RECORDS);
        for (std::size_t r = 1; r <= records.len(); ++r)
            numberFor(file, static_cast<long>(records.at(r).at(orl::BP_LINE).asInteger()));
    }
    std::sort(
        breakpoints.begin(), breakpoints.end(),
        [](const BreakpointNumber& a, const BreakpointNumber& b) { return a.number < b.number; });
}

std::string DebuggerState::currentProcedure() {
    const auto stack = orl::DBGCALLSTACKLIST().New(session);
    stack->refresh();
    // An empty stack gives an empty name, and `reportStop` then leaves out the "at" part.
    if (stack->count() == 0) return "";
    const orl::Value row = stack->getItemsAsArray(1);
    return row.at(2).asString();
}

void DebuggerState::reportStop(const orl::StopReason& reason, int breakpointNumber, long hits) {
    using Kind = orl::StopReason::Kind;
    // The end is handled before anything asks for a position, and `reportEnd` may unload the
    // program.
    if (reason.kind == Kind::Ended) {
        reportEnd();
        return;
    }
    selectedFrame = 0;
    listedUpTo = 0;  // the next `list` shows the lines around the stop
    listedFile.clear();
    const std::string file = session->getCurrentFile().asString();
    const long lineNumber = static_cast<long>(session->getCurrentLine().asInteger());
    const std::string procedure = currentProcedure();
    std::string where = procedure.empty() ? std::string() : procedure + " at ";
    where += shortName(file) + ":" + std::to_string(lineNumber);
    std::string why;
    switch (reason.kind) {
        case Kind::Breakpoint:
            if (breakpointNumber > 0) {
                // The entry may already be gone, so the pointer is tested; the number is still
                // printed. A full line reads like "Temporary breakpoint 2, hit 1: MAIN at
                // a.tvx:12".
                const BreakpointNumber* breakpoint = findBreakpoint(breakpointNumber);
                why = std::string(breakpoint && breakpoint->temporary ? "Temporary breakpoint "
                                                                      : "Breakpoint ") +
                      std::to_string(breakpointNumber) + ", hit " + std::to_string(hits);
            } else {
                why = "Breakpoint";
            }
            break;
        case Kind::Step:
            why = "Step";
            break;
        case Kind::StopRequest:
            why = "Stopped by request";
            break;
        case Kind::RuntimeError:
            why = "Runtime error (" + reason.description + ")";
            break;
        case Kind::Entry:
            why = "Before the first line";
            break;
        default:
            why = "Stopped";
            break;
    }
    // With several threads, the one that stopped is named.
    const auto threads = session->getThreads();
    if (threads.size() > 1)
        where += " (thread " + orl::numberToText(session->getCurrentThreadId().asNumber()) + ")";
    line(why + ": " + where);
    if (const std::optional<std::string> text = sourceLine(file, lineNumber))
        line(sourceListingLine(lineNumber, *text, true));
    showDisplays();
}

// `displays` and `watches` run in parallel: entry i of the first belongs to variable i + 1 of the
// second. Code that adds or removes a display must change both in the same place, or values appear
// under the wrong expression.
void DebuggerState::showDisplays() {
    if (displays.empty() || !loaded() || ended()) return;
    orl::Value changes = orl::Value::array();
    watches->refresh(changes);
    for (std::size_t i = 0; i < displays.size(); ++i) {
        const orl::VariablePtr variable = watches->getVariable(i + 1);
        if (!variable) continue;
        // The style is set before `formatValue` reads the variable below.
        applyDisplayStyle(*variable, displays[i].modifier);
        const std::string changed = orl::CHGCONV(variable->getChanged());
        line(std::to_string(displays[i].number) + ": " + displays[i].expression + " = " +
             formatValue(*variable) + (changed.empty() ? "" : "  (changed)"));
    }
}

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has no guaranteed content, so it is cleared before the next word
            // is collected.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// Text made up of blanks alone gives "". Otherwise the second search must succeed too: for "  ab "
// first is 2, last is 3, and two characters are kept.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::optional<long> parseNumber(const std::string& word) {
    // Twelve characters at most, sign included, keep the value within a 64-bit long, so
    // `std::stol` does not throw for size. "-7" is accepted; "-", "+7" and "7a" are not.
    if (word.empty() || word.size() > 12) return std::nullopt;
    std::size_t start = word[0] == '-' ? 1 : 0;
    if (start == word.size()) return std::nullopt;
    for (std::size_t i = start; i < word.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(word[i]))) return std::nullopt;
    return std::stol(word);
}

// Negative numbers and zero pass, so a caller that needs a range checks it itself. `what`
// completes the message, as in: Not a number for line: "x".
long requireNumber(const std::string& word, const char* what) {
    const std::optional<long> number = parseNumber(word);
    if (!number)
        throw CommandError(std::string("Not a number for ") + what + ": \"" + word + "\".");
    return *number;
}

// The cast to unsigned char is needed because `std::toupper` is undefined for negative values,
// which a plain char may hold for non-ASCII bytes. The same holds for `lowerCase`.
std::string upperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace orldbg::cli
