// Heap objects the collector manages: texts, arrays, instances, code blocks, variable cells.
// Compiled routines (Proto, chunk.h) are heap objects too, so macros compiled at run time go
// away when no frame or block uses them any more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tervix/value.h"

namespace tvx {

class Tracer;

enum class GcKind : std::uint8_t { String, Array, Instance, Block, Cell, Proto };

struct GcObject {
    explicit GcObject(GcKind k) : kind(k) {}
    virtual ~GcObject() = default;
    GcObject(const GcObject&) = delete;
    GcObject& operator=(const GcObject&) = delete;
    // Marks the objects this one references.
    virtual void trace(Tracer&) {}
    // Bytes owned besides the object itself, for the collector's pacing.
    virtual std::size_t extraBytes() const { return 0; }

    GcKind kind;
    bool marked = false;
};

// An append-only byte string; a value sees a prefix of it (value.h).
struct StringObj : GcObject {
    explicit StringObj(std::string_view s) : GcObject(GcKind::String), data(s) {}
    std::size_t extraBytes() const override { return data.capacity(); }
    std::string data;
};

inline std::string_view Value::text() const {
    return std::string_view(reinterpret_cast<StringObj*>(gc)->data.data(), aux);
}

struct ArrayObj : GcObject {
    ArrayObj() : GcObject(GcKind::Array) {}
    explicit ArrayObj(std::size_t n) : GcObject(GcKind::Array), items(n) {}
    void trace(Tracer& t) override;
    std::size_t extraBytes() const override { return items.capacity() * sizeof(Value); }
    std::vector<Value> items;
};

struct InstanceObj : GcObject {
    InstanceObj(ClassInfo* c, std::size_t slots)
        : GcObject(GcKind::Instance), cls(c), slots(slots) {}
    void trace(Tracer& t) override;
    std::size_t extraBytes() const override { return slots.capacity() * sizeof(Value); }
    ClassInfo* cls;
    std::vector<Value> slots;
};

// A boxed variable: a local captured by a block or passed by reference, a static, a private,
// a public or a class variable.
struct CellObj : GcObject {
    CellObj() : GcObject(GcKind::Cell) {}
    explicit CellObj(const Value& v) : GcObject(GcKind::Cell), value(v) {}
    void trace(Tracer& t) override;
    Value value;
};

struct Proto;

// A code block: its compiled code, the cells of the variables it captured, and the object
// the method that made it ran for.
struct BlockObj : GcObject {
    explicit BlockObj(Proto* p) : GcObject(GcKind::Block), proto(p) {}
    void trace(Tracer& t) override;
    std::size_t extraBytes() const override { return upvals.capacity() * sizeof(CellObj*); }
    Proto* proto;
    std::vector<CellObj*> upvals;
    Value self;
};

}  // namespace tvx
