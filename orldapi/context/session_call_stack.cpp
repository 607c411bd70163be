// DebugAPI: the call stack as entry texts, each resolved to its source file where possible.
#include "orldapi/context/call_stack_reader.h"
#include "orldapi/session/debug_api.h"

namespace orl {

std::vector<std::string> DebugAPI::getCallStack() {
    std::vector<std::string> texts;
    for (const CallStackEntry& entry : readCallStack(*this, handle)) texts.push_back(entry.text);
    return texts;
}

}  // namespace orl
