// Deep copy of any value: arrays copied element by element (shared and cyclic
// references keep their shape), objects through their own deepCopy.
#pragma once

#include "orldapi/core/value.h"

namespace orl {

ORLDAPI_API Value deepCopy(const Value& value);

}  // namespace orl
