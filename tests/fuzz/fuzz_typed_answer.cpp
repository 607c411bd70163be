// Fuzz target: typed value texts and error texts, the kernel's answers to evaluations. The
// first piece of the input is the system data a caller passes (an array text, or anything
// else for none); every later piece is one answer, given twice in a row to
// _DBGEXECUTEMACROSTR, then once each to the session's executeMacro, callFuncPrivate and
// getBaseClassNames.
#include <string>
#include <vector>

#include "fuzz_kernel.h"
#include "fuzz_support.h"
#include "orldapi/core/deep_copy.h"
#include "orldapi/core/error.h"
#include "orldapi/core/value_text.h"
#include "orldapi/variables/dbg_variable.h"
#include "orldapi/variables/records.h"
#include "orldapi/variables/system_data.h"

namespace {

using namespace orl;
using namespace orl::fuzz;

bool isErrorText(const std::string& answer) { return answer.starts_with(kErrorMarker); }

// An answer the wrapper takes as a typed value text: a text that is neither empty nor an
// error text.
bool isTypedText(const Value& answer) {
    return answer.isString() && !answer.asString().empty() && !isErrorText(answer.asString());
}

std::string textFrom(const std::string& text, std::size_t position) {
    return position - 1 < text.size() ? text.substr(position - 1) : std::string();
}

// Answers every evaluation with the answer under test, so that evaluations the library makes
// on its own (an array variable asks for its length) see the same answer.
class StickyKernel : public FuzzKernel {
public:
    StickyKernel() : FuzzKernel({}) {}
    Value _DBGEXECUTEMACRO(const Value&) override { return answer; }
    Value answer;
};

// One evaluation of the answer into the system data, with what the wrapper promises.
bool checkEvaluation(const Value& answer, Value& sysData) {
    const Value before = deepCopy(sysData);
    const bool wasValid = sysData.at(SD_VALID).isTrue();
    Value error;
    const bool evaluated = _DBGEXECUTEMACROSTR("expression", sysData, error);
    FUZZ_CHECK(sysData.isArray() && sysData.len() >= SD_LENGTH, "the record has every field");
    FUZZ_CHECK(evaluated == isTypedText(answer), "answer " + show(answer));
    const long long flags = sysData.at(SD_CHANGED).asInteger();
    if (!evaluated) {
        FUZZ_CHECK(sysData.at(SD_VALID) == Value(false) && flags == CHG_VALIDITY, show(sysData));
        const auto failure = error.as<Error>();
        FUZZ_CHECK(failure != nullptr, "a failure leaves an error object");
        if (answer.isString() && isErrorText(answer.asString()))
            FUZZ_CHECK(failure->description == textFrom(answer.asString(), 22),
                       "description " + failure->description + " of " + answer.asString());
        // The value text and the letter stay as they were.
        if (before.isArray() && before.len() > 0)
            FUZZ_CHECK(sameValue(sysData.at(SD_VALUE_TEXT), before.at(SD_VALUE_TEXT)) &&
                           sameValue(sysData.at(SD_TYPE), before.at(SD_TYPE)),
                       "a failure changed the value");
        return false;
    }
    const std::string& reply = answer.asString();
    FUZZ_CHECK(sysData.at(SD_TYPE) == Value(reply.substr(0, 1)), "letter of " + reply);
    FUZZ_CHECK(sysData.at(SD_VALID) == Value(true), "an evaluated record is valid");
    const long long changeBits = flags & ~static_cast<long long>(CHG_VALIDITY);
    FUZZ_CHECK(changeBits == 0 || changeBits == CHG_VALUE || changeBits == (CHG_VALUE | CHG_TYPE),
               "flags " + std::to_string(flags));
    FUZZ_CHECK(((flags & CHG_VALIDITY) != 0) == !wasValid, "validity flag " + show(sysData));
    if (changeBits != 0)
        FUZZ_CHECK(sysData.at(SD_VALUE_TEXT) == Value(textFrom(reply, 4)), "value of " + reply);
    return true;
}

void checkSession(DebugAPI& session, const Value& answer) {
    // executeMacro: a variable named "Expression Result" of the answer's type, or none.
    Value errorText;
    const VariablePtr result = session.executeMacro("expression", errorText);
    FUZZ_CHECK((result != nullptr) == isTypedText(answer), "executeMacro of " + show(answer));
    if (result) {
        FUZZ_CHECK(result->getName() == Value("Expression Result"), show(result->getName()));
        FUZZ_CHECK(result->getDataType() == Value(answer.asString().substr(0, 1)),
                   show(result->getDataType()));
        result->getValueStr();
        result->getAsArray();
    } else {
        FUZZ_CHECK(errorText.isString(), "the error text is a text");
    }
    // callFuncPrivate: the value the answer's text stands for.
    const Value value = session.callFuncPrivate("F", Value::array({"a]b", 1, true}));
    if (!isTypedText(answer) || answer.asString().size() < 4)
        FUZZ_CHECK(value.isNil(), show(value));
    // getBaseClassNames: always an array; one name (or NIL) per entry of the description.
    const Value names = session.getBaseClassNames("Customer");
    FUZZ_CHECK(names.isArray(), show(names));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> pieces = splitAt(inputText(data, size), kPieceSeparator);
    Value sysData = textToValue(pieces.front(), "A");
    if (pieces.front() == std::string(1, kRefusal)) sysData = Value::array();

    const auto kernel = std::make_shared<StickyKernel>();
    setDebugKernel(kernel);
    setPlatform(std::make_shared<FuzzPlatform>());
    const auto session = loadedSession();
    FuzzKernel reader({pieces.begin() + 1, pieces.end()});
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        // The piece read as the fuzz kernel reads an answer: a text, or NIL or a number.
        kernel->answer = reader._DBGEXECUTEMACRO("");
        const bool first = checkEvaluation(kernel->answer, sysData);
        const bool second = checkEvaluation(kernel->answer, sysData);
        FUZZ_CHECK(first == second, "the same answer twice");
        // The same answer again changes nothing.
        if (second) FUZZ_CHECK(sysData.at(SD_CHANGED) == Value(0), show(sysData));
        checkSession(*session, kernel->answer);
    }
    setDebugKernel(nullptr);
    setPlatform(nullptr);
    return 0;
}
