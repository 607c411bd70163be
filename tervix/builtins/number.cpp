// Number built-ins: Abs, Int, Round, Max, Min, Mod, Sqrt, Exp, Log.
#include <cmath>

#include "tervix/builtins/builtins.h"
#include "tervix/builtins/number_text.h"
#include "tervix/vm_ops.h"

namespace tvx {
namespace {

Value absF(NativeContext& c) { return Value::number(std::fabs(c.number(1))); }
// Cuts toward zero, so Int(-2.7) is -2, not -3.
Value intF(NativeContext& c) { return Value::number(std::trunc(c.number(1))); }

Value roundF(NativeContext& c) {
    const double d = c.number(1);
    // Omitted places mean 0. The bounds of -400 and 400 are applied before the value is narrowed
    // to int.
    const double places = c.numberOr(2, 0);
    return Value::number(roundHalfAway(d, static_cast<int>(wholeArgument(places, -400, 400))));
}

// Max/Min of two numbers or two dates.
Value extreme(NativeContext& c, bool max) {
    const Value& a = c.arg(1);
    const Value& b = c.arg(2);
    // Both arguments must be of the same kind; a number with a date is an argument error. On a tie
    // the first is answered. A NaN on either side fails the comparison, so the second is answered.
    if (a.isNumber() && b.isNumber())
        return (max ? a.asNumber() >= b.asNumber() : a.asNumber() <= b.asNumber()) ? a : b;
    if (a.isDate() && b.isDate())
        return (max ? a.asDate() >= b.asDate() : a.asDate() <= b.asDate()) ? a : b;
    c.argError();
}

Value maxF(NativeContext& c) { return extreme(c, true); }
Value minF(NativeContext& c) { return extreme(c, false); }

// Mod(a, b): the sign of the divisor (Mod(-7, 3) is 2).
Value modF(NativeContext& c) {
    const double a = c.number(1), b = c.number(2);
    if (b == 0) c.raise(ErrorCode::ZeroDivide, "zero divide");
    return Value::number(modulo(a, b));
}

Value sqrtF(NativeContext& c) {
    const double d = c.number(1);
    // NaN is not below 0, so it passes this test and std::sqrt answers NaN.
    if (d < 0) c.argError();
    return Value::number(std::sqrt(d));
}

Value expF(NativeContext& c) { return Value::number(std::exp(c.number(1))); }

Value logF(NativeContext& c) {
    const double d = c.number(1);
    // The negated form refuses NaN along with zero and negative numbers; d <= 0 would let NaN
    // through.
    if (!(d > 0)) c.argError();
    return Value::number(std::log(d));
}

}  // namespace

void addNumberBuiltins(NativeTable& t) {
    t.add("ABS", absF);
    t.add("INT", intF);
    t.add("ROUND", roundF);
    t.add("MAX", maxF);
    t.add("MIN", minF);
    t.add("MOD", modF);
    t.add("SQRT", sqrtF);
    t.add("EXP", expF);
    t.add("LOG", logF);
}

}  // namespace tvx
