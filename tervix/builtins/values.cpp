// Built-ins on any value: ValType, Empty, Transform.
#include <string>

#include "tervix/builtins/builtins.h"
#include "tervix/display.h"

namespace tvx {
namespace {

// ValType(x): "U", "C", "N", "D", "L", "A", "O", "B".
Value valType(NativeContext& c) { return c.newText(std::string(1, typeLetter(c.arg(1)))); }

// Empty(x): NIL, 0, .F., a text of blanks only, an empty array, the empty date.
Value empty(NativeContext& c) {
    const Value& v = c.arg(1);
    switch (v.type) {
        case Type::Nil:
            return Value::logical(true);
        case Type::Logical:
            return Value::logical(!v.asLogical());
        case Type::Number:
            return Value::logical(v.asNumber() == 0);
        case Type::Date:
            return Value::logical(v.asDate() == 0);
        case Type::Text:
            for (char ch : v.text())
                if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n')
                    return Value::logical(false);
            return Value::logical(true);
        case Type::Array:
            return Value::logical(v.asArray()->items.empty());
        default:
            return Value::logical(false);
    }
}

// Transform(x, picture): with an empty picture, the display text.
Value transform(NativeContext& c) { return c.newText(displayText(c.rt(), c.arg(1))); }

}  // namespace

void addValueBuiltins(NativeTable& t) {
    t.add("VALTYPE", valType);
    t.add("EMPTY", empty);
    t.add("TRANSFORM", transform);
}

}  // namespace tvx
