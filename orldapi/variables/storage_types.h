// Storage types of the debuggee's variables: their numeric codes (bit values the kernel's
// variable lookup takes too), their names, and the converter between the two.
#pragma once

#include "orldapi/core/value.h"

namespace orl {

inline constexpr int ST_LOCAL = 1;
inline constexpr int ST_FSTATIC = 2;
inline constexpr int ST_MSTATIC = 4;
inline constexpr int ST_STATIC = ST_FSTATIC | ST_MSTATIC;
inline constexpr int ST_PRIVATE = 8;
inline constexpr int ST_PUBLIC = 16;
inline constexpr int ST_FIELD = 32;
inline constexpr int ST_MEMBER = 64;
inline constexpr int ST_RESULT = 128;

// A number or NIL gives the name of that code ("unknown" for a code without a name); a text
// gives the code of that name in any letter case (NIL for a name without a code).
ORLDAPI_API Value STCONV(const Value& codeOrName);

}  // namespace orl
