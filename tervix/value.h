// Runtime values: a 16-byte tagged value. Scalars (NIL, logical, number, date) live in the
// value itself; texts, arrays, objects, code blocks and variable cells are heap objects under
// the tracing collector (heap.h), referenced by pointer.
//
// A text value holds its length beside the pointer: the heap string is append-only and a value
// sees the first `len` bytes of it. Appending to a value that sees the whole string (nobody
// appended past it yet) extends the string in place, so `c += "x"` in a loop is linear; every
// other holder keeps seeing its own unchanged prefix.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tvx {

enum class Type : std::uint8_t {
    Nil = 0,  // zeroed memory is NIL: value stacks are allocated zeroed
    Logical,
    Number,
    Date,  // a day number (days since 4713 BC, Julian day); 0 is the empty date
    Text,
    Array,
    Object,  // an instance; aux = 1 + index of the class it is seen as (a cast), 0 = its own
    Block,
    Class,  // a class object (ValType "O")
    Ref,    // a reference to a variable cell; only ever stored in a variable slot or passed as
            // an argument (`@x`), never the result of an expression
};

struct GcObject;
struct StringObj;
struct ArrayObj;
struct InstanceObj;
struct BlockObj;
struct CellObj;
struct ClassInfo;

struct Value {
    Type type = Type::Nil;
    std::uint8_t pad_[3] = {0, 0, 0};
    std::uint32_t aux = 0;  // Text: length; Object: cast class + 1
    union {
        double num;
        std::int64_t i;
        GcObject* gc;
        ClassInfo* cls;
    };

    Value() : i(0) {}

    static Value nil() { return Value(); }
    static Value logical(bool b) {
        Value v;
        v.type = Type::Logical;
        v.i = b ? 1 : 0;
        return v;
    }
    static Value number(double d) {
        Value v;
        v.type = Type::Number;
        v.num = d;
        return v;
    }
    static Value date(std::int64_t day) {
        Value v;
        v.type = Type::Date;
        v.i = day;
        return v;
    }
    static Value heap(Type t, GcObject* o, std::uint32_t aux = 0) {
        Value v;
        v.type = t;
        v.aux = aux;
        v.gc = o;
        return v;
    }
    static Value classObject(ClassInfo* c) {
        Value v;
        v.type = Type::Class;
        v.cls = c;
        return v;
    }

    bool isNil() const { return type == Type::Nil; }
    bool isLogical() const { return type == Type::Logical; }
    bool isNumber() const { return type == Type::Number; }
    bool isDate() const { return type == Type::Date; }
    bool isText() const { return type == Type::Text; }
    bool isArray() const { return type == Type::Array; }
    bool isObject() const { return type == Type::Object; }
    bool isBlock() const { return type == Type::Block; }
    bool isClass() const { return type == Type::Class; }
    bool isRef() const { return type == Type::Ref; }
    // A value whose pointer the collector follows.
    bool isHeap() const {
        return type == Type::Text || type == Type::Array || type == Type::Object ||
               type == Type::Block || type == Type::Ref;
    }

    bool asLogical() const { return i != 0; }
    double asNumber() const { return num; }
    std::int64_t asDate() const { return i; }
    StringObj* asString() const { return reinterpret_cast<StringObj*>(gc); }
    ArrayObj* asArray() const { return reinterpret_cast<ArrayObj*>(gc); }
    InstanceObj* asInstance() const { return reinterpret_cast<InstanceObj*>(gc); }
    BlockObj* asBlock() const { return reinterpret_cast<BlockObj*>(gc); }
    CellObj* asCell() const { return reinterpret_cast<CellObj*>(gc); }
    std::uint32_t textLength() const { return aux; }
    inline std::string_view text() const;  // Text only (object.h)
};

static_assert(sizeof(Value) == 16, "values are 16 bytes");

// The type letter ValType answers.
char typeLetter(const Value& v);

}  // namespace tvx
