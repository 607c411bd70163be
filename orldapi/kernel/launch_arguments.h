// What _DBGLOADAPPLICATION's arguments mean for the process it starts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orldapi/core/value.h"

namespace orl::kernel {

// The program file to start: the name as given when that file exists; otherwise the name
// with ".exe" removed (the library adds ".exe" to names without it) or added, whichever exists.
// nullopt when none of them is a file.
std::optional<std::string> resolveProgramFile(const std::string& name);

// The program's arguments: NIL gives none; a text is split at blanks, and a part in double
// quotes keeps its blanks ("a \"b c\"" gives a and b c); an array gives one argument per
// element (texts as they are, other values as their value text, NIL elements left out).
std::vector<std::string> programArguments(const Value& arguments);

// The debuggee's environment: the host's, then each "NAME=value" text of `overrides` (an
// array of them, or one such text; NIL adds nothing) replacing or adding that name, and
// finally the channel's variable TERVIX_DEBUG_FD.
std::vector<std::string> debuggeeEnvironment(const Value& overrides, int channelFd);

}  // namespace orl::kernel
