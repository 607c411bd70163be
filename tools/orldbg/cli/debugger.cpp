// The Debugger: command lines through the command table, with every failure turned into one
// line of explanation; completion; and the one-line runner for another front end's session.
#include "tools/orldbg/cli/debugger.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "tools/orldbg/cli/commands.h"

namespace orldbg::cli {

// The table is built on the first call and is constant afterwards, so the row pointers that
// findCommand hands out stay valid. The add functions must not call commandTable themselves,
// because its initialization would then re-enter itself.
const std::vector<CommandInfo>& commandTable() {
    static const std::vector<CommandInfo> table = [] {
        std::vector<CommandInfo> rows;
        addBreakpointCommands(rows);
        addRunCommands(rows);
        addDataCommands(rows);
        addContextCommands(rows);
        addSourceCommands(rows);
        addSessionCommands(rows);
        return rows;
    }();
    return table;
}

// The typed word is put in lower case but the table is not, so names and short forms have to be
// written in lower case there.
const CommandInfo* findCommand(const std::string& typed, std::string& error) {
    const std::string word = lowerCase(typed);
    const auto& table = commandTable();
    // The whole table is searched for an exact match before prefixes are considered; otherwise a
    // short word such as p would be ambiguous.
    for (const CommandInfo& command : table) {
        if (command.name == word) return &command;
        for (const std::string& alias : command.aliases)
            if (alias == word) return &command;
    }
    // A prefix of one command name alone, as gdb takes `cont` or `disp`.
    std::vector<const CommandInfo*> matches;
    for (const CommandInfo& command : table)
        if (command.name.compare(0, word.size(), word) == 0) matches.push_back(&command);
    // Prefixes are tried on names and not on short forms. An empty word is a prefix of each name
    // and so ends as ambiguous.
    if (matches.size() == 1) return matches.front();
    if (matches.empty()) {
        error = "Undefined command: \"" + typed + "\". Try \"help\".";
    } else {
        error = "Ambiguous command \"" + typed + "\":";
        for (const CommandInfo* match : matches) error += " " + match->name;
        error += ".";
    }
    return nullptr;
}

bool runLine(DebuggerState& state, const std::string& text) {
    const std::string line = trimmed(text);
    // Blank lines and # comments do nothing, and true keeps the debugger going.
    if (line.empty() || line[0] == '#') return true;
    std::size_t wordEnd = 0;
    while (wordEnd < line.size() && line[wordEnd] != ' ' && line[wordEnd] != '\t' &&
           line[wordEnd] != '/')
        ++wordEnd;
    CommandLine command;
    std::string word = line.substr(0, wordEnd);
    std::size_t rest = wordEnd;
    // In p/x nCount the word ends at 1 and the blank is at 3, so the modifier is the one character
    // x and the arguments start from 3. For p/x alone no blank follows, and the arguments are
    // empty.
    if (rest < line.size() && line[rest] == '/') {
        const std::size_t modifierEnd = line.find_first_of(" \t", rest);
        command.modifier =
            line.substr(rest + 1, modifierEnd == std::string::npos ? std::string::npos
                                                                   : modifierEnd - rest - 1);
        rest = modifierEnd == std::string::npos ? line.size() : modifierEnd;
    }
    command.args = trimmed(line.substr(rest));
    std::string error;
    const CommandInfo* info = findCommand(word, error);
    if (!info) throw CommandError(error);
    // The test uses the name of the row found, so p/x and disp/x pass as print and display do.
    if (!command.modifier.empty() && info->name != "print" && info->name != "display")
        throw CommandError("The command \"" + info->name + "\" takes no /" + command.modifier +
                           ".");
    return info->handler(state, command);
}

Debugger::Debugger(std::ostream& out)
    : state_(std::make_unique<DebuggerState>(out, nullptr, true)) {}

Debugger::Debugger(std::ostream& out, std::shared_ptr<orl::DebugAPI> session)
    : state_(std::make_unique<DebuggerState>(out, std::move(session), false)) {}

// Destroying the unique_ptr needs the complete DebuggerState, which is known in this file.
Debugger::~Debugger() = default;

// Runs one line and lets no exception of the command out. goOn starts as true and changes only
// when runLine returns, so a failed command does not end the debugger; false comes from a handler
// such as quit.
bool Debugger::execute(const std::string& line) {
    bool goOn = true;
    try {
        // A debuggee that ended from outside since the last command (kill -9, a crash) is
        // reported before the command runs, which then finds no program.
        if (state_->owning) state_->noticeLostDebuggee();
        goOn = runLine(*state_, line);
    } catch (const CommandError& error) {
        // CommandError texts are written for the user and shown as they are, while other
        // exceptions get an Error: prefix. This handler has to come before the general one to make
        // that difference.
        state_->line(error.what());
    } catch (const std::exception& error) {
        state_->line(std::string("Error: ") + error.what());
    } catch (...) {
        state_->line("Error: the command failed.");
    }
    // One that the command found gone (its channel broke under a call) is reported after it.
    try {
        // A failure while noticing the loss is dropped, so the outcome of the command itself is
        // still returned.
        if (state_->owning) state_->noticeLostDebuggee();
    } catch (...) {
    }
    return goOn;
}

// A failure in loading or in describing the program is printed and answered with false instead of
// being thrown.
bool Debugger::loadProgram(const std::string& program, const std::vector<std::string>& arguments) {
    try {
        state_->load(program, arguments);
        state_->describeProgram();
        return true;
    } catch (const std::exception& error) {
        state_->line(error.what());
        return false;
    }
}

void Debugger::shutdown() { state_->unloadProgram(); }

// Without a kernel, or when the program is not owned here, the call does nothing.
void Debugger::setProgramInput(int fd) {
    if (state_->kernel && state_->owning) state_->kernel->setStandardInput(fd);
}

void Debugger::requestStop() {
    // Also while an evaluation runs (print of an endless function): the agent ends it with
    // an error text and the program stays where it stopped.
    if (state_->running) state_->session->stop();
}

void Debugger::killFromAnyThread() {
    // The handle is read once, so the test for 0 and the kill call use the same value. The call
    // goes straight to the kernel and does not pass through the command table.
    const double handle = state_->loadedHandle;
    if (state_->owning && state_->kernel && handle != 0)
        state_->kernel->_DBGKILLDEBUGGEE(orl::Value(handle));
}

bool Debugger::isRunning() const { return state_->running; }

std::shared_ptr<orl::DebugAPI> Debugger::session() const { return state_->session; }

// The names are copied and sorted once, since the table itself is ordered by command group.
const std::vector<std::string>& Debugger::commandNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const CommandInfo& command : commandTable()) all.push_back(command.name);
        std::sort(all.begin(), all.end());
        return all;
    }();
    return names;
}

namespace {

// Adds the candidate in its own spelling when it starts with the prefix. With ignoreCase just the
// compared part is put in upper case, so ncu finds nCustomer. An empty prefix matches everything.
void addMatching(std::vector<std::string>& into, const std::string& candidate,
                 const std::string& prefix, bool ignoreCase = false) {
    const std::string a = ignoreCase ? upperCase(candidate.substr(0, prefix.size())) : candidate;
    const std::string b = ignoreCase ? upperCase(prefix) : prefix;
    if (a.compare(0, b.size(), b) == 0) into.push_back(candidate);
}

std::vector<std::string> fileNames(const std::string& prefix) {
    std::vector<std::string> names;
    // For src/ma the folder read is src/ and that same text goes before each entry, so
    // src/main.prg is compared with the full prefix. Without a slash the current folder is read
    // and nothing is put in front.
    const std::size_t slash = prefix.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : prefix.substr(0, slash + 1);
    const std::string head = slash == std::string::npos ? "" : prefix.substr(0, slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const bool isDir = entry->d_type == DT_DIR;
        // The slash after a folder lets the next completion carry on inside it.
        addMatching(names, head + name + (isDir ? "/" : ""), prefix);
    }
    ::closedir(dir);
    return names;
}

}  // namespace

std::vector<std::string> Debugger::complete(const std::string& line, std::size_t wordStart) const {
    std::vector<std::string> result;
    try {
        // substr throws when it starts past the end, so the start is limited to the line's length.
        const std::string prefix = line.substr(std::min(wordStart, line.size()));
        const std::vector<std::string> before = splitWords(line.substr(0, wordStart));
        if (before.empty()) {
            for (const std::string& name : commandNames()) addMatching(result, name, prefix);
            return result;
        }
        std::string error;
        const CommandInfo* command = findCommand(before.front(), error);
        if (!command) return result;
        Completion kind = command->completion;
        if (kind == Completion::Info && before.size() == 1) {
            for (const char* sub :
                 {"breakpoints", "locals", "statics", "privates", "publics", "fields", "threads",
                  "stack", "display", "files", "modules", "frame"})
                addMatching(result, sub, prefix);
            return result;
        }
        // Words after the sub-command of info complete as variables.
        if (kind == Completion::Info) kind = Completion::Variable;
        if (kind == Completion::Command) {
            for (const std::string& name : commandNames()) addMatching(result, name, prefix);
            return result;
        }
        DebuggerState& state = *state_;
        if (kind == Completion::File) return fileNames(prefix);
        if (kind == Completion::Location || kind == Completion::Procedure) {
            if (state.loaded()) {
                const orl::Value files = state.session->getFiles();
                // File names end in a colon, ready for the line number. They are matched with
                // case, the procedure names below without.
                for (std::size_t i = 1; i <= files.len(); ++i)
                    addMatching(result, DebuggerState::shortName(files.at(i).asString()) + ":",
                                prefix);
                const orl::Value procedures = state.session->getProcedures();
                for (std::size_t i = 1; i <= procedures.len(); ++i)
                    addMatching(result, procedures.at(i).asString(), prefix, true);
            }
            return result;
        }
        if (kind == Completion::Variable && state.loaded() && !state.ended() && !state.running) {
            // The word being typed may be the tail of an expression: complete its last name.
            std::size_t nameStart = prefix.size();
            // For nTotal+nC the scan stops at the +, so the head is nTotal+ and the variable
            // nCount becomes the candidate nTotal+nCount, which replaces the whole word.
            while (nameStart > 0 &&
                   (std::isalnum(static_cast<unsigned char>(prefix[nameStart - 1])) ||
                    prefix[nameStart - 1] == '_'))
                --nameStart;
            const std::string head = prefix.substr(0, nameStart);
            const std::string name = prefix.substr(nameStart);
            for (const auto& list :
                 {state.session->getLocalVariables(), state.session->getStaticVariables(),
                  state.session->getPrivateVariables(), state.session->getPublicVariables()})
                for (const orl::VariablePtr& variable : list)
                    if (variable)
                        addMatching(result, head + variable->getName().asString(), prefix, true);
            // A name may occur in several windows; sorting brings equal entries together, as
            // std::unique removes neighbours only.
            std::sort(result.begin(), result.end());
            result.erase(std::unique(result.begin(), result.end()), result.end());
        }
    } catch (...) {
        // A partly filled list is dropped, so an error during completion looks the same as no
        // match.
        result.clear();
    }
    return result;
}

namespace {

// The debugger writes into the stream by reference. The stream lives on the heap, so its address
// stays the same when the vector moves its entries.
struct KeptDebugger {
    std::shared_ptr<orl::DebugAPI> session;
    std::shared_ptr<std::ostringstream> out;
    std::unique_ptr<Debugger> debugger;
};

std::mutex& keptMutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers must hold keptMutex for as long as they use the list or an entry in it.
std::vector<KeptDebugger>& keptDebuggers() {
    static std::vector<KeptDebugger> kept;
    return kept;
}

}  // namespace

// Each session keeps one Debugger between calls, so state such as its displays lasts from line to
// line. The lock is held while the command runs, so calls for other sessions wait as well.
std::string runCommandLine(const std::shared_ptr<orl::DebugAPI>& session, const std::string& line) {
    if (!session) return "No session.\n";
    const std::lock_guard<std::mutex> lock(keptMutex());
    auto& kept = keptDebuggers();
    auto found = std::find_if(kept.begin(), kept.end(),
                              [&](const KeptDebugger& k) { return k.session == session; });
    if (found == kept.end()) {
        auto out = std::make_shared<std::ostringstream>();
        kept.push_back({session, out, std::make_unique<Debugger>(*out, session)});
        found = std::prev(kept.end());
    }
    // The stream is emptied first, so the answer holds the output of this line alone. Failures are
    // part of that text, and the result of execute is not used.
    found->out->str("");
    found->debugger->execute(line);
    return found->out->str();
}

// The kept entry shares ownership of the session, so the session is not freed before this is
// called. An unknown session changes nothing.
void forgetCommandLineSession(const std::shared_ptr<orl::DebugAPI>& session) {
    const std::lock_guard<std::mutex> lock(keptMutex());
    std::erase_if(keptDebuggers(), [&](const KeptDebugger& k) { return k.session == session; });
}

}  // namespace orldbg::cli
