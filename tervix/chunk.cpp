/*
 * Finds the source line of a code position and the first position of a line, and marks for the
 * collector the values and objects that protos, arrays, instances, cells and blocks hold.
 */
#include "tervix/chunk.h"

#include <algorithm>

#include "tervix/heap.h"

namespace tvx {

std::uint32_t LineTable::lineAt(std::uint32_t pc) const {
    // Needs entries in ascending pc order. With entries at 0, 4 and 9, pc 6 stops at 9 and the one
    // before, 4, covers it.
    auto it = std::upper_bound(entries_.begin(), entries_.end(), pc,
                               [](std::uint32_t p, const Entry& e) { return p < e.pc; });
    if (it == entries_.begin()) return entries_.empty() ? 0 : entries_.front().line;
    return std::prev(it)->line;
}

std::int64_t LineTable::pcOfLine(std::uint32_t line) const {
    for (const Entry& e : entries_)
        if (e.line == line) return e.pc;
    return -1;
}

void Proto::trace(Tracer& t) {
    for (const Value& v : consts) t.mark(v);
    for (Proto* p : children) t.mark(p);
    for (auto& [text, p] : macroCache) t.mark(p);
}

void ArrayObj::trace(Tracer& t) {
    for (const Value& v : items) t.mark(v);
}

void InstanceObj::trace(Tracer& t) {
    for (const Value& v : slots) t.mark(v);
}

void CellObj::trace(Tracer& t) { t.mark(value); }

void BlockObj::trace(Tracer& t) {
    t.mark(proto);
    for (CellObj* c : upvals) t.mark(c);
    t.mark(self);
}

}  // namespace tvx
