// The library's own string resources, compiled in and found by id.
#pragma once

#include <string>

#include "orldapi/core/export.h"

namespace orl {

// The text of a string resource; "" for an id the library does not have.
ORLDAPI_API std::string builtinStringResource(int id);

}  // namespace orl
