// The handles the agent gives out for the debugger: each names a variable's slot (a local of a
// frame, a captured variable, a static, private or public cell, an object's instance
// variable, a container) or an object seen as one of its classes (a super-class line of a
// member text). Handles count up from 1 and are never given twice; the same slot keeps its
// handle from stop to stop, so that a variable list's refresh finds its rows again.
//
// A local belongs to one call: its handle names the thread, the frame's depth, its routine
// and the frame's serial number (Frame::serial). Once that call returned (or its thread
// ended) the handle names nothing, even when a later call of the same routine stands at the
// same depth: reads through it fail instead of showing another call's variable.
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
    std::uint32_t threadId = 0;  // Local, Captured, Private: the thread (ThreadID)
    std::uint32_t serial = 0;    // Local, Captured: the frame's Frame::serial
    std::size_t frameIndex = 0;  // Local, Captured: into Thread::frames
    const Proto* proto = nullptr;
    std::uint32_t slot = 0;   // Local: slot; Captured: upvalue; Member: instance slot; Field: area
    CellObj* cell = nullptr;  // Cell, Private, Container
    InstanceObj* object = nullptr;  // Member, ClassView
    ClassInfo* cls = nullptr;       // ClassView
    std::string field;              // Field: its name (fields live in records, not in slots)

    // A local or captured variable of frame `frameIndex` of `th`.
    static HandleEntry of(Kind kind, const Thread& th, std::size_t frameIndex, std::uint32_t slot) {
        HandleEntry e;
        e.kind = kind;
        e.threadId = th.id;
        e.frameIndex = frameIndex;
        e.proto = th.frames[frameIndex].proto;
        e.serial = th.frames[frameIndex].serial;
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
    // Where the variable lives now; nullptr when the handle is unknown, names no slot (a
    // field, a class view), or its frame or thread is gone.
    Value* locate(std::uint32_t handle);
    void release(std::uint32_t handle);
    // Drops the handles of locals whose call returned or whose thread ended (they name
    // nothing any more and are never given again), so a long session keeps only live ones.
    void forgetEndedCalls();

private:
    using Key = std::tuple<int, std::uint32_t, std::uint32_t, std::size_t, const void*, const void*,
                           std::uint32_t, std::string>;
    static Key keyOf(const HandleEntry& e);
    Thread* threadOf(std::uint32_t id) const;
    void keepAlive(const Value& v);

    Runtime& rt_;
    std::uint32_t next_ = 1;
    std::unordered_map<std::uint32_t, HandleEntry> entries_;
    std::map<Key, std::uint32_t> byKey_;
    CellObj* roots_ = nullptr;  // an array of the objects handles name, reachable by the collector
};

}  // namespace tvx::debug
