// Reading the stopped program: call stack, scopes, variables (arrays paged, objects by
// member with each super class as a group of its own), evaluation and changing a variable.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "tools/orldbg/cli/debugger.h"
#include "tools/orldbg/cli/expression_text.h"
#include "tools/orldbg/dap/server.h"

namespace orldbg::dap {
namespace {

// Turns the type letter of a variable into the word the client shows in its type field. A letter
// missing from the table is passed through as it is, so an unlisted type still shows something.
std::string typeName(const std::string& letter) {
    static const std::map<std::string, std::string> kNames = {
        {"N", "Numeric"},  {"C", "Character"}, {"M", "Memo"},  {"D", "Date"},
        {"T", "DateTime"}, {"L", "Logical"},   {"A", "Array"}, {"O", "Object"},
        {"B", "Block"},    {"U", "NIL"},       {"H", "Hash"},  {"P", "Pointer"},
        {"S", "Symbol"},   {"WA", "Work area"}};
    const auto found = kNames.find(letter);
    return found == kNames.end() ? letter : found->second;
}

// Shows the variable in hexadecimal when its type offers that style.
void useHex(const orl::VariablePtr& variable) {
    // The style list counts from 1, and the same position is handed to setVarStyleIndex. If the
    // hexadecimal style is the third entry, index 3 is set. A variable whose list lacks that style
    // keeps the one it has.
    const orl::Value styles = variable->getDisplayStyles();
    for (std::size_t i = 1; i <= styles.len(); ++i)
        if (styles.at(i) == orl::Value("DEBUG_STYLE_HEXADECIMAL")) {
            variable->setVarStyleIndex(static_cast<long>(i));
            return;
        }
}

// The call-stack list keeps its numbers as texts.
long numberOf(const orl::Value& value) {
    // Text goes through strtol, so "12" gives 12 and text that does not start with a number gives
    // 0, the same answer as for a value of another type.
    if (value.isNumber()) return static_cast<long>(value.asInteger());
    if (value.isString()) return std::strtol(value.asString().c_str(), nullptr, 10);
    return 0;
}

// How many elements of an array one read of the debuggee takes, and how many a client that
// does not page (a variables request without a count) gets: the first page. A million
// elements in one answer would pass the channel's frame limit, and no editor shows more than a
// few hundred at once; the client learns the length from indexedVariables and asks for the
// ranges it shows with start and count (a count it gives is answered in full, read a page at a
// time).
constexpr long kArrayPage = 1000;

// "[12]" → 12; 0 for any other name.
long indexOfName(const std::string& name) {
    if (name.size() < 3 || name.front() != '[' || name.back() != ']') return 0;
    long index = 0;
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])) || index > 1'000'000'000) return 0;
        index = index * 10 + (name[i] - '0');
    }
    return index;
}

// The format argument may be absent, so its presence and its being an object are checked before
// "hex" is looked up; reading a missing key of a const Json is undefined.
bool wantsHex(const Json& arguments) {
    return arguments.contains("format") && arguments["format"].is_object() &&
           arguments["format"].value("hex", false);
}

// A value text that is not a string becomes an empty one, so callers can put the result straight
// into a response.
std::string valueText(const orl::VariablePtr& variable) {
    const orl::Value text = variable->getValueStr();
    return text.isString() ? text.asString() : std::string();
}

}  // namespace

std::string Server::clientPath(const std::string& spelled) {
    // A file the program spells relatively was built from the program's folder, as far as
    // anything here can know: the launch folder.
    std::error_code ec;
    // The path is normalised by its spelling alone, without looking at the disk or following
    // links: with /work as the current folder, "src/../main.prg" becomes "/work/main.prg". When no
    // absolute path can be formed, the program's own spelling is returned.
    const std::filesystem::path absolute = std::filesystem::absolute(spelled, ec);
    return ec ? spelled : absolute.lexically_normal().string();
}

bool Server::needsStoppedProgram(const Json& request) {
    if (phase_ != Phase::Launched || !session_) {
        fail(request, "no program is being debugged");
        return false;
    }
    if (running_) {
        fail(request, "the program is running: pause it first");
        return false;
    }
    if (noticeLostDebuggee()) {
        fail(request, "the program has ended");
        return false;
    }
    return true;
}

// Reads the call stack of the focused thread on first use and keeps it until frames_ is reset. The
// returned reference dies with that reset, so it must not be held across focusThread or
// runCommand.
const std::vector<Server::Frame>& Server::frames() {
    if (!frames_) {
        // The list is created before it is filled, so an empty stack is remembered too and is not
        // read again on each call.
        frames_.emplace();
        const auto stack = orl::DBGCALLSTACKLIST().New(session_);
        stack->refresh();
        for (const auto& item : stack->getItems()) {
            const auto frame = std::dynamic_pointer_cast<orl::DBGCallstackItem>(item);
            if (!frame) continue;
            frames_->push_back({static_cast<int>(numberOf(frame->getFrame())),
                                frame->getProc().asString(), frame->getFile().asString(),
                                numberOf(frame->getLine())});
        }
    }
    return *frames_;
}

// Makes the thread with this id the one the session reads from. The cached state changes just
// after the switch has worked, so a refused switch or an unknown id leaves it describing the
// former thread.
bool Server::focusThread(long thread) {
    if (thread == focusedThread_) return true;
    for (const auto& candidate : session_->getThreads())
        if (static_cast<long>(candidate->getXid()) == thread) {
            if (!candidate->hasFocus() && !candidate->setFocus().isTrue()) return false;
            focusedThread_ = thread;
            // The cached stack belongs to the thread that was focused before; keeping it would
            // match levels against the wrong procedures.
            frames_.reset();
            selectedLevel_ = 0;
            return true;
        }
    return false;
}

// Splits a frame id made by stackTrace back into thread and level, then moves the session there.
// The session's variable reads take no frame argument, so this must run before them.
bool Server::selectFrame(long frameId) {
    const long thread = frameId / kFrameIdsPerThread;
    // The id holds the level plus one, so thread 1, level 0 is kFrameIdsPerThread + 1. An id of 0,
    // the default when a request names no frame, gives level -1 and is refused on the next line.
    const int level = static_cast<int>(frameId % kFrameIdsPerThread) - 1;
    if (level < 0 || !focusThread(thread)) return false;
    if (level == selectedLevel_) return true;
    for (const Frame& frame : frames())
        if (frame.level == level) {
            // The level is recorded only once the session has accepted the procedure, so a failed
            // attempt is tried again on the next request.
            if (!session_->setProcedure(frame.procedure, level, 0).isTrue()) return false;
            selectedLevel_ = level;
            return true;
        }
    return false;
}

void Server::stackTrace(const Json& request, const Json& arguments) {
    if (!needsStoppedProgram(request)) return;
    const long thread = arguments.value("threadId", 1L);
    if (!focusThread(thread)) return fail(request, "no thread " + std::to_string(thread));
    const std::vector<Frame>& all = frames();
    // A negative start would index before the first frame, so it counts as 0.
    const long start = std::max(0L, arguments.value("startFrame", 0L));
    const long levels = arguments.value("levels", 0L);
    Json list = Json::array();
    // A levels value of 0 or less means all remaining frames. With 10 frames, startFrame 3 and
    // levels 4, entries 3 to 6 are sent, while totalFrames still reports 10 so that the client can
    // ask for the rest.
    for (long i = start; i < static_cast<long>(all.size()) && (levels <= 0 || i < start + levels);
         ++i) {
        const Frame& frame = all[static_cast<std::size_t>(i)];
        // This is the encoding selectFrame undoes. Both sides must change together, and the level
        // plus one has to stay below kFrameIdsPerThread or the id would run into the next thread's
        // range.
        Json entry = {{"id", thread * kFrameIdsPerThread + frame.level + 1},
                      {"name", frame.procedure},
                      {"line", frame.line},
                      {"column", 1}};
        // A frame without a file name gets no source entry, so the client has nothing to open for
        // it.
        if (!frame.file.empty())
            entry["source"] = {{"name", std::filesystem::path(frame.file).filename().string()},
                               {"path", clientPath(frame.file)}};
        list.push_back(entry);
    }
    respond(request, {{"stackFrames", list}, {"totalFrames", all.size()}});
}

// Lists the groups of variables for one frame without reading any variable. Each group gets a
// reference, and its contents are fetched when the client sends that reference to variables().
void Server::scopes(const Json& request, const Json& arguments) {
    if (!needsStoppedProgram(request)) return;
    const long frameId = arguments.value("frameId", 0L);
    if (!selectFrame(frameId)) return fail(request, "no such frame");
    struct Named {
        ScopeKind kind;
        const char* name;
        const char* hint;
        bool expensive;
    };
    // The last column becomes "expensive", which tells the client not to fetch the group until the
    // user opens it.
    static constexpr Named kScopes[] = {{ScopeKind::Locals, "Locals", "locals", false},
                                        {ScopeKind::Statics, "Statics", "", false},
                                        {ScopeKind::Privates, "Privates", "", false},
                                        {ScopeKind::Publics, "Publics", "globals", false},
                                        {ScopeKind::Fields, "Fields", "", true},
                                        {ScopeKind::WorkAreas, "Work areas", "", true},
                                        {ScopeKind::Settings, "Settings", "", true}};
    Json list = Json::array();
    for (const Named& scope : kScopes) {
        Reference reference;
        reference.kind = Reference::Kind::Scope;
        reference.scope = scope.kind;
        // The frame id travels with the reference because the client may open a scope after
        // another frame was selected; childrenOf selects this frame again first.
        reference.frame = frameId;
        Json entry = {{"name", scope.name},
                      {"variablesReference", references_.add(reference)},
                      {"expensive", scope.expensive}};
        if (*scope.hint) entry["presentationHint"] = scope.hint;
        list.push_back(entry);
    }
    respond(request, {{"scopes", list}});
}

// Reads from whatever frame the session has selected, so childrenOf calls selectFrame before it.
std::vector<orl::VariablePtr> Server::scopeVariables(ScopeKind kind) {
    switch (kind) {
        case ScopeKind::Locals:
            return session_->getLocalVariables();
        case ScopeKind::Statics:
            return session_->getStaticVariables();
        case ScopeKind::Privates:
            return session_->getPrivateVariables();
        case ScopeKind::Publics:
            return session_->getPublicVariables();
        case ScopeKind::Fields:
            return session_->getFieldVariables();
        // Work areas come from a list object made for each read, which has to be refreshed before
        // its variables are taken. The changes array is needed for that call and is not used
        // afterwards.
        case ScopeKind::WorkAreas: {
            const auto areas = orl::DBGWORKAREALIST().New(session_);
            orl::Value changes = orl::Value::array();
            areas->refresh(changes);
            return areas->getVariables();
        }
        case ScopeKind::Settings: {
            const auto settings = orl::DBGSETLIST().New(session_);
            settings->add();
            return settings->getVariables();
        }
    }
    return {};
}

std::vector<Server::Child> Server::childrenOf(const Reference& reference, long start, long count) {
    std::vector<Child> children;
    if (reference.kind == Reference::Kind::Scope) {
        if (!selectFrame(reference.frame)) return children;
        for (const auto& variable : scopeVariables(reference.scope)) {
            std::string name = variable->getName().asString();
            if (reference.scope == ScopeKind::WorkAreas) {
                const auto area = std::dynamic_pointer_cast<orl::DBGWorkArea>(variable);
                if (area) name = area->getAlias().asString();
            }
            const bool plain =
                reference.scope != ScopeKind::WorkAreas && reference.scope != ScopeKind::Settings;
            children.push_back({variable, name, plain ? name : std::string(), nullptr});
        }
        if (start > 0 || count > 0) {
            const auto from =
                std::min<std::size_t>(static_cast<std::size_t>(start), children.size());
            const auto to = count > 0
                                ? std::min(children.size(), from + static_cast<std::size_t>(count))
                                : children.size();
            children = std::vector<Child>(children.begin() + static_cast<long>(from),
                                          children.begin() + static_cast<long>(to));
        }
        return children;
    }
    const orl::VariablePtr& parent = reference.variable;
    if (parent->getDataType() == orl::Value("A")) {
        const auto array = std::dynamic_pointer_cast<orl::DBGArrayVariable>(parent);
        const long length = array ? array->getLength(true) : -1;
        if (length <= 0) return children;
        const long first = std::clamp(start, 0L, length) + 1;
        const long left = length - first + 1;
        const long take = count > 0 ? std::min(count, left) : std::min(kArrayPage, left);
        // A session that ends at once stops reading: a million elements take seconds.
        for (long from = first; from < first + take && !ending_; from += kArrayPage) {
            const auto page = parent->explode(from, std::min(kArrayPage, first + take - from));
            if (!page) break;
            long position = from;
            for (const auto& element : page->getVariables()) {
                const std::string index = "[" + std::to_string(position++) + "]";
                children.push_back(
                    {element, index,
                     reference.evaluateName.empty() ? "" : reference.evaluateName + index,
                     nullptr});
            }
        }
        return children;
    }
    // An object: its own members, then one group per direct super class, which holds that
    // class's members and, again, groups for its super classes.
    const auto object = std::dynamic_pointer_cast<orl::DBGObjVariable>(parent);
    if (!object) return children;
    const std::optional<orl::VariableVector> members = object->getElements();
    if (!members) return children;
    std::size_t own = members->size();
    std::vector<std::pair<std::string, orl::VariablePtr>> supers;
    // The member text names the super classes by handle, each with its own members; an
    // object reached through a path (an array's element) shows all its members in one list.
    if (parent->getPath().isNil() && parent->getHandle().asNumber() > 0) {
        const std::string text = kernel_->_DBGGETMEMBER(parent->getHandle(), 1).asString();
        std::size_t lineStart = 0;
        bool inSupers = false;
        std::size_t ownLines = 0;
        while (lineStart <= text.size()) {
            std::size_t lineEnd = text.find('\n', lineStart);
            if (lineEnd == std::string::npos) lineEnd = text.size();
            const std::string line = text.substr(lineStart, lineEnd - lineStart);
            lineStart = lineEnd + 1;
            const std::size_t semicolon = line.find(';');
            if (line.find("Super Classes") != std::string::npos) {
                inSupers = true;
            } else if (semicolon != std::string::npos && semicolon > 0) {
                const std::string handleText = line.substr(0, semicolon);
                std::string rest = line.substr(semicolon + 1);
                while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back())))
                    rest.pop_back();
                if (!inSupers) {
                    if (rest.find(':') != std::string::npos) ++ownLines;
                    continue;
                }
                orl::Value data = orl::Value::newArray(orl::SD_LENGTH);
                data.set(orl::SD_NAME, rest);
                data.set(orl::SD_VALUE_TEXT, rest);
                data.set(orl::SD_TYPE, "O");
                data.set(orl::SD_STORAGE_TYPE, orl::ST_MEMBER);
                data.set(orl::SD_CHANGED, 0);
                data.set(orl::SD_VALID, true);
                data.set(orl::SD_HANDLE, orl::_DBGSTRHANDLETONUM(handleText));
                data.set(orl::SD_HANDLE_TEXT, handleText);
                supers.emplace_back(rest, orl::DBGVariable::createVar("O", session_, data));
            }
        }
        if (ownLines <= own)
            own = ownLines;
        else
            supers.clear();
    }
    for (std::size_t i = 0; i < own; ++i) {
        const auto& member = (*members)[i];
        const std::string name = member->getName().asString();
        children.push_back(
            {member, name,
             reference.evaluateName.empty() ? "" : reference.evaluateName + ":" + name, nullptr});
    }
    // Inherited members are members of this same object: they keep its evaluate name.
    for (const auto& [name, view] : supers)
        children.push_back({nullptr, name, reference.evaluateName, view});
    return children;
}

// Builds the protocol entry for one child. Anything that can be opened is also added to
// references_, so a caller must not keep a pointer into that table across this call.
Json Server::describe(const Child& child, bool hex) {
    // A child without a variable is a super class group; its view sits in group instead.
    if (!child.variable) {
        Reference reference;
        reference.kind = Reference::Kind::SuperClass;
        reference.variable = child.group;
        reference.evaluateName = child.evaluateName;
        reference.hex = hex;
        return {{"name", child.name},
                {"value", "inherited from " + child.name},
                {"type", "Super class"},
                {"presentationHint", {{"kind", "baseClass"}}},
                {"variablesReference", references_.add(reference)}};
    }
    // The style has to be set before the value text is read further down, or the text would come
    // out in the former style.
    if (hex) useHex(child.variable);
    // The library gives the elements and members it reads no application handle (only
    // the variables of the top-level reads have one), so that a nested array or object
    // could not be opened: they get the session's.
    if (child.variable->getAppHandle().isNil()) child.variable->setAppHandle(session_->handle);
    const std::string letter = child.variable->getDataType().asString();
    Json entry = {{"name", child.name},
                  {"value", valueText(child.variable)},
                  {"type", typeName(letter)},
                  {"variablesReference", 0}};
    if (!child.evaluateName.empty()) entry["evaluateName"] = child.evaluateName;
    // For a work area the name is already the alias, so the value tells its number instead, for
    // example "area 3, current".
    if (const auto area = std::dynamic_pointer_cast<orl::DBGWorkArea>(child.variable))
        entry["value"] = "area " + area->getSelect().asString() +
                         (area->getCurrent().isTrue() ? ", current" : "");
    if (letter == "A" || letter == "O") {
        Reference reference;
        reference.kind = Reference::Kind::Variable;
        reference.variable = child.variable;
        reference.evaluateName = child.evaluateName;
        // The hex choice is stored with the reference, so the contents of an opened array or
        // object follow it.
        reference.hex = hex;
        entry["variablesReference"] = references_.add(reference);
        if (letter == "A") {
            const auto array = std::dynamic_pointer_cast<orl::DBGArrayVariable>(child.variable);
            const long length = array ? array->getLength() : 0;
            // The element count lets the client ask for the array in pages. A negative length is
            // reported as 0.
            entry["indexedVariables"] = std::max(0L, length);
            entry["value"] = "Array(" + std::to_string(std::max(0L, length)) + ")";
        }
    }
    return entry;
}

void Server::variables(const Json& request, const Json& arguments) {
    if (!needsStoppedProgram(request)) return;
    const Reference* found = references_.find(arguments.value("variablesReference", 0LL));
    if (!found) return fail(request, "no such variables reference (they last one stop)");
    const Reference reference = *found;  // the table grows while the children are described
    const std::string filter = arguments.value("filter", "");
    const bool isArray = reference.kind != Reference::Kind::Scope &&
                         reference.variable->getDataType() == orl::Value("A");
    Json list = Json::array();
    if (filter == "named" && isArray) return respond(request, {{"variables", list}});
    if (filter == "indexed" && !isArray) return respond(request, {{"variables", list}});
    const bool hex = wantsHex(arguments) || reference.hex;
    for (const Child& child :
         childrenOf(reference, arguments.value("start", 0L), arguments.value("count", 0L))) {
        // Describing and sending a large answer takes seconds too; nobody waits for it when
        // the session ends at once.
        if (ending_) return;
        list.push_back(describe(child, hex));
    }
    if (ending_) return;
    respond(request, {{"variables", list}});
}

void Server::evaluate(const Json& request, const Json& arguments) {
    const std::string expression = arguments.value("expression", "");
    const std::string context = arguments.value("context", "");
    const bool command = context == "repl" && expression.rfind("-exec", 0) == 0;
    if (!needsStoppedProgram(request)) return;
    if (command) return runCommand(request, expression.substr(5));
    if (expression.empty()) return fail(request, "nothing to evaluate");
    if (arguments.contains("frameId") && !selectFrame(arguments["frameId"].get<long>()))
        return fail(request, "no such frame");
    orl::Value error;
    orl::VariablePtr result = evaluateHeld(expression, error);
    if (!result)
        return fail(request, error.isString() && !error.asString().empty()
                                 ? error.asString()
                                 : "cannot evaluate " + expression);
    result->setName(expression);
    const Json entry = describe({result, expression, expression, nullptr}, wantsHex(arguments));
    Json body = {{"result", entry["value"]},
                 {"type", entry["type"]},
                 {"variablesReference", entry["variablesReference"]}};
    if (entry.contains("indexedVariables")) body["indexedVariables"] = entry["indexedVariables"];
    respond(request, body);
}

void Server::runCommand(const Json& request, const std::string& line) {
    // The command may move the program (next, continue) or change what is selected (frame):
    // whatever was read for this stop is read again.
    const orl::Value fileBefore = session_->getCurrentFile();
    const orl::Value lineBefore = session_->getCurrentLine();
    const std::string text = cli::runCommandLine(session_, line);
    // References handed out earlier may point at variables of a position the program has left, so
    // they are forgotten; the client gets new ones from its next scopes request.
    references_.clear();
    frames_.reset();
    selectedLevel_ = -1;
    focusedThread_ = -1;
    // The response goes out before any event the command causes, so the client sees its request
    // finished before it hears of a new stop or the end.
    respond(request, {{"result", text}, {"variablesReference", 0}});
    if (session_->isRunning() == orl::Value(0)) {
        announceEnd();
        return;
    }
    // Movement is recognised by comparing file and line with those noted before the command. A
    // command that only prints leaves both alone and gets just its response; a changed position is
    // announced as a stop so that the client reads the stack again.
    if (session_->getCurrentFile() != fileBefore || session_->getCurrentLine() != lineBefore) {
        readThreads();
        event("stopped", {{"reason", "step"}, {"threadId", 1}, {"allThreadsStopped", true}});
    }
}

orl::VariablePtr Server::evaluateHeld(const std::string& expression, orl::Value& error) {
    // An evaluation's array or object comes without a handle of its own, so its elements
    // could not be read: the value is stored into a container of the debuggee, whose handle
    // then reaches it until the program runs again. The expression is evaluated once, as the
    // value stored (evaluating it again would repeat its side effects, a pop from a queue, say,
    // and show the second result). A container that ends up holding anything else is used for
    // the next evaluation.
    if (scratch_.empty()) {
        const orl::Value container = kernel_->_DBGCONNEWNIL();
        if (!container.isString() || container.asString().empty())
            return session_->executeMacro(expression, error);
        scratch_ = container.asString();
    }
    const std::string container = scratch_;
    // A comment the expression ends with would swallow the closing parenthesis.
    const std::string stored =
        container + " := (" + orldbg::cli::withoutTrailingComment(expression) + ")";
    orl::VariablePtr result = session_->executeMacro(stored, error);
    if (!result) {
        // The words of an error name the expression as the client wrote it.
        if (error.isString()) {
            std::string text = error.asString();
            for (std::size_t at = text.find(stored); at != std::string::npos;
                 at = text.find(stored, at + expression.size()))
                text.replace(at, stored.size(), expression);
            error = text;
        }
        return result;
    }
    const std::string letter = result->getDataType().asString();
    if ((letter != "A" && letter != "O") || result->getHandle().asNumber() > 0) return result;
    containers_.push_back(container);
    scratch_.clear();
    orl::Value data = orl::deepCopy(result->getSysData());
    data.set(orl::SD_HANDLE, orl::_DBGSTRHANDLETONUM(orl::Value(container)));
    data.set(orl::SD_HANDLE_TEXT, container);
    return orl::DBGVariable::createVar(letter, session_, data);
}

void Server::releaseContainers() {
    if (!scratch_.empty()) containers_.push_back(scratch_);
    scratch_.clear();
    for (const std::string& container : containers_) kernel_->_DBGCONRELEASE(container);
    containers_.clear();
}

void Server::setVariable(const Json& request, const Json& arguments) {
    if (!needsStoppedProgram(request)) return;
    const Reference* found = references_.find(arguments.value("variablesReference", 0LL));
    if (!found) return fail(request, "no such variables reference");
    const Reference reference = *found;
    const std::string name = arguments.value("name", "");
    const std::string text = arguments.value("value", "");
    // An array's element is read alone (the array may be far longer than one page).
    const long index = reference.kind != Reference::Kind::Scope &&
                               reference.variable->getDataType() == orl::Value("A")
                           ? indexOfName(name)
                           : 0;
    const long start = index > 0 ? index - 1 : 0;
    const long count = index > 0 ? 1 : 0;
    for (const Child& child : childrenOf(reference, start, count)) {
        if (!child.variable || child.name != name) continue;
        orl::Value error;
        if (!child.variable->modify(text, {}, error))
            return fail(request, error.isString() && !error.asString().empty()
                                     ? error.asString()
                                     : "cannot set " + name);
        // Read back as the program now holds it.
        for (const Child& now : childrenOf(reference, start, count))
            if (now.variable && now.name == name) {
                const Json entry = describe(now, wantsHex(arguments) || reference.hex);
                Json body = {{"value", entry["value"]},
                             {"type", entry["type"]},
                             {"variablesReference", entry["variablesReference"]}};
                return respond(request, body);
            }
        return respond(request, {{"value", text}});
    }
    fail(request, "no variable " + name + " here");
}

}  // namespace orldbg::dap
