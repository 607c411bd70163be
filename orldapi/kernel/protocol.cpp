// Building and reading the channel's messages.
#include "orldapi/kernel/protocol.h"

#include <string>

namespace orl::kernel {
namespace {

// Translates between the channel's message arrays and the kernel's own types, and tests a
// message's shape before its contents are used. One table pairs stop kinds with their words and
// serves both directions, so a new kind needs only a row there.
struct KindWord {
    StopReason::Kind kind;
    const char* word;
};

constexpr KindWord kKindWords[] = {
    {StopReason::Kind::Entry, "entry"},        {StopReason::Kind::Breakpoint, "breakpoint"},
    {StopReason::Kind::Step, "step"},          {StopReason::Kind::StopRequest, "stop"},
    {StopReason::Kind::RuntimeError, "error"}, {StopReason::Kind::Ended, "end"},
};

}  // namespace

bool isRunCommand(std::string_view function) {
    return function == "_DBGGO" || function == "_DBGSTEPOVER" || function == "_DBGSTEPINTO" ||
           function == "_DBGREDOSTEPOVER" || function == "_DBGSTEPBACK";
}

std::optional<Hello> readHello(const Value& message) {
    // The length is tested first, so that at(4) exists; further elements are ignored.
    if (!message.isArray() || message.len() < 4) return std::nullopt;
    if (message.at(1) != Value(0) || message.at(2) != Value(kHelloName) ||
        message.at(3) != Value(kProtocolVersion) || !message.at(4).isLogical())
        return std::nullopt;
    return Hello{message.at(4).asLogical()};
}

Value makeRequest(double sequence, std::string_view function) {
    return Value::array({sequence, std::string(function)});
}

bool isRefusalOf(const Value& message, double sequence) {
    // Request 7 is refused by {-7, 277}. isAnswerShape accepts that message too, so it alone does
    // not tell a refusal from an answer.
    return message.isArray() && message.at(1) == Value(-sequence) && message.at(2).isNumber();
}

bool isAnswerShape(const Value& message) {
    return message.isArray() && message.len() >= 2 && message.at(1).isNumber();
}

StopReason readStopReason(const Value& reason) {
    StopReason result;
    const Value word = reason.at(1);
    // A word that is not in the table leaves the kind at None.
    for (const KindWord& entry : kKindWords)
        if (word == Value(entry.word)) result.kind = entry.kind;
    // Text sent with any other kind is dropped.
    if (result.kind == StopReason::Kind::RuntimeError && reason.at(2).isString())
        result.description = reason.at(2).asString();
    return result;
}

const char* stopKindWord(StopReason::Kind kind) {
    for (const KindWord& entry : kKindWords)
        if (entry.kind == kind) return entry.word;
    return "";
}

}  // namespace orl::kernel
