// DebugAPI: the class function and the parts of the class that belong to no single concern.
#include "orldapi/session/debug_api.h"

namespace orl {

ORL_CLASS_FUNCTION(DEBUGAPI, DebugAPI, "DebugAPI")

DebugAPI::~DebugAPI() = default;

void DebugAPI::INITCLASS() {}

std::string DebugAPI::className() const { return "DebugAPI"; }

}  // namespace orl
