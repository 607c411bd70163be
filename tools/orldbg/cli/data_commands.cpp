// Values: print (in a display style), set var, the variable windows (locals, statics,
// privates, publics, fields), expand (one level of an array or object), display/undisplay.
#include <cctype>
#include <cstdio>
#include <memory>

#include "tools/orldbg/cli/commands.h"
#include "tools/orldbg/cli/expression_text.h"
#include "tools/orldbg/cli/value_format.h"

namespace orldbg::cli {

namespace {

// The display style a `p/x`-like modifier names.
std::string styleName(const std::string& modifier) {
    // A modifier outside these four throws. The print and display commands call this for that
    // check alone and drop the returned name, so a mistyped style is reported before an expression
    // runs or a watch is added.
    if (modifier == "x") return "DEBUG_STYLE_HEXADECIMAL";
    if (modifier == "b") return "DEBUG_STYLE_BIT";
    if (modifier == "d") return "DEBUG_STYLE_DECOMPOSED";
    if (modifier == "l") return "DEBUG_STYLE_LOCALIZED";
    throw CommandError("Unknown display style /" + modifier +
                       ": /x hexadecimal, /b bits, /d decomposed, /l localized.");
}

// An empty modifier asks for no style and leaves the variable as it is. When one was given and
// applyDisplayStyle answers false, the command fails and names the value's type.
void applyStyle(orl::DBGVariable& variable, const std::string& modifier) {
    if (modifier.empty() || applyDisplayStyle(variable, modifier)) return;
    throw CommandError("The style /" + modifier + " does not apply to a value of type " +
                       variable.getDataType().asString() + ".");
}

// Answers a result that is not null, since an evaluation that gives nothing is thrown as a
// CommandError. variableNamed falls back on it last; setCommand uses it both to assign and to read
// the target back.
orl::VariablePtr evaluate(DebuggerState& state, const std::string& expression) {
    state.requireStopped();
    if (expression.empty()) throw CommandError("An expression is missing.");
    orl::Value error;
    orl::VariablePtr result;
    {
        // The inner block ends this scope right after the call: Debugger::requestStop passes a
        // stop on only while state.running is set, so the flag has to cover the evaluation.
        const RunningScope scope(state.running);  // CTRL-C ends an evaluation that hangs
        result = state.session->executeMacro(expression, error);
    }
    if (!result) {
        // The error filled in by the call comes first; when it is no string or is empty, the
        // session's last error is used instead.
        const std::string why = error.isString() && !error.asString().empty()
                                    ? error.asString()
                                    : state.session->getLastErrorStr();
        throw CommandError("Cannot evaluate " + expression + ": " + why);
    }
    return result;
}

// The variable of that name in one of the variable windows; null when none has it.
orl::VariablePtr windowVariable(DebuggerState& state, const std::string& name) {
    // The order of the lists decides when a name occurs twice: a local is found before a static,
    // private or public of the same name. Names are compared in upper case, so ncount finds
    // nCount. Fields are not searched.
    for (const auto& list :
         {state.session->getLocalVariables(), state.session->getStaticVariables(),
          state.session->getPrivateVariables(), state.session->getPublicVariables()})
        for (const orl::VariablePtr& variable : list)
            if (variable && upperCase(variable->getName().asString()) == upperCase(name))
                return variable;
    return nullptr;
}

// The cast matters because isalnum is undefined for negative values, which a plain char may hold
// for characters outside ASCII.
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A path of a window variable: name, then [n] and :member steps, as in aLines[2][1] or
// oCustomer:aOrders[1]. Variables reached this way keep their handles, so they open further
// (an evaluated expression gives a value only). Null when the text is no such path.
orl::VariablePtr pathVariable(DebuggerState& state, const std::string& text) {
    // `at` is the position of the next unread character, and each step replaces `variable` by the
    // one it leads to. For aLines[2][1] the name ends at 6, the first index takes `at` to 9 and
    // the second to 12, the end of the text.
    std::size_t at = 0;
    while (at < text.size() && isNameChar(text[at])) ++at;
    // Text that starts with a digit or an operator, such as 1+2, is no path; the null sends
    // variableNamed on to evaluate it.
    if (at == 0 || std::isdigit(static_cast<unsigned char>(text[0]))) return nullptr;
    orl::VariablePtr variable = windowVariable(state, text.substr(0, at));
    while (variable && at < text.size()) {
        const std::string letter = variable->getDataType().asString();
        if (text[at] == '[') {
            const std::size_t close = text.find(']', at);
            if (close == std::string::npos || letter != "A") return nullptr;
            // Just a literal number is followed here. For a[n+1] the index text does not parse, so
            // the path is given up and the whole text is evaluated as an expression instead.
            const std::optional<long> index =
                parseNumber(trimmed(text.substr(at + 1, close - at - 1)));
            auto* array = dynamic_cast<orl::DBGArrayVariable*>(variable.get());
            // Indexes count from 1. The range is checked against the array's length before any
            // element is requested, so a[0] or an index past the end also ends as no path.
            if (!index || !array || *index < 1 || *index > array->getLength()) return nullptr;
            const auto elements = arrayElements(*variable, *index, 1);
            if (!elements || elements->size() != 1) return nullptr;
            variable = elements->front();
            at = close + 1;
        } else if (text[at] == ':' && at + 1 < text.size() && text[at + 1] != ':') {
            std::size_t end = at + 1;
            while (end < text.size() && isNameChar(text[end])) ++end;
            // A name followed by ( is a method call, which has to be evaluated rather than looked
            // up among the members. An empty name or a value that is no object ends the path too.
            if (end == at + 1 || letter != "O" || (end < text.size() && text[end] == '('))
                return nullptr;
            const std::string member = upperCase(text.substr(at + 1, end - at - 1));
            const auto members = readElements(*variable);
            orl::VariablePtr found;
            if (members)
                for (const orl::VariablePtr& candidate : *members)
                    if (candidate && upperCase(candidate->getName().asString()) == member)
                        found = candidate;
            // Without a matching member this is null, which ends the loop and makes the whole path
            // null.
            variable = found;
            at = end;
        } else {
            return nullptr;
        }
    }
    return variable;
}

// Whether an evaluation's error says that the text did not compile (nothing of it ran).
bool isCompileError(const std::string& why) {
    // rfind with position 0 can match at the very start alone, so it is a prefix test: a runtime
    // error that merely mentions a syntax error further on does not count.
    return why.rfind("syntax error", 0) == 0 || why.rfind("unexpected", 0) == 0;
}

// A value to show: a variable of the windows, or the result of an expression evaluated once.
// An array or object the evaluation made has no handle of its own, so its length and
// elements could not be read without evaluating it again: it is kept in a container of the
// program, and the variable reads it from there until this is destroyed.
class ShownValue {
public:
    // Holds a variable that needs no container; with kernel_ left null the destructor has nothing
    // to release.
    explicit ShownValue(orl::VariablePtr shown) : variable(std::move(shown)) {}
    ShownValue(orl::VariablePtr shown, std::shared_ptr<orl::DebugKernel> kernel,
               std::string container)
        : variable(std::move(shown)),
          kernel_(std::move(kernel)),
          container_(std::move(container)) {}
    // Releasing the container takes away what the variable reads from, so length, elements and
    // formatted text must be fetched while this object lives.
    ~ShownValue() {
        if (kernel_ && !container_.empty()) kernel_->_DBGCONRELEASE(container_);
    }
    // Copying is ruled out because two copies would release the same container twice.
    ShownValue(const ShownValue&) = delete;
    ShownValue& operator=(const ShownValue&) = delete;

    orl::VariablePtr variable;

private:
    // Shared ownership keeps the kernel alive until the destructor has made its release call.
    std::shared_ptr<orl::DebugKernel> kernel_;
    std::string container_;
};

// Arrays and objects are opened through their handle, so a handle of 0 or less marks one that
// needs a container. Values of other types are complete in themselves and answer false.
bool madeWithoutHandle(const orl::DBGVariable& variable) {
    const std::string letter = variable.getDataType().asString();
    return (letter == "A" || letter == "O") && variable.getHandle().asNumber() <= 0;
}

// Evaluates the expression once, into a container of the program; nullopt when the program
// gives no container or the text does not compile that way (nothing ran: the plain
// expression is evaluated instead, and says why it does not compile).
std::unique_ptr<ShownValue> evaluateHeld(DebuggerState& state, const std::string& expression) {
    const std::shared_ptr<orl::DebugKernel> kernel = orl::installedDebugKernel();
    if (!kernel) return nullptr;
    // The kernel answers the container as a text that can be written into an expression. From here
    // on, each return or throw below first releases it or hands it to a ShownValue.
    const orl::Value made = kernel->_DBGCONNEWNIL();
    if (!made.isString() || made.asString().empty()) return nullptr;
    const std::string container = made.asString();
    orl::Value error;
    orl::VariablePtr result;
    {
        const RunningScope scope(state.running);  // CTRL-C ends an evaluation that hangs
        // The parentheses keep the whole expression on the right of the assignment. A trailing
        // comment is cut off first, as it would otherwise swallow the closing parenthesis.
        result = state.session->executeMacro(
            container + " := (" + withoutTrailingComment(expression) + ")", error);
    }
    if (!result) {
        kernel->_DBGCONRELEASE(container);
        const std::string why = error.isString() ? error.asString() : std::string();
        // Only a compile error may lead to a second attempt, because nothing ran. After a runtime
        // error the expression may already have had effects, so it is thrown and not evaluated
        // again.
        if (isCompileError(why)) return nullptr;
        throw CommandError("Cannot evaluate " + expression + ": " +
                           (why.empty() ? state.session->getLastErrorStr() : why));
    }
    // A number or text, or an array with its own handle, does not need the container, which is
    // given back at once.
    if (!madeWithoutHandle(*result)) {
        kernel->_DBGCONRELEASE(container);
        return std::make_unique<ShownValue>(result);
    }
    // The handle entries are changed in a deep copy, so the data of the original result stays
    // untouched. The new variable gets the container's handle both as a number and as text.
    orl::Value data = orl::deepCopy(result->getSysData());
    data.set(orl::SD_HANDLE, orl::_DBGSTRHANDLETONUM(container));
    data.set(orl::SD_HANDLE_TEXT, container);
    orl::VariablePtr held = orl::DBGVariable::createVar(result->getDataType(), state.session, data);
    // If no variable can be built on the container, the plain result is still shown, without
    // evaluating again.
    if (!held) {
        kernel->_DBGCONRELEASE(container);
        return std::make_unique<ShownValue>(result);
    }
    // The held variable carries the expression as typed for its name, in place of the assignment
    // to the container.
    held->setName(expression);
    return std::make_unique<ShownValue>(held, kernel, container);
}

// The variable a path names, else the value of the expression (evaluated once).
std::unique_ptr<ShownValue> variableNamed(DebuggerState& state, const std::string& text) {
    // Three ways are tried in order: a path of a window variable, which runs nothing; an
    // evaluation held in a container; and the plain evaluation, which throws if it fails too. The
    // result is therefore never null.
    state.requireStopped();
    if (orl::VariablePtr variable = pathVariable(state, trimmed(text)))
        return std::make_unique<ShownValue>(variable);
    if (text.empty()) throw CommandError("An expression is missing.");
    if (std::unique_ptr<ShownValue> held = evaluateHeld(state, text)) return held;
    return std::make_unique<ShownValue>(evaluate(state, text));
}

bool printCommand(DebuggerState& state, const CommandLine& command) {
    if (command.args.empty()) throw CommandError("Usage: print[/x|/b|/d|/l] expression");
    if (!command.modifier.empty()) styleName(command.modifier);  // a bad style before any work
    // This pointer has to stay in scope until formatValue is done, since the value may still be
    // read from its container.
    const std::unique_ptr<ShownValue> shown = variableNamed(state, command.args);
    orl::DBGVariable& value = *shown->variable;
    applyStyle(value, command.modifier);
    state.line(command.args + " = " + formatValue(value));
    return true;
}

// "target := value" or "target = value" (a lone "=", as gdb's set var takes it).
std::pair<std::string, std::string> splitAssignment(const std::string& text) {
    // := is looked for first, so in x := y == 1 the comparison is left alone and the parts are x
    // and y == 1.
    const std::size_t colonEquals = text.find(":=");
    if (colonEquals != std::string::npos)
        return {trimmed(text.substr(0, colonEquals)), trimmed(text.substr(colonEquals + 2))};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') continue;
        // At either end of the text a blank stands in for the missing neighbour, which avoids
        // reading outside the string.
        const char before = i > 0 ? text[i - 1] : ' ';
        const char after = i + 1 < text.size() ? text[i + 1] : ' ';
        // An = that belongs to ==, !=, <= or >= is passed over. In lOk = n >= 3 the = at position
        // 4 has blanks on both sides, giving lOk and n >= 3.
        if (after == '=' || before == '=' || before == '!' || before == '<' || before == '>')
            continue;
        return {trimmed(text.substr(0, i)), trimmed(text.substr(i + 1))};
    }
    // Two empty parts mean that no assignment was found; setCommand turns them into its usage
    // message.
    return {"", ""};
}

bool setCommand(DebuggerState& state, const CommandLine& command) {
    const std::vector<std::string> words = splitWords(command.args);
    if (words.empty() || (words[0] != "var" && words[0] != "variable"))
        throw CommandError("Usage: set var target := expression");
    // The rest is cut from the original text rather than joined from the words, so blanks inside
    // the expression survive. For var n := 5 it is n := 5.
    const std::string rest =
        trimmed(command.args.substr(command.args.find(words[0]) + words[0].size()));
    const auto [target, value] = splitAssignment(rest);
    if (target.empty() || value.empty()) throw CommandError("Usage: set var target := expression");
    evaluate(state, target + " := " + value);
    // The target is read back from the program, so the line shows what it holds after the
    // assignment and not what was typed.
    const orl::VariablePtr now = evaluate(state, target);
    state.line(target + " = " + formatValue(*now));
    return true;
}

// Shared by the window commands. `none` is the line for an empty list, null entries are skipped,
// and the answer is true so that a handler can return it directly.
bool showVariables(DebuggerState& state, const orl::VariableVector& variables, const char* none) {
    if (variables.empty()) {
        state.line(none);
        return true;
    }
    for (const orl::VariablePtr& variable : variables)
        if (variable) state.line(formatNamed(*variable));
    return true;
}

// This and the four handlers after it first insist on a stopped program, then pass their list to
// showVariables.
bool localsCommand(DebuggerState& state, const CommandLine&) {
    state.requireStopped();
    return showVariables(state, state.session->getLocalVariables(), "No locals.");
}

bool staticsCommand(DebuggerState& state, const CommandLine&) {
    state.requireStopped();
    return showVariables(state, state.session->getStaticVariables(), "No statics.");
}

bool privatesCommand(DebuggerState& state, const CommandLine&) {
    state.requireStopped();
    return showVariables(state, state.session->getPrivateVariables(), "No privates.");
}

bool publicsCommand(DebuggerState& state, const CommandLine&) {
    state.requireStopped();
    return showVariables(state, state.session->getPublicVariables(), "No publics.");
}

bool fieldsCommand(DebuggerState& state, const CommandLine&) {
    state.requireStopped();
    return showVariables(state, state.session->getFieldVariables(),
                         "No fields (no table open in the current work area).");
}

bool expandCommand(DebuggerState& state, const CommandLine& command) {
    const std::vector<std::string> words = splitWords(command.args);
    if (words.empty() || words.size() > 3) throw CommandError("Usage: expand name [first [count]]");
    // Without numbers the page starts at element 1 and holds 20, the page size that the help text
    // in addDataCommands also names.
    const long first = words.size() > 1 ? requireNumber(words[1], "the first element") : 1;
    const long count = words.size() > 2 ? requireNumber(words[2], "the count") : 20;
    if (first < 1 || count < 1)
        throw CommandError("The first element and the count are 1 or more.");
    const std::unique_ptr<ShownValue> shown = variableNamed(state, words[0]);
    const orl::VariablePtr& variable = shown->variable;
    const std::string letter = variable->getDataType().asString();
    if (letter == "A") {
        auto* array = dynamic_cast<orl::DBGArrayVariable*>(variable.get());
        const long length = array ? array->getLength() : -1;
        if (length == 0) {
            state.line(words[0] + " is an empty array.");
            return true;
        }
        if (first > length)
            throw CommandError(words[0] + " has " + std::to_string(length) + " elements.");
        // The count is cut at the end of the array: with 45 elements, first 41 and count 20, 45 -
        // 41 + 1 leaves 5, so 41 to 45 are shown. Inside this block the number hides the outer
        // `shown`, which still holds the container.
        const long shown = std::min(count, length - first + 1);
        const std::optional<orl::VariableVector> elements = arrayElements(*variable, first, shown);
        if (!elements) throw CommandError("Cannot read the elements of " + words[0] + ".");
        state.line(words[0] + ": array of " + std::to_string(length) + " elements, " +
                   std::to_string(first) + " to " + std::to_string(first + shown - 1) + ":");
        long position = first;
        for (const orl::VariablePtr& element : *elements)
            state.line("  [" + std::to_string(position++) + "] = " + formatValue(*element));
        // With 45 elements and the first 20 shown, 1 + 20 - 1 is below 45, so the hint names 21 as
        // the next start.
        if (first + shown - 1 < length)
            state.line("(more: expand " + words[0] + " " + std::to_string(first + shown) + ")");
        return true;
    }
    if (letter == "O") {
        // For an object the members are listed together; first and count play no part.
        const auto members = readElements(*variable);
        if (!members) throw CommandError("Cannot read the members of " + words[0] + ".");
        state.line(words[0] + ": " + formatShortValue(*variable) + ", " +
                   std::to_string(members->size()) +
                   (members->size() == 1 ? " member" : " members") +
                   " (its own, then those of its super classes):");
        for (const orl::VariablePtr& member : *members)
            if (member) state.line("  " + formatNamed(*member));
        return true;
    }
    throw CommandError(words[0] + " is neither an array nor an object: " + formatValue(*variable));
}

bool displayCommand(DebuggerState& state, const CommandLine& command) {
    if (command.args.empty()) {
        // An empty list is answered before requireStopped, so display without arguments also works
        // when no program is stopped.
        if (state.displays.empty()) {
            state.line("No displays.");
            return true;
        }
        state.requireStopped();
        state.showDisplays();
        return true;
    }
    if (!command.modifier.empty()) styleName(command.modifier);
    // With no program to compile it, the expression is added unchecked.
    if (state.loaded() && !state.ended()) {
        // A watch may name variables that come into scope later, but one that does not
        // compile never shows anything. It is compiled in a code block, which is not run:
        // the watch's own evaluation is the only one.
        orl::Value error;
        if (!state.session->executeMacro("{|| " + withoutTrailingComment(command.args) + "}",
                                         error)) {
            // Errors other than compile errors are let through, since the expression may become
            // valid at a later stop.
            const std::string why = error.asString();
            if (isCompileError(why))
                throw CommandError("Cannot display " + command.args + ": " + why);
        }
    }
    // The watch and the display entry are added together because they are matched by position:
    // displays[i] belongs to watch i + 1. Adding or removing one without the other would pair
    // expressions with the wrong values.
    state.watches->add(command.args, command.args);
    const DisplayEntry entry{state.nextDisplay++, command.args, command.modifier};
    state.displays.push_back(entry);
    // After the push the size of the list is the 1-based index of the new watch.
    if (const orl::VariablePtr variable = state.watches->getVariable(state.displays.size())) {
        // The style is used whenever the value offers it (a NIL now may be a number later).
        applyDisplayStyle(*variable, command.modifier);
        if (state.loaded() && !state.ended())
            state.line(std::to_string(entry.number) + ": " + entry.expression + " = " +
                       formatValue(*variable));
    }
    return true;
}

bool undisplayCommand(DebuggerState& state, const CommandLine& command) {
    const std::vector<std::string> words = splitWords(command.args);
    if (words.empty()) {
        state.watches->clear();
        state.displays.clear();
        state.line("All displays deleted.");
        return true;
    }
    // Numbers are handled one after another. With displays 1 and 2, undisplay 2 9 deletes 2 and
    // reports it before 9 fails.
    for (const std::string& word : words) {
        const long number = requireNumber(word, "a display number");
        bool found = false;
        for (std::size_t i = 0; i < state.displays.size(); ++i) {
            if (state.displays[i].number != number) continue;
            // The position counts here, not the display number. With displays 1, 3 and 4 left,
            // deleting 3 finds i = 1 and removes watch 2, then the entry at the same place.
            state.watches->removeByIndex(i + 1);
            state.displays.erase(state.displays.begin() + static_cast<long>(i));
            found = true;
            break;
        }
        if (!found) throw CommandError("No display number " + word + ".");
        state.line("Display " + word + " deleted.");
    }
    return true;
}

}  // namespace

// The handlers above are local to this file, so these functions make them reachable for the info
// command through commands.h.
bool infoLocals(DebuggerState& state, const CommandLine& line) {
    return localsCommand(state, line);
}
bool infoStatics(DebuggerState& state, const CommandLine& line) {
    return staticsCommand(state, line);
}
bool infoPrivates(DebuggerState& state, const CommandLine& line) {
    return privatesCommand(state, line);
}
bool infoPublics(DebuggerState& state, const CommandLine& line) {
    return publicsCommand(state, line);
}
bool infoFields(DebuggerState& state, const CommandLine& line) {
    return fieldsCommand(state, line);
}
// Given an expression, this adds a display just as the display command does.
bool infoDisplay(DebuggerState& state, const CommandLine& line) {
    return displayCommand(state, line);
}

// Short forms count as exact matches in findCommand, which takes the first row that fits. That is
// why p means print although privates and publics start with it too; a new short form must not
// repeat one of another row. Rows that leave out the last field get no completion.
void addDataCommands(std::vector<CommandInfo>& table) {
    table.push_back({"print",
                     {"p", "inspect"},
                     "print[/x|/b|/d|/l] expression",
                     "Evaluate an expression in the program and show its value (/x hexadecimal, "
                     "/b bits, /d decomposed date, /l localized).",
                     printCommand,
                     Completion::Variable});
    table.push_back({"set",
                     {},
                     "set var target := expression",
                     "Assign a value in the program.",
                     setCommand,
                     Completion::Variable});
    table.push_back(
        {"locals", {}, "locals", "Show the local variables of the frame.", localsCommand});
    table.push_back({"statics",
                     {},
                     "statics",
                     "Show the static variables of the frame's file.",
                     staticsCommand});
    table.push_back({"privates", {}, "privates", "Show the private variables.", privatesCommand});
    table.push_back({"publics", {}, "publics", "Show the public variables.", publicsCommand});
    table.push_back(
        {"fields", {}, "fields", "Show the fields of the current work area.", fieldsCommand});
    table.push_back({"expand",
                     {"x"},
                     "expand name [first [count]]",
                     "Show one level of an array (20 elements a page) or an object's members.",
                     expandCommand,
                     Completion::Variable});
    table.push_back({"display",
                     {"disp"},
                     "display [expression]",
                     "Show the expression at every stop, marked when it changed.",
                     displayCommand,
                     Completion::Variable});
    table.push_back(
        {"undisplay", {"undisp"}, "undisplay [n...]", "Stop showing displays.", undisplayCommand});
}

}  // namespace orldbg::cli
