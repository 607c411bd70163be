// The handles the agent gives out for the debugger: each names a variable's slot (a local of a
// frame, a captured variable, a static, private or public cell, an object's instance
// variable, a container) or an object seen as one of its classes (a super-class line of a
// member text). Handles count up from 1 and are never given twice; the same slot keeps its
// handle from stop to stop, so that a variable list's refresh finds its rows again.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "tervix/runtime.h"

namespace tvx::debug {

struct HandleEntry {
    enum class Kind { Local, Captured, Cell, Private, Member, ClassView, Container, Field };
    Kind kind = Kind::Local;
    std::size_t frameIndex = 0;  // Local, Captured: into Thread::frames
    const Proto* proto = nullptr;
    std::uint32_t slot = 0;   // Local: slot; Captured: upvalue; Member: instance slot; Field: area
    CellObj* cell = nullptr;  // Cell, Private, Container
    InstanceObj* object = nullptr;  // Member, ClassView
    ClassInfo* cls = nullptr;       // ClassView
    std::string field;              // Field: its name (fields have no slot: read-only here)

    static HandleEntry of(Kind kind, std::size_t frameIndex, const Proto* proto,
                          std::uint32_t slot) {
        HandleEntry e;
        e.kind = kind;
        e.frameIndex = frameIndex;
        e.proto = proto;
        e.slot = slot;
        return e;
    }
    static HandleEntry ofCell(Kind kind, CellObj* cell) {
        HandleEntry e;
        e.kind = kind;
        e.cell = cell;
        return e;
    }
    static HandleEntry ofObject(Kind kind, InstanceObj* object, std::uint32_t slot,
                                ClassInfo* cls) {
        HandleEntry e;
        e.kind = kind;
        e.object = object;
        e.slot = slot;
        e.cls = cls;
        return e;
    }
};

class HandleTable {
public:
    explicit HandleTable(Runtime& rt) : rt_(rt) {}

    // The slot's handle, a new one the first time. Objects named by a handle are kept alive.
    std::uint32_t handleFor(const HandleEntry& entry);
    const HandleEntry* find(std::uint32_t handle) const;
    // Where the variable lives now; nullptr when the handle is unknown or its frame is gone.
    Value* locate(Thread& th, std::uint32_t handle);
    void release(std::uint32_t handle);

private:
    using Key = std::tuple<int, std::size_t, const void*, const void*, std::uint32_t, std::string>;
    static Key keyOf(const HandleEntry& e);
    void keepAlive(const Value& v);

    Runtime& rt_;
    std::uint32_t next_ = 1;
    std::unordered_map<std::uint32_t, HandleEntry> entries_;
    std::map<Key, std::uint32_t> byKey_;
    CellObj* roots_ = nullptr;  // an array of the objects handles name, reachable by the collector
};

}  // namespace tvx::debug
