/*
 * Numbers the program's variables for the debugger and turns a number back into the place its
 * value occupies now. handleFor reduces an entry to a key of the fields that identify it, so the
 * same slot asked for again finds its old number in byKey_, while entries_ leads from number to
 * entry. locate checks the entry against the running threads at each call instead of keeping an
 * address, since a call may have returned in between. The two maps must change together.
 */
#include "tervix/debug/handle_table.h"

#include <algorithm>

#include "tervix/object.h"

namespace tvx::debug {

// Fields that do not identify the kind go in as zero or null, so a leftover value cannot give one
// slot two handles. The kind leads the key: one cell seen as Cell and as Private has two handles.
HandleTable::Key HandleTable::keyOf(const HandleEntry& e) {
    switch (e.kind) {
        case HandleEntry::Kind::Local:
        case HandleEntry::Kind::Captured:
            return {static_cast<int>(e.kind),
                    e.threadId,
                    e.serial,
                    e.frameIndex,
                    e.proto,
                    nullptr,
                    e.slot,
                    ""};
        case HandleEntry::Kind::Member:
            return {static_cast<int>(e.kind), 0, 0, 0, e.object, nullptr, e.slot, ""};
        case HandleEntry::Kind::ClassView:
            return {static_cast<int>(e.kind), 0, 0, 0, e.object, e.cls, 0, ""};
        case HandleEntry::Kind::Field:
            return {static_cast<int>(e.kind), 0, 0, 0, nullptr, nullptr, e.slot, e.field};
        default:
            return {static_cast<int>(e.kind), 0, 0, 0, e.cell, nullptr, 0, ""};
    }
}

void HandleTable::keepAlive(const Value& v) {
    if (!roots_) {
        // A symbol the program cannot spell roots the array (the collector traces every
        // symbol's cell); "@PARA" marks it as the debugger's own wherever it shows.
        Symbol* s = rt_.intern("@PARA@DEBUGGER@ROOTS");
        if (!s->publicCell) s->publicCell = rt_.makeCell(rt_.makeArray(0));
        roots_ = s->publicCell;
    }
    roots_->value.asArray()->items.push_back(v);
}

std::uint32_t HandleTable::handleFor(const HandleEntry& entry) {
    const Key key = keyOf(entry);
    if (auto it = byKey_.find(key); it != byKey_.end()) return it->second;
    // After handle 4294967295 the counter wraps to 0 and stays there; 0 means no handle.
    if (next_ == 0) return 0;  // all 4294967295 handles given
    const std::uint32_t handle = next_++;
    entries_[handle] = entry;
    byKey_[key] = handle;
    // The key holds a raw address. Were the object collected and its memory reused, a new object
    // would answer to the old handle.
    if (entry.object) keepAlive(Value::heap(Type::Object, entry.object));
    if (entry.kind == HandleEntry::Kind::Container) keepAlive(Value::heap(Type::Ref, entry.cell));
    return handle;
}

const HandleEntry* HandleTable::find(std::uint32_t handle) const {
    auto it = entries_.find(handle);
    return it == entries_.end() ? nullptr : &it->second;
}

Thread* HandleTable::threadOf(std::uint32_t id) const {
    // Runtime::threads changes only under the interpreter lock, which the agent holds.
    for (const auto& th : rt_.threads)
        if (th->id == id) return th.get();
    return nullptr;
}

Value* HandleTable::locate(std::uint32_t handle) {
    const HandleEntry* e = find(handle);
    if (!e) return nullptr;
    // A slot may hold a reference to a cell instead of the value; reads and assignments must reach
    // the cell, or they would replace the link itself.
    const auto follow = [](Value* v) { return v->isRef() ? &v->asCell()->value : v; };
    switch (e->kind) {
        case HandleEntry::Kind::Local:
        case HandleEntry::Kind::Captured: {
            Thread* th = threadOf(e->threadId);
            if (!th || e->frameIndex >= th->frames.size()) return nullptr;
            Frame& f = th->frames[e->frameIndex];
            // The same call, not a later one at the same depth.
            if (f.proto != e->proto || f.serial != e->serial) return nullptr;
            if (e->kind == HandleEntry::Kind::Local)
                return e->slot < f.proto->numSlots ? follow(&f.base[e->slot]) : nullptr;
            if (!f.block || e->slot >= f.block->upvals.size()) return nullptr;
            return &f.block->upvals[e->slot]->value;
        }
        case HandleEntry::Kind::Private: {
            const Thread* th = threadOf(e->threadId);
            // The cell's address is only compared here and followed once the thread's list proves
            // it live.
            const bool live =
                th && std::any_of(th->privates.begin(), th->privates.end(),
                                  [&](const PrivateVar& p) { return p.cell == e->cell; });
            return live ? &e->cell->value : nullptr;
        }
        case HandleEntry::Kind::Cell:
        case HandleEntry::Kind::Container:
            return &e->cell->value;
        case HandleEntry::Kind::Member:
            return e->slot < e->object->slots.size() ? &e->object->slots[e->slot] : nullptr;
        case HandleEntry::Kind::ClassView:
        case HandleEntry::Kind::Field:
            // A field lives in its table's record, not in a slot (the agent's resolver reads
            // and assigns it through its area).
            return nullptr;
    }
    return nullptr;
}

void HandleTable::forgetEndedCalls() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        const HandleEntry& e = it->second;
        const bool local =
            e.kind == HandleEntry::Kind::Local || e.kind == HandleEntry::Kind::Captured;
        if (local && !locate(it->first)) {
            // keyOf reads the entry, so the key goes first; after the erase `e` would dangle.
            byKey_.erase(keyOf(e));
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void HandleTable::release(std::uint32_t handle) {
    auto it = entries_.find(handle);
    if (it == entries_.end()) return;
    // The cell stays in the roots array, so emptying it is what lets go of the value it held.
    if (it->second.kind == HandleEntry::Kind::Container) it->second.cell->value = Value();
    byKey_.erase(keyOf(it->second));
    entries_.erase(it);
}

}  // namespace tvx::debug
