// Shows values as their type letter and text form in GoogleTest and GoogleMock failure messages.
#pragma once

#include <ostream>

#include "orldapi/core/value.h"
#include "orldapi/core/value_text.h"

namespace orl {

inline void PrintTo(const Value& value, std::ostream* out) {
    *out << value.typeLetter() << ": " << valueToText(value);
}

}  // namespace orl
