/*
 * Carries out the operators on tagged values: arithmetic, text joining, comparison and array
 * indexing. Arithmetic, comparison and indexing first copy their operands out of variable cells,
 * then pick a case by the types of the pair; concat takes plain texts as they are. A pair that
 * arithmetic or an ordering has no case for ends in an argument error carrying both operands,
 * while exact equality just answers false. Two things reach beyond the operands: concat may grow a
 * heap string that other values share, and `=` on texts depends on the thread's EXACT setting.
 */
#include "tervix/vm_ops.h"

#include <cmath>
#include <cstring>

#include "tervix/display.h"
#include "tervix/errors.h"
#include "tervix/object.h"

namespace tvx {

// A compare-and-jump op shares the symbol of its plain comparison, so an error reads the same
// whichever form ran. An operator with several spellings is reported by one: `^` shows as `**`,
// `<>` as `!=`.
const char* opSymbol(Op op) {
    switch (op) {
        case Op::Add:
            return "+";
        case Op::Sub:
            return "-";
        case Op::Mul:
            return "*";
        case Op::Div:
            return "/";
        case Op::Mod:
            return "%";
        case Op::Pow:
            return "**";
        case Op::Neg:
            return "-";
        case Op::Plus:
            return "+";
        case Op::Not:
            return ".NOT.";
        case Op::ExactEq:
            return "==";
        case Op::Eq:
            return "=";
        case Op::Ne:
            return "!=";
        case Op::Lt:
        case Op::LtJumpFalse:
            return "<";
        case Op::Le:
        case Op::LeJumpFalse:
            return "<=";
        case Op::Gt:
        case Op::GtJumpFalse:
            return ">";
        case Op::Ge:
        case Op::GeJumpFalse:
            return ">=";
        case Op::Contains:
            return "$";
        default:
            return "?";
    }
}

namespace {

// Being noreturn, it lets arithmetic end on this call without a return value.
[[noreturn]] void argError2(Thread& th, Op op, const Value& a, const Value& b) {
    const Value args[] = {a, b};
    raiseArgError(th, opSymbol(op), args, 2);
}

// Follows one reference and copies the cell's value; a plain value passes through, so a second
// deref, as when compare calls exactEqual, changes nothing.
Value deref(const Value& v) { return v.isRef() ? v.asCell()->value : v; }

// A date moved by whole days; a result outside the calendar (years kFirstYear to kLastYear) is
// an argument error. The empty date moves nowhere.
Value shiftDate(Thread& th, Op op, const Value& a, const Value& b, std::int64_t day, double days) {
    if (day == 0) return Value::date(0);
    // Fractions are cut toward zero in both directions: 1.9 moves one day on, -1.9 one day back.
    const double moved = static_cast<double>(day) + std::trunc(days);
    static const double first = static_cast<double>(dayNumber(kFirstYear, 1, 1));
    static const double last = static_cast<double>(dayNumber(kLastYear, 12, 31));
    // Written as a negated range test so that NaN, which fails every comparison, is refused too,
    // before the cast to an integer.
    if (!(moved >= first && moved <= last)) argError2(th, op, a, b);
    return Value::date(static_cast<std::int64_t>(moved));
}

}  // namespace

Value concat(Thread& th, const Value& a, const Value& b) {
    const std::size_t la = a.textLength(), lb = b.textLength();
    if (la + lb > th.rt.maxText) {
        ErrorSpec s;
        s.code = ErrorCode::Limit;
        s.description = "size limit exceeded";
        s.operation = "+";
        raise(th, s);
    }
    // Also keeps an empty append from copying when `a` sees only a prefix.
    if (lb == 0) return a;
    StringObj* sa = a.asString();
    if (sa->data.size() == la) {
        // `a` sees the whole string: nobody else sees past it, so extend it in place.
        if (b.gc == a.gc) {
            // `b` may be a view into the very string being grown, as in `c += c`; the copy keeps
            // its characters valid if the append moves the buffer.
            const std::string copy(b.text());
            sa->data.append(copy);
        } else {
            sa->data.append(b.text());
        }
        th.rt.heap.account(lb);
        return Value::heap(Type::Text, sa, static_cast<std::uint32_t>(la + lb));
    }
    // Someone has already appended past `a`, so the text needs its own string. With "ab" extended
    // in place to "abc", a later "ab" + "d" finds size 3 against length 2 and comes here; the
    // holder of "abc" is unaffected.
    std::string joined;
    // Half as much again is reserved so that the next appends fit without moving: 10 + 2
    // characters reserve 18.
    joined.reserve(la + lb + (la + lb) / 2);
    joined.append(a.text());
    joined.append(b.text());
    StringObj* s = th.rt.heap.make<StringObj>(std::string_view());
    s->data = std::move(joined);
    // The whole capacity is charged here, spare room included, whereas the in-place path charges
    // just the added bytes.
    th.rt.heap.account(s->data.capacity());
    return Value::heap(Type::Text, s, static_cast<std::uint32_t>(la + lb));
}

Value arithmetic(Thread& th, Op op, const Value& a0, const Value& b0) {
    const Value a = deref(a0), b = deref(b0);
    if (a.isNumber() && b.isNumber()) {
        const double x = a.asNumber(), y = b.asNumber();
        switch (op) {
            case Op::Add:
                return Value::number(x + y);
            case Op::Sub:
                return Value::number(x - y);
            case Op::Mul:
                return Value::number(x * y);
            case Op::Div:
            case Op::Mod:
                // Negative zero compares equal to 0, so it raises as well.
                if (y == 0) {
                    ErrorSpec s;
                    s.code = ErrorCode::ZeroDivide;
                    s.description = "zero divide";
                    s.operation = opSymbol(op);
                    s.args = th.rt.makeArray(2);
                    s.args.asArray()->items = {a, b};
                    raise(th, s);
                }
                if (op == Op::Div) return Value::number(x / y);
                // -7 % 3 leaves remainder -1, then adds 3 and gives 2; 7 % -3 gives -2.
                return Value::number(modulo(x, y));  // the sign of the divisor
            case Op::Pow:
                return Value::number(std::pow(x, y));
            default:
                break;
        }
    }
    if (op == Op::Add) {
        if (a.isText() && b.isText()) return concat(th, a, b);
        if (a.isDate() && b.isNumber()) return shiftDate(th, op, a, b, a.asDate(), b.asNumber());
        // The day count may stand on either side of `+`, but a number minus a date has no case
        // below and is an argument error.
        if (a.isNumber() && b.isDate()) return shiftDate(th, op, a, b, b.asDate(), a.asNumber());
    }
    if (op == Op::Sub) {
        if (a.isDate() && b.isNumber()) return shiftDate(th, op, a, b, a.asDate(), -b.asNumber());
        if (a.isDate() && b.isDate())
            return Value::number(static_cast<double>(a.asDate() - b.asDate()));
    }
    argError2(th, op, a, b);
}

// Differing types are unequal, never an error. Texts compare by content; arrays, objects and
// blocks by identity, so two arrays with the same items differ. An object's cast in aux is
// ignored.
bool exactEqual(const Value& a0, const Value& b0) {
    const Value a = deref(a0), b = deref(b0);
    if (a.type != b.type) return false;
    switch (a.type) {
        case Type::Nil:
            return true;
        case Type::Logical:
            return a.asLogical() == b.asLogical();
        case Type::Number:
            return a.asNumber() == b.asNumber();
        case Type::Date:
            return a.asDate() == b.asDate();
        case Type::Text:
            return a.text() == b.text();
        case Type::Class:
            return a.cls == b.cls;
        default:
            return a.gc == b.gc;
    }
}

namespace {

// A setting that holds anything but a logical true counts as off.
bool exactOn(Thread& th) {
    const Value& e = th.rt.settings[kSetExact];
    return e.isLogical() && e.asLogical();
}

// `=` on texts with EXACT off: the left text begins with the right one.
bool softEqual(Thread& th, const Value& a, const Value& b) {
    if (a.isText() && b.isText() && !exactOn(th)) {
        const std::string_view x = a.text(), y = b.text();
        // The order of operands matters: "abc" = "ab" is true, "ab" = "abc" is false, and any text
        // equals "" on its right.
        return x.substr(0, y.size()) == y;
    }
    return exactEqual(a, b);
}

}  // namespace

bool compare(Thread& th, Op op, const Value& a0, const Value& b0) {
    const Value a = deref(a0), b = deref(b0);
    switch (op) {
        case Op::ExactEq:
            return exactEqual(a, b);
        case Op::Eq:
        case Op::Ne: {
            // NIL may be compared with any type. For NIL and 5 exactEqual is false, so `=` gives
            // false and `!=` gives true.
            if (a.isNil() || b.isNil()) return (op == Op::Eq) == exactEqual(a, b);
            if (a.type != b.type && !(a.isObject() && b.isObject())) argError2(th, op, a, b);
            const bool eq = softEqual(th, a, b);
            return op == Op::Eq ? eq : !eq;
        }
        case Op::Contains:
            if (!a.isText() || !b.isText()) argError2(th, op, a, b);
            // The left text is sought in the right one; an empty left text is always found.
            return b.text().find(a.text()) != std::string_view::npos;
        default:
            break;
    }
    // Only the sign of `c` counts: negative when `a` comes first, 0 when equal, positive when `b`
    // does.
    int c = 0;
    if (a.isNumber() && b.isNumber()) {
        const double x = a.asNumber(), y = b.asNumber();
        // NaN has no order, so all four orderings answer false, `<=` and `>=` included.
        if (std::isnan(x) || std::isnan(y)) return false;
        c = x < y ? -1 : x > y ? 1 : 0;
    } else if (a.isText() && b.isText()) {
        const std::string_view x = a.text(), y = b.text();
        const int m = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
        // Bytes decide first; if the common part is equal the shorter text comes first, so "ab" <
        // "abc". EXACT plays no part here.
        c = m != 0 ? (m < 0 ? -1 : 1) : x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
    } else if (a.isDate() && b.isDate()) {
        c = a.asDate() < b.asDate() ? -1 : a.asDate() > b.asDate() ? 1 : 0;
    } else if (a.isLogical() && b.isLogical()) {
        c = static_cast<int>(a.asLogical()) - static_cast<int>(b.asLogical());
    } else {
        argError2(th, op, a, b);
    }
    switch (op) {
        case Op::Lt:
        case Op::LtJumpFalse:
            return c < 0;
        case Op::Le:
        case Op::LeJumpFalse:
            return c <= 0;
        case Op::Gt:
        case Op::GtJumpFalse:
            return c > 0;
        case Op::Ge:
        case Op::GeJumpFalse:
            return c >= 0;
        default:
            return false;
    }
}

namespace {

[[noreturn]] void boundError(Thread& th, const Value& a, const Value& i, const char* op) {
    ErrorSpec s;
    s.code = ErrorCode::Bound;
    s.description = "bound error";
    s.operation = op;
    s.args = th.rt.makeArray(2);
    s.args.asArray()->items = {a, i};
    raise(th, s);
}

// Turns a 1-based index into a 0-based slot, raising unless it lands inside the array.
std::size_t position(Thread& th, const Value& a, const Value& i, const char* op) {
    if (!a.isArray() || !i.isNumber()) {
        const Value args[] = {a, i};
        raiseArgError(th, op, args, 2);
    }
    const double d = i.asNumber();
    const std::size_t n = a.asArray()->items.size();
    // A fraction is dropped, so with 3 items 3.9 means item 3 (slot 2) and 4 is out of bounds. The
    // negated test also stops NaN, and an empty array refuses every index.
    if (!(d >= 1) || d >= static_cast<double>(n) + 1) boundError(th, a, i, op);
    return static_cast<std::size_t>(d) - 1;
}

}  // namespace

Value indexValue(Thread& th, const Value& a0, const Value& i0) {
    const Value a = deref(a0), i = deref(i0);
    const std::size_t k = position(th, a, i, "array access");
    return a.asArray()->items[k];
}

void storeIndex(Thread& th, const Value& a0, const Value& i0, const Value& v) {
    const Value a = deref(a0), i = deref(i0);
    // The check comes before the write, so a failed store leaves the array unchanged. `v` is
    // stored as given, without a deref.
    const std::size_t k = position(th, a, i, "array assign");
    a.asArray()->items[k] = v;
}

// The address of the single value serves as an argument array of length 1.
void notLogical(Thread& th, const char* op, const Value& v) { raiseArgError(th, op, &v, 1); }

}  // namespace tvx
