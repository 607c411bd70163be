// EXTRACTPROCNAMEANDLINE: the prefix, procedure and line pieces of a call-stack entry.
#include "orldapi/util/call_location.h"

#include <string>

#include "orldapi/core/value_text.h"

namespace orl {
namespace {

constexpr char kCodeBlockMarker[] = "(B)";

// Removes the code-block marker from a procedure name. The marker stands in front of the
// name; it is removed where it is found, so a name whose marker is not in front loses the
// marker and not three other characters.
Value withoutCodeBlockMarker(const Value& procedure) {
    if (!procedure.isString()) return procedure;
    std::string name = procedure.asString();
    const std::size_t at = name.find(kCodeBlockMarker);
    if (at == std::string::npos) return procedure;
    name.erase(at, sizeof kCodeBlockMarker - 1);
    return name;
}

}  // namespace

Value EXTRACTPROCNAMEANDLINE(const Value& entry, Value& procedure, Value& line, Value& prefix) {
    std::string rest = entry.asString();
    if (const std::size_t colon = rest.find(':'); colon != std::string::npos) {
        prefix = rest.substr(0, colon);
        rest = trim(rest.substr(colon + 1));
    }
    if (const std::size_t blank = rest.find(' '); blank != std::string::npos) {
        procedure = trim(rest.substr(0, blank));
        rest = trim(rest.substr(blank + 1));
    }
    line = rest;
    procedure = withoutCodeBlockMarker(procedure);
    return {};
}

}  // namespace orl
