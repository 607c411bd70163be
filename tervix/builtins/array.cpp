// Array built-ins: Array, AAdd, ASize, ADel, AIns, AScan, ASort, AClone, AEval, ATail.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "tervix/builtins/builtins.h"
#include "tervix/vm_ops.h"

namespace tvx {
namespace {

std::size_t countArg(NativeContext& c, std::uint32_t n) {
    const double d = c.number(n);
    if (d < 0) c.argError();
    const std::size_t count = countArgument(d);
    c.checkArrayLength(static_cast<double>(count));
    return count;
}

Value makeDims(NativeContext& c, std::uint32_t dim) {
    const std::size_t n = countArg(c, dim);
    Value a = c.newArray(n);
    if (dim < c.count() && c.isGiven(dim + 1)) {
        auto keep = c.pin(a);
        for (std::size_t i = 0; i < n; ++i) a.asArray()->items[i] = makeDims(c, dim + 1);
    }
    return a;
}

// Array(n [, m ...]): n elements of NIL (nested for more dimensions).
Value arrayF(NativeContext& c) {
    double total = 1;
    for (std::uint32_t i = 1; i <= c.count() && c.isGiven(i); ++i) {
        total *= std::max(1.0, c.number(i));
        c.checkArrayLength(total);
    }
    return makeDims(c, 1);
}

Value aadd(NativeContext& c) {
    ArrayObj* a = c.array(1);
    c.checkArrayLength(static_cast<double>(a->items.size()) + 1);
    a->items.push_back(c.arg(2));
    c.rt().heap.account(sizeof(Value));
    return c.arg(2);
}

Value asize(NativeContext& c) {
    ArrayObj* a = c.array(1);
    const std::size_t n = countArg(c, 2);
    if (n > a->items.size()) c.rt().heap.account((n - a->items.size()) * sizeof(Value));
    a->items.resize(n);
    return c.arg(1);
}

// ADel(a, n): removes element n and puts NIL last; AIns(a, n): drops the last element and
// puts NIL at n. Both keep the length; a position outside the array changes nothing.
Value adel(NativeContext& c) {
    ArrayObj* a = c.array(1);
    const std::int64_t n = wholeArgument(c.number(2), 0, kHugeCount);
    if (n >= 1 && n <= static_cast<std::int64_t>(a->items.size())) {
        a->items.erase(a->items.begin() + static_cast<std::ptrdiff_t>(n - 1));
        a->items.emplace_back();
    }
    return c.arg(1);
}

Value ains(NativeContext& c) {
    ArrayObj* a = c.array(1);
    const std::int64_t n = wholeArgument(c.number(2), 0, kHugeCount);
    if (n >= 1 && n <= static_cast<std::int64_t>(a->items.size())) {
        a->items.pop_back();
        a->items.insert(a->items.begin() + static_cast<std::ptrdiff_t>(n - 1), Value());
    }
    return c.arg(1);
}

// The 0-based range [from, to) of the optional start and count arguments.
void range(NativeContext& c, std::size_t size, std::uint32_t startArg, std::size_t& from,
           std::size_t& to) {
    const auto start =
        static_cast<std::size_t>(wholeArgument(c.numberOr(startArg, 1), 1, kHugeCount));
    from = std::min(size, start - 1);
    to = size;
    if (c.isGiven(startArg + 1))
        to = from + std::min(size - from, countArgument(c.number(startArg + 1)));
}

// AScan(a, value | block [, start [, count]]): the first position whose element is exactly
// equal (==) to the value, or for which the block answers .T.; 0 when none.
Value ascan(NativeContext& c) {
    ArrayObj* a = c.array(1);
    std::size_t from, to;
    range(c, a->items.size(), 3, from, to);
    const Value& what = c.arg(2);
    for (std::size_t i = from; i < to && i < a->items.size(); ++i) {
        if (what.isBlock()) {
            const Value element = a->items[i];
            const Value r = c.call(what, {element, Value::number(static_cast<double>(i + 1))});
            if (r.isLogical() && r.asLogical()) return Value::number(static_cast<double>(i + 1));
        } else if (exactEqual(a->items[i], what)) {
            return Value::number(static_cast<double>(i + 1));
        }
    }
    return Value::number(0);
}

// AEval(a, block [, start [, count]]): calls the block with each element and its position.
Value aeval(NativeContext& c) {
    ArrayObj* a = c.array(1);
    const Value& b = c.block(2);
    std::size_t from, to;
    range(c, a->items.size(), 3, from, to);
    for (std::size_t i = from; i < to && i < a->items.size(); ++i) {
        const Value element = a->items[i];
        c.call(b, {element, Value::number(static_cast<double>(i + 1))});
    }
    return c.arg(1);
}

Value atail(NativeContext& c) {
    ArrayObj* a = c.array(1);
    return a->items.empty() ? Value() : a->items.back();
}

Value cloneArray(NativeContext& c, const Value& v, std::unordered_map<ArrayObj*, Value>& done,
                 int depth) {
    ArrayObj* src = v.asArray();
    auto it = done.find(src);
    if (it != done.end()) return it->second;
    if (depth > 10000) c.raise(ErrorCode::Limit, "size limit exceeded");
    Value copy = c.newArray(src->items.size());
    done.emplace(src, copy);
    for (std::size_t i = 0; i < src->items.size() && i < copy.asArray()->items.size(); ++i) {
        const Value& e = src->items[i];
        copy.asArray()->items[i] = e.isArray() ? cloneArray(c, e, done, depth + 1) : e;
    }
    return copy;
}

// AClone(a): a copy with nested arrays copied too (shared and cyclic parts stay so).
Value aclone(NativeContext& c) {
    if (!c.arg(1).isArray()) return Value();
    std::unordered_map<ArrayObj*, Value> done;
    return cloneArray(c, c.arg(1), done, 0);
}

// The order ASort uses without a block: NIL, logicals, numbers, dates, texts, then the rest;
// values of one type by value.
int typeRank(const Value& v) {
    switch (v.type) {
        case Type::Nil:
            return 0;
        case Type::Logical:
            return 1;
        case Type::Number:
            return 2;
        case Type::Date:
            return 3;
        case Type::Text:
            return 4;
        default:
            return 5;
    }
}

bool naturalLess(const Value& a, const Value& b) {
    const int ra = typeRank(a), rb = typeRank(b);
    if (ra != rb) return ra < rb;
    switch (a.type) {
        case Type::Logical:
            return a.asLogical() < b.asLogical();
        case Type::Number:
            return a.asNumber() < b.asNumber();
        case Type::Date:
            return a.asDate() < b.asDate();
        case Type::Text: {
            const std::string_view x = a.text(), y = b.text();
            const int m = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
            return m != 0 ? m < 0 : x.size() < y.size();
        }
        default:
            return false;
    }
}

// ASort(a [, start [, count [, block]]]): ascending, or by the block, which answers .T. when
// its first argument goes first. A stable merge sort over two pinned buffers: it stays in
// bounds whatever the block answers, and allocates nothing per comparison.
Value asort(NativeContext& c) {
    ArrayObj* a = c.array(1);
    std::size_t from, to;
    range(c, a->items.size(), 2, from, to);
    const Value block = c.arg(4);
    if (!block.isNil() && !block.isBlock()) c.argError();
    const std::size_t n = to - from;
    if (n < 2) return c.arg(1);
    Value srcV = c.newArray(n), tmpV = c.newArray(n);
    auto keepSrc = c.pin(srcV);
    auto keepTmp = c.pin(tmpV);
    std::copy(a->items.begin() + static_cast<std::ptrdiff_t>(from),
              a->items.begin() + static_cast<std::ptrdiff_t>(to), srcV.asArray()->items.begin());
    auto less = [&](const Value& x, const Value& y) {
        if (block.isNil()) return naturalLess(x, y);
        const Value args[] = {x, y};
        const Value r = c.call(block, args, 2);
        return r.isLogical() && r.asLogical();
    };
    std::vector<Value>* src = &srcV.asArray()->items;
    std::vector<Value>* dst = &tmpV.asArray()->items;
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                // Take the right element only when it strictly goes first: stable.
                if (less((*src)[j], (*src)[i]))
                    (*dst)[k++] = (*src)[j++];
                else
                    (*dst)[k++] = (*src)[i++];
            }
            while (i < mid) (*dst)[k++] = (*src)[i++];
            while (j < hi) (*dst)[k++] = (*src)[j++];
        }
        std::swap(src, dst);
    }
    // The block may have resized the array: write back what still fits.
    for (std::size_t k = 0; k < n && from + k < a->items.size(); ++k)
        a->items[from + k] = (*src)[k];
    return c.arg(1);
}

}  // namespace

void addArrayBuiltins(NativeTable& t) {
    t.add("ARRAY", arrayF);
    t.add("AADD", aadd);
    t.add("ASIZE", asize);
    t.add("ADEL", adel);
    t.add("AINS", ains);
    t.add("ASCAN", ascan);
    t.add("AEVAL", aeval);
    t.add("ATAIL", atail);
    t.add("ACLONE", aclone);
    t.add("ASORT", asort);
}

}  // namespace tvx
