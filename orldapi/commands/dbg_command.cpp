// DbgCommand: splitting typed lines, dispatching the command word to the method of that name
// with error recovery, and the commands that create and refresh the session's lists.
#include "orldapi/commands/dbg_command.h"

#include <exception>
#include <map>
#include <mutex>
#include <string>

#include "orldapi/core/error.h"
#include "orldapi/core/value_text.h"
#include "orldapi/items/environment_views.h"
#include "orldapi/items/variable_list.h"
#include "orldapi/platform/platform.h"
#include "orldapi/session/debug_api.h"
#include "orldapi/variables/storage_types.h"

namespace orl {

ORL_CLASS_FUNCTION(DBGCOMMAND, DbgCommand, "DbgCommand")

std::shared_ptr<DbgCommand> DbgCommand::oneShot;

namespace {

constexpr const char* kErrorText = "Error:";

// "help" and "_execute" run further lines from their parameters, each one word shorter. A line
// of many thousands of such words would nest that deep on the stack; past this depth the line
// is refused with an error instead.
constexpr int kMaxNesting = 64;
thread_local int nesting = 0;

class NestingGuard {
public:
    NestingGuard() {
        if (nesting >= kMaxNesting) throw Error("command line nested too deeply");
        ++nesting;
    }
    ~NestingGuard() { --nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

// Runs a command's work; a failure becomes "Error:" and its description, so nothing escapes.
template <class Work>
Value recover(Work&& work) {
    try {
        return work();
    } catch (const Error& error) {
        return kErrorText + error.description;
    } catch (const std::exception& error) {
        return kErrorText + std::string(error.what());
    } catch (...) {
        return kErrorText + std::string("unexpected failure");
    }
}

// Empty as a typed text: no characters other than blanks. Anything but a text is empty.
bool isBlank(const Value& text) { return trim(text.asString()).empty(); }

// Brings a list up to date; the command line shows no change records.
void refreshList(DBGList& list) {
    Value changes = Value::array();
    list.refresh(changes);
}

std::string helpText(int id) { return platform().stringResource(id); }

// A storage-type name typed by the user as its code; NIL when none was typed.
Value storageCode(const Value& typedName) {
    return typedName.isNil() ? Value{} : STCONV(typedName);
}

}  // namespace

std::shared_ptr<DbgCommand> DbgCommand::getDefault(std::shared_ptr<DebugAPI> session) {
    static std::mutex creation;
    const std::lock_guard<std::mutex> lock(creation);
    try {
        if (!oneShot) oneShot = DBGCOMMAND().New(std::move(session));
    } catch (...) {
        // Nothing to hand out when the object could not be made.
    }
    return oneShot;
}

long DbgCommand::splitParams(const Value& line,
                             const std::vector<std::reference_wrapper<Value>>& variables) {
    std::string rest = line.asString();
    std::size_t count = 0;
    while (count < variables.size() && !trim(rest).empty()) {
        std::string word;
        const auto blank = rest.find(' ');
        if (blank != std::string::npos) {
            word = rest.substr(0, blank);
            rest.erase(0, blank + 1);
        } else {
            word = trim(rest);
            rest.clear();
        }
        // Runs of blanks give empty words; they are skipped.
        if (!word.empty()) variables[count++].get() = word;
    }
    // Further words go to the last variable as typed. Without variables nothing received a
    // word, so there is nowhere to put them.
    if (count > 0 && !trim(rest).empty()) {
        Value& last = variables[count - 1].get();
        last = last.asString() + " " + rest;
    }
    return static_cast<long>(count);
}

void DbgCommand::init(std::shared_ptr<DebugAPI> session) { oDebugApi = std::move(session); }

Value DbgCommand::_execute(const Value& line, bool help) {
    return recover([&]() -> Value {
        const NestingGuard guard;
        Value word;
        Value params;
        const long words = splitParams(line, word, params);
        if (words == 0) throw Error("no command word");
        const auto method = findMethod(word.asString());
        if (!method) throw Error("no method " + word.asString());
        if (words > 1) return method(*this, false, params);
        return method(*this, help, "");
    });
}

Value DbgCommand::help(bool help, const Value& params) {
    return recover([&]() -> Value {
        if (help) return helpText(RES_HELP_HELP);
        if (isBlank(params)) return helpText(RES_COMMAND_LIST);
        return _execute(params, true);
    });
}

Value DbgCommand::vl(bool help, const Value& params) {
    return recover([&]() -> Value {
        if (help || isBlank(params)) return helpText(RES_HELP_VL);
        Value name;
        Value storageType;
        splitParams(params, name, storageType);
        const Value code = storageCode(storageType);
        // A former list stays with whoever still holds it.
        oWatch = newVariableList();
        oWatch->add(name, code);
        return oWatch;
    });
}

Value DbgCommand::ll(bool help, const Value& params) {
    return recover([&]() -> Value {
        if (help) return helpText(RES_HELP_VL);
        if (oLocals) {
            refreshList(*oLocals);
            return oLocals;
        }
        Value name;
        Value storageType;
        splitParams(params, name, storageType);
        if (name.isNil()) name = "*";
        const Value code = storageType.isNil() ? Value(ST_LOCAL) : STCONV(storageType);
        oLocals = newLocalList();
        oLocals->add(name, code);
        return oLocals;
    });
}

Value DbgCommand::rvl(bool help, const Value&) {
    return recover([&]() -> Value {
        if (help) return helpText(RES_HELP_RVL);
        if (oWatch) refreshList(*oWatch);
        return oWatch;
    });
}

Value DbgCommand::sl(bool help, const Value& params) {
    return recover([&]() -> Value {
        if (help) return helpText(RES_HELP_VL);
        if (!oSets) oSets = newSetList();
        Value first;
        Value last;
        if (splitParams(params, first, last) > 0) {
            oSets->add(first, last);
        } else {
            refreshList(*oSets);
        }
        return oSets;
    });
}

Value DbgCommand::sll(bool help, const Value& params) {
    return recover([&]() -> Value {
        if (help) return helpText(RES_HELP_VL);
        Value first;
        Value last;
        splitParams(params, first, last);
        oSets = newSetList();
        oSets->add(first, last);
        return oSets;
    });
}

DbgCommand::CommandMethod DbgCommand::findMethod(const std::string& name) const {
    // Every method of the class answers to its name. A typed line can hand over only a help
    // flag and a text, never a session: init and getDefault reached this way keep this
    // object's session instead of binding to a text. splitParams gets the help flag as its
    // line, which holds no words.
    static const std::map<std::string, CommandMethod> methods = {
        {"getdefault",
         [](DbgCommand& self, bool, const Value&) -> Value {
             return DbgCommand::getDefault(self.oDebugApi);
         }},
        {"splitparams",
         [](DbgCommand&, bool help, const Value& params) -> Value {
             Value variable = params;
             return DbgCommand::splitParams(help, variable);
         }},
        {"init",
         [](DbgCommand& self, bool, const Value&) -> Value {
             self.init(self.oDebugApi);
             return self.weak_from_this().lock();
         }},
        {"_execute", [](DbgCommand& self, bool help,
                        const Value& params) { return self._execute(params, help); }},
        {"help",
         [](DbgCommand& self, bool help, const Value& params) { return self.help(help, params); }},
        {"vl",
         [](DbgCommand& self, bool help, const Value& params) { return self.vl(help, params); }},
        {"ll",
         [](DbgCommand& self, bool help, const Value& params) { return self.ll(help, params); }},
        {"rvl",
         [](DbgCommand& self, bool help, const Value& params) { return self.rvl(help, params); }},
        {"sl",
         [](DbgCommand& self, bool help, const Value& params) { return self.sl(help, params); }},
        {"sll",
         [](DbgCommand& self, bool help, const Value& params) { return self.sll(help, params); }},
        {"initclass",
         [](DbgCommand&, bool, const Value&) -> Value {
             DbgCommand::INITCLASS();
             return {};
         }},
    };
    const auto found = methods.find(lower(name));
    return found == methods.end() ? CommandMethod{} : found->second;
}

std::shared_ptr<DBGVariableList> DbgCommand::newVariableList() const {
    return DBGVARIABLELIST().New(oDebugApi);
}

std::shared_ptr<DbgAdaptedVarList> DbgCommand::newLocalList() const {
    return DBGADAPTEDVARLIST().New(oDebugApi);
}

std::shared_ptr<DbgSetList> DbgCommand::newSetList() const { return DBGSETLIST().New(oDebugApi); }

// The class needs no set-up beyond its class object.
void DbgCommand::INITCLASS() {}

std::string DbgCommand::className() const { return "DbgCommand"; }

}  // namespace orl
