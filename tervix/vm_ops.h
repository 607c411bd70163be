// The operators of the language on values: arithmetic, comparison, equality, indexing.
// The VM calls these on its slow paths (its fast paths handle two numbers inline).
#pragma once

#include <cmath>
#include <cstdint>

#include "tervix/opcodes.h"
#include "tervix/runtime.h"

namespace tvx {

// x modulo y with the sign of the divisor (y != 0): exact for whole operands below 2^53 by
// integer remainder, otherwise by fmod.
inline double modulo(double x, double y) {
    constexpr double kExact = 9007199254740992.0;  // 2^53
    if (x == std::trunc(x) && y == std::trunc(y) && std::fabs(x) < kExact &&
        std::fabs(y) < kExact) {
        const auto a = static_cast<std::int64_t>(x), b = static_cast<std::int64_t>(y);
        std::int64_t r = a % b;
        if (r != 0 && ((r < 0) != (b < 0))) r += b;
        return static_cast<double>(r);
    }
    double r = std::fmod(x, y);
    if (r != 0 && ((r < 0) != (y < 0))) r += y;
    return r;
}

// a op b for + - * / % ** (raises "argument error: op" or "zero divide").
Value arithmetic(Thread& th, Op op, const Value& a, const Value& b);
// a + b where a is a text: appends in place when a sees its whole string.
Value concat(Thread& th, const Value& a, const Value& b);
// Comparisons: Eq (=), Ne, Lt, Le, Gt, Ge, Contains ($); ExactEq never fails.
bool compare(Thread& th, Op op, const Value& a, const Value& b);
bool exactEqual(const Value& a, const Value& b);
const char* opSymbol(Op op);

Value indexValue(Thread& th, const Value& a, const Value& i);
void storeIndex(Thread& th, const Value& a, const Value& i, const Value& v);

// Answers the text form of a logical test failure ("argument error" for a non-logical).
[[noreturn]] void notLogical(Thread& th, const char* op, const Value& v);

}  // namespace tvx
