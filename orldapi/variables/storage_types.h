// Storage types of the debuggee's variables: the bit codes, the table of their names and
// STCONV, which turns a code into its name and a name into its code.
#pragma once

#include <array>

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
inline constexpr int ST_RESULT = 128;  // the result of an evaluated expression (a watch)

// One row of the table; the fallback row "unknown" has no code (NIL).
struct StorageType {
    bool hasCode;
    int code;
    const char* name;
};

inline constexpr std::size_t STORAGE_TYPE_ROWS = 10;

// The table in the order it is searched; the last row is the fallback.
inline constexpr std::array<StorageType, STORAGE_TYPE_ROWS> STORAGE_TYPES = {{
    {true, ST_PRIVATE, "private"},
    {true, ST_PUBLIC, "public"},
    {true, ST_FIELD, "field"},
    {true, ST_LOCAL, "local"},
    {true, ST_FSTATIC, "fstatic"},
    {true, ST_MSTATIC, "mstatic"},
    {true, ST_STATIC, "static"},
    {true, ST_MEMBER, "member"},
    {true, ST_RESULT, "result"},
    {false, 0, "unknown"},
}};

// A number or NIL gives the name of that code ("unknown" when no row has it); a text gives
// the code of that name in any case of letters (NIL when no row has it). Any other value is
// looked up as a name and gives NIL.
ORLDAPI_API Value STCONV(const Value& codeOrName);

}  // namespace orl
