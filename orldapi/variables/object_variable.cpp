// DBGObjVariable: members read from the kernel's member text (own and inherited), method calls
// and casts evaluated in the debuggee, and the explosion into a list of the members.
#include "orldapi/variables/object_variable.h"

#include <algorithm>

#include "orldapi/core/value_text.h"
#include "orldapi/items/variable_list.h"
#include "orldapi/session/kernel.h"
#include "orldapi/variables/records.h"
#include "orldapi/variables/storage_types.h"
#include "orldapi/variables/typed_variables.h"

namespace orl {
namespace {

constexpr const char* SUPER_CLASS_HEADER = "Super Classes";
// The deepest level of super classes read. Member texts that name super classes without end
// (garbled or cyclic class descriptions) stop here instead of exhausting the stack.
constexpr long MAX_SUPER_CLASS_LEVEL = 64;
// The most super classes read for one object. Member texts that name many super classes at
// every level would otherwise be read again along every order of them.
constexpr long MAX_SUPER_CLASS_READS = 256;

// Gives a kernel container back when it goes out of scope, so every container the library
// asks for is released exactly once.
class ContainerGuard {
public:
    explicit ContainerGuard(Value handleText) : handleText_(std::move(handleText)) {}
    ~ContainerGuard() {
        if (held()) debugKernel()->_DBGCONRELEASE(handleText_);
    }
    ContainerGuard(const ContainerGuard&) = delete;
    ContainerGuard& operator=(const ContainerGuard&) = delete;

    // A container exists only when the kernel answered a handle text.
    bool held() const { return handleText_.isString() && !handleText_.asString().empty(); }
    const Value& handleText() const { return handleText_; }

private:
    Value handleText_;
};

// A name that stands as one identifier in source text: letters, digits and underscores, not
// starting with a digit. Only such a name is spliced into a call, so that no name can add
// calls, arguments or operators of its own to the text the debuggee runs.
bool isIdentifier(const Value& name) {
    if (!name.isString() || name.asString().empty()) return false;
    const std::string& text = name.asString();
    const auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    if (!letter(text.front())) return false;
    return std::all_of(text.begin(), text.end(),
                       [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

}  // namespace

ORL_CLASS_FUNCTION(DBGOBJVARIABLE, DBGObjVariable, "DBGObjVariable")

void DBGObjVariable::init(std::shared_ptr<DebugAPI> owner, const Value& data) {
    DBGVariable::init(std::move(owner), data);
}

Value DBGObjVariable::getValueStr() const {
    if (!getValid()) return {};
    switch (oRepr->style) {
        case DEBUG_STYLE_DECOMPOSED:
            return {};
        case DEBUG_STYLE_USER:
            return valueToText(callMethodPrivate("debugPrint"));
        default:
            return "Object of Class " + valueToText(getClassName());
    }
}

void DBGObjVariable::setValueStr(const Value& text) { DBGVariable::setValueStr(text); }

Value DBGObjVariable::getProperty(const Value&) const { return {}; }

Value DBGObjVariable::getClassName() const { return aSysData.at(SD_VALUE_TEXT); }

VariablePtr DBGObjVariable::callMethod(const Value& method, const Value& arguments) const {
    // A method is named by an identifier; anything else is no call.
    if (!canCall() || !isIdentifier(method)) return nullptr;
    const std::string text =
        receiverText() + ":" + method.asString() + "(" + ARRAYPARAM2STR(arguments) + ")";
    Value result;
    if (!_DBGEXECUTEMACROSTR(text, result)) return nullptr;
    return createPartVar(result.at(SD_TYPE), result);
}

Value DBGObjVariable::callMethodPrivate(const Value& method, const Value& arguments) const {
    const VariablePtr variable = callMethod(method, arguments);
    if (!variable) return {};
    const Value result =
        textToValue(variable->getValueStr().asString(), variable->getDataType().asString());
    variable->destroy();
    return result;
}

std::shared_ptr<DBGObjVariable> DBGObjVariable::castToBaseClass(const Value& className) const {
    if (!canCall() || !isIdentifier(className)) return nullptr;
    Value result;
    if (!_DBGEXECUTEMACROSTR(receiverText() + ":" + className.asString(), result)) return nullptr;
    if (result.at(SD_TYPE) != Value("O")) return nullptr;
    return std::dynamic_pointer_cast<DBGObjVariable>(
        createPartVar("O", result));
}

std::optional<VariableVector> DBGObjVariable::getElements() {
    std::optional<VariableVector> members;
    if (aSysData.at(SD_PATH).isNil()) {
        _dbgReadMembers(getHandle(), members, 0);
        return members;
    }
    // A value reached through a path has no handle of its own: the object is copied into a
    // temporary container and read from there.
    const ContainerGuard container(debugKernel()->_DBGCONNEWNIL());
    if (!container.held()) return members;
    debugKernel()->_DBGEXECUTEMACRO(container.handleText().asString() + " := " + receiverText());
    _dbgReadMembers(container.handleText(), members, 0);
    return members;
}

std::shared_ptr<DbgExploadedVar> DBGObjVariable::explode(const Value&, const Value&) {
    const auto list = DBGEXPLOADEDVAR().New(getOwner());
    list->add(selfPtr(), getOriginal());
    return list;
}

std::string DBGObjVariable::className() const { return "DBGObjVariable"; }

std::shared_ptr<Object> DBGObjVariable::deepCopy() const { return deepCopyOf(*this); }

long DBGObjVariable::_dbgReadMembers(const Value& objectHandle,
                                     std::optional<VariableVector>& members, long level) {
    // Reading the object's own members starts the count of super classes read.
    if (superClassesInReading_.empty()) superClassReadsLeft_ = MAX_SUPER_CLASS_READS;
    const Value answer = debugKernel()->_DBGGETMEMBER(objectHandle, Value(level + 1));
    if (!answer.isString() || answer.asString().empty()) return 0;
    const std::string& text = answer.asString();

    members.emplace();
    enum class Mode { Members, Header, SuperClasses };
    Mode mode = Mode::Members;
    std::size_t lineStart = 0;
    for (bool lastLine = false; !lastLine;) {
        const std::size_t lineFeed = text.find('\n', lineStart);
        lastLine = lineFeed == std::string::npos;
        const std::string line =
            lastLine ? text.substr(lineStart) : trim(text.substr(lineStart, lineFeed - lineStart));
        if (line.find(SUPER_CLASS_HEADER) != std::string::npos) mode = Mode::Header;

        if (mode == Mode::Members) {
            Value semicolon;
            const std::string handleText = _DBGGETIVARHANDLE(line, semicolon);
            if (handleText.empty()) break;
            if (VariablePtr member = memberFromLine(handleText, line.substr(semicolon.asInteger())))
                members->push_back(std::move(member));
        } else if (mode == Mode::Header) {
            mode = Mode::SuperClasses;
            ++level;
        } else {
            // The handle part of the super-class line itself; a line without ";" names none.
            Value semicolon;
            const std::string handleText = _DBGGETIVARHANDLE(line, semicolon);
            std::optional<VariableVector> inherited;
            if (!handleText.empty() && mayReadSuperClass(handleText, level)) {
                --superClassReadsLeft_;
                superClassesInReading_.push_back(handleText);
                const long read = _dbgReadMembers(handleText, inherited, level);
                superClassesInReading_.pop_back();
                if (read > 0) members->insert(members->end(), inherited->begin(), inherited->end());
            }
        }
        lineStart = lastLine ? text.size() : lineFeed + 1;
    }
    return static_cast<long>(members->size());
}

VariablePtr DBGObjVariable::memberFromLine(const std::string& handleText, const std::string& rest) {
    // rest is "<name> <letter>:<separator><value text>"; without ":" the line is skipped.
    const std::size_t colon = rest.find(':');
    if (colon == std::string::npos) return nullptr;
    const std::string letter = colon >= 1 ? rest.substr(colon - 1, 1) : std::string();
    const std::string valueText = colon + 2 < rest.size() ? rest.substr(colon + 2) : std::string();
    const std::string name = colon >= 1 ? trim(rest.substr(0, colon - 1)) : std::string();

    Value data = Value::newArray(SD_LENGTH);
    data.set(SD_NAME, name);
    data.set(SD_VALUE_TEXT, valueText);
    data.set(SD_TYPE, letter);
    data.set(SD_STORAGE_TYPE, ST_MEMBER);
    data.set(SD_PARENT, aSysData);
    data.set(SD_CONTEXT, aSysData.at(SD_CONTEXT));

    VariablePtr member = createPartVar(letter, data);
    if (!member) return nullptr;
    // Sets the handle and its handle text (and, for an array, asks for its length).
    member->setHandle(_DBGSTRHANDLETONUM(handleText));
    member->setOriginal(getOriginal());
    return member;
}

bool DBGObjVariable::canCall() const {
    return getDataType() == Value("O") && !getAppHandle().isNil();
}

bool DBGObjVariable::mayReadSuperClass(const std::string& handleText, long level) const {
    if (level > MAX_SUPER_CLASS_LEVEL || superClassReadsLeft_ <= 0) return false;
    return std::find(superClassesInReading_.begin(), superClassesInReading_.end(), handleText) ==
           superClassesInReading_.end();
}

std::string DBGObjVariable::receiverText() const {
    return aSysData.at(SD_HANDLE_TEXT).asString() + pathToText(aSysData.at(SD_PATH));
}

std::string _DBGGETIVARHANDLE(const Value& line, Value& position) {
    const std::size_t semicolon = line.isString() ? line.asString().find(';') : std::string::npos;
    if (semicolon == std::string::npos) {
        position = 0;
        return {};
    }
    position = Value(semicolon + 1);
    return line.asString().substr(0, semicolon);
}

}  // namespace orl
