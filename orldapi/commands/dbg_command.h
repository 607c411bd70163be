// DbgCommand: the debugger's command line. One typed line names a command (its first word)
// and its parameters; the method of that name runs and answers a help text or a list object.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "orldapi/core/class_object.h"
#include "orldapi/core/object.h"
#include "orldapi/core/value.h"

namespace orl {

class DebugAPI;
class DBGVariableList;
class DbgAdaptedVarList;
class DbgSetList;

// Ids of the command help texts among the library's string resources.
inline constexpr int RES_HELP_HELP = 1;       // help line of "help"
inline constexpr int RES_HELP_VL = 2;         // help line of "vl" (also answered by ll, sl, sll)
inline constexpr int RES_HELP_RVL = 3;        // help line of "rvl"
inline constexpr int RES_COMMAND_LIST = 400;  // the list of commands

class ORLDAPI_API DbgCommand : public Object, public std::enable_shared_from_this<DbgCommand> {
public:
    // A method reachable by its name from a command line: called with the help flag and the
    // parameter text, answers the command's result.
    using CommandMethod = std::function<Value(DbgCommand& self, bool help, const Value& params)>;

    DbgCommand() = default;

    // The shared command object: made with the session on the first call (once, even when
    // several threads ask at the same time); later calls hand out the same object and ignore
    // their argument.
    static std::shared_ptr<DbgCommand> getDefault(std::shared_ptr<DebugAPI> session);

    // Splits a line into blank-separated words, one per variable, and answers how many were
    // stored. Runs of blanks give no words; when the variables run out, the rest of the line is
    // appended to the last one after a blank, as typed. Variables beyond the count are left
    // alone. A line that is not a text, or holds only blanks, stores nothing.
    static long splitParams(const Value& line,
                            const std::vector<std::reference_wrapper<Value>>& variables);
    template <class... Variables>
    requires(std::is_same_v<Variables, Value>&&...) static long splitParams(
        const Value& line, Variables&... variables) {
        return splitParams(line,
                           std::vector<std::reference_wrapper<Value>>{std::ref(variables)...});
    }

    // Binds the command object to its session.
    virtual void init(std::shared_ptr<DebugAPI> session = nullptr);

    // Runs one typed line: its first word names the method, the rest is the parameter text.
    // Answers the command's result, or "Error:" followed by the description of what went wrong
    // (an unknown word, an empty line, a command that failed).
    virtual Value _execute(const Value& line, bool help = false);

    // The commands. Each answers its help line when help is true and does nothing else.
    // "help": the list of commands, or the help line of the command named by the parameters.
    virtual Value help(bool help, const Value& params);
    // "vl <name> [storage type]": a new variable list for the name.
    virtual Value vl(bool help, const Value& params);
    // "ll [name] [storage type]": the local-variable list, made on the first call and refreshed
    // on every later one.
    virtual Value ll(bool help, const Value& params);
    // "rvl": refreshes the list of the last vl; NIL when there is none.
    virtual Value rvl(bool help, const Value& params);
    // "sl [first] [last]": adds a range of settings to the settings list, or refreshes it.
    virtual Value sl(bool help, const Value& params);
    // "sll [first] [last]": a new settings list holding the range.
    virtual Value sll(bool help, const Value& params);

    static void INITCLASS();

    std::string className() const override;

    // The instance handed out by getDefault; null until the first getDefault.
    static std::shared_ptr<DbgCommand> oneShot;

    // A free slot for the front end; the commands never use it.
    Value varlist;

protected:
    // The method of that name (case-insensitive, as the language's message names are); an
    // empty function when the class has none. A subclass adds its own commands here and asks
    // the base for the rest.
    virtual CommandMethod findMethod(const std::string& name) const;

    // The lists the commands create, all owned by the session.
    virtual std::shared_ptr<DBGVariableList> newVariableList() const;
    virtual std::shared_ptr<DbgAdaptedVarList> newLocalList() const;
    virtual std::shared_ptr<DbgSetList> newSetList() const;

    std::shared_ptr<DebugAPI> oDebugApi;
    std::shared_ptr<DbgAdaptedVarList> oLocals;
    std::shared_ptr<DBGVariableList> oWatch;
    std::shared_ptr<DbgSetList> oSets;
};

ORLDAPI_API const ClassOf<DbgCommand>& DBGCOMMAND();

}  // namespace orl
