// DebugAPI: user breakpoint processing — counting a hit at the current position, applying
// the record's hit rules and condition, writing its message and deciding whether to stop.
#include <string>

#include "orldapi/core/value_text.h"
#include "orldapi/platform/platform.h"
#include "orldapi/session/breakpoint_record.h"
#include "orldapi/session/breakpoint_table.h"
#include "orldapi/session/debug_api.h"
#include "orldapi/session/kernel.h"
#include "orldapi/session/message_files.h"
#include "orldapi/session/message_template.h"
#include "orldapi/util/binary_helpers.h"

namespace orl {
namespace {

constexpr const char* kConditionTrue = ".T.";
constexpr const char* kConditionFalse = ".F.";
constexpr const char* kInvalidConditionOpen = "Invalid Condition (";
constexpr const char* kLogicalLetter = "L";
constexpr std::size_t kTypedValueStart = 3;  // characters before the value in "L: .F."
constexpr const char* kMessageLineEnd = "\r\n";

// The hit-count rules: whether this hit (already counted) may stop at all.
bool hitMayStop(const Value& record) {
    const double hits = record.at(BP_HIT_COUNT).asNumber();
    const double first = record.at(BP_FIRST_HIT).asNumber();
    const double last = record.at(BP_LAST_HIT).asNumber();
    const double everyNth = record.at(BP_EVERY_NTH).asNumber();
    if (hits < first) return false;
    if (last != BP_NO_LAST_HIT && hits > last) return false;
    // MOD of a step of 0 gives the offset itself: only the first hit may then stop.
    return MOD(hits - first, everyNth) == 0;
}

// The record's condition. ".T." and ".F." are decided without the debuggee. Any other text
// holds unless the debuggee answers a logical false; a text the debuggee cannot evaluate
// as a logical holds and is marked in the record, once.
bool conditionHolds(Value& record) {
    const std::string condition = record.at(BP_CONDITION).asString();
    if (condition == kConditionTrue) return true;
    if (condition == kConditionFalse) return false;
    const std::string answer = debugKernel()->_DBGEXECUTEMACRO(condition).asString();
    if (answer.find(kErrorMarker) != std::string::npos || !answer.starts_with(kLogicalLetter)) {
        if (upper(condition).find(upper(kInvalidConditionOpen)) == std::string::npos)
            record.set(BP_CONDITION, std::string(kInvalidConditionOpen) + condition + ")");
        return true;
    }
    const std::string value =
        answer.size() > kTypedValueStart ? answer.substr(kTypedValueStart) : "";
    return value != kConditionFalse;
}

// Appends the message as one line to the record's message file, opening (or creating) the
// file at the first hit and keeping it open for later ones. A file that cannot be opened
// is skipped; the next hit tries again. A number in element 12 that the session did not
// open counts as no file: the session opens its own and writes nothing to that one.
void writeToMessageFile(Value& record, const std::string& message, MessageFiles& files) {
    auto handle = openMessageHandle(record, files);
    if (!handle) {
        handle = files.open(record.at(BP_MESSAGE_FILE).asString());
        record.set(BP_MESSAGE_HANDLE, handle ? *handle : BP_NO_HANDLE);
    }
    if (handle) files.append(*handle, message + kMessageLineEnd);
}

void produceMessage(Value& record, MessageFiles& files) {
    const double action = record.at(BP_MESSAGE_ACTION).asNumber();
    if (action == BP_MESSAGE_NONE) return;
    const std::string message = PARSEMSGSTRING(record.at(BP_MESSAGE_TEMPLATE));
    if (action == BP_MESSAGE_TO_FILE) {
        if (!record.at(BP_MESSAGE_FILE).asString().empty())
            writeToMessageFile(record, message, files);
    } else if (action == BP_MESSAGE_TO_SINK) {
        // The sink is optional; without one the message is dropped.
        if (platform().hasMessageSink()) platform().writeMessage(message, "");
    }
}

}  // namespace

bool DebugAPI::ProcessUserBreakpoint(bool& stop) {
    stop = false;
    if (aBreakpoints.len() == 0 || !programLoaded(handle)) return false;

    const Value file = getCurrentFile();
    const Value line = getCurrentLine();
    Value record = findBreakpointRecord(aBreakpoints, file, line);
    // A record the front end has cut short is no usable breakpoint.
    if (record.len() != BP_RECORD_LENGTH) return false;
    const Value state = record.at(BP_STATE);
    if (state == Value(BP_STATE_INVALID) || state == Value(BP_STATE_DISABLED)) return false;

    record.set(BP_HIT_COUNT, record.at(BP_HIT_COUNT).asNumber() + 1);
    if (!hitMayStop(record)) return true;
    if (!conditionHolds(record)) return true;
    produceMessage(record, *messageFiles_);

    // Only an explicit false in the stop flag lets the program run on.
    const Value stopFlag = record.at(BP_STOP);
    stop = !(stopFlag.isLogical() && !stopFlag.asLogical());
    return true;
}

}  // namespace orl
