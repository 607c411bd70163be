// orl::Value: the dynamically typed value of the debuggee's language as the library holds it.
// Arrays and objects are references: copying a Value that holds one shares it.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "orldapi/core/date.h"
#include "orldapi/core/object.h"

namespace orl {

class Value;

// The shared storage of an array value. Positions are 1-based, as everywhere
// positions cross an interface; reads outside the array give NIL and writes
// outside it are refused, so no caller can step out of bounds.
class ORLDAPI_API Array {
public:
    Array() = default;
    explicit Array(std::vector<Value> items);

    std::size_t len() const;
    Value get(std::size_t pos) const;         // NIL when pos is 0 or beyond the end
    bool set(std::size_t pos, Value value);   // false when pos is 0 or beyond the end
    void append(Value value);
    bool insert(std::size_t pos, Value value);  // before pos; len()+1 appends
    bool remove(std::size_t pos);               // closes the gap
    void resize(std::size_t n);                 // new places hold NIL
    void clear();

    std::vector<Value>& items() { return items_; }
    const std::vector<Value>& items() const { return items_; }

private:
    std::vector<Value> items_;
};

// A code block: its source text, and the callable when the library made it itself.
struct ORLDAPI_API CodeBlock {
    std::string source;
    std::function<Value(const std::vector<Value>&)> body;
};

class ORLDAPI_API Value {
public:
    enum class Type { Nil, Character, Numeric, Date, Logical, Array, Object, CodeBlock };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(const char* text) : data_(std::string(text ? text : "")) {}
    Value(std::string text) : data_(std::move(text)) {}
    Value(double number) : data_(number) {}
    Value(int number) : data_(static_cast<double>(number)) {}
    Value(long number) : data_(static_cast<double>(number)) {}
    Value(long long number) : data_(static_cast<double>(number)) {}
    Value(unsigned number) : data_(static_cast<double>(number)) {}
    Value(unsigned long number) : data_(static_cast<double>(number)) {}
    Value(unsigned long long number) : data_(static_cast<double>(number)) {}
    Value(bool logical) : data_(logical) {}
    Value(orl::Date date) : data_(date) {}
    Value(std::shared_ptr<orl::Array> array) : data_(std::move(array)) {
        if (!std::get<std::shared_ptr<orl::Array>>(data_)) data_ = std::monostate{};
    }
    Value(std::shared_ptr<orl::CodeBlock> block) : data_(std::move(block)) {
        if (!std::get<std::shared_ptr<orl::CodeBlock>>(data_)) data_ = std::monostate{};
    }
    template <class T, class = std::enable_if_t<std::is_base_of_v<orl::Object, T>>>
    Value(std::shared_ptr<T> object) {
        if (object) data_ = std::shared_ptr<orl::Object>(std::move(object));
    }
    // A pointer that is neither text nor object must not turn into a logical.
    Value(const void*) = delete;

    // A new array holding the given elements, or n NILs.
    static Value array(std::initializer_list<Value> items = {});
    static Value arrayOf(std::vector<Value> items);
    static Value newArray(std::size_t n);
    static Value codeBlock(std::string source,
                           std::function<Value(const std::vector<Value>&)> body = {});

    Type type() const;
    // The language's type letter: "U", "C", "N", "D", "L", "A", "O" or "B".
    std::string typeLetter() const;

    bool isNil() const { return type() == Type::Nil; }
    bool isString() const { return type() == Type::Character; }
    bool isNumber() const { return type() == Type::Numeric; }
    bool isDate() const { return type() == Type::Date; }
    bool isLogical() const { return type() == Type::Logical; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }
    bool isCodeBlock() const { return type() == Type::CodeBlock; }
    // True exactly for the logical true: the test the language's "IF x" makes.
    bool isTrue() const { return isLogical() && asLogical(); }

    // Typed reads give the neutral value when the type differs.
    const std::string& asString() const;  // "" unless character
    double asNumber() const;              // 0 unless numeric
    long long asInteger() const;          // the number truncated; 0 when not a finite number
    bool asLogical() const;               // false unless logical
    orl::Date asDate() const;             // empty unless date
    std::shared_ptr<orl::Array> asArray() const;          // null unless array
    std::shared_ptr<orl::Object> asObject() const;        // null unless object
    std::shared_ptr<orl::CodeBlock> asCodeBlock() const;  // null unless code block
    template <class T>
    std::shared_ptr<T> as() const {
        return std::dynamic_pointer_cast<T>(asObject());
    }

    // Array access, 1-based; NIL, false or 0 when this is no array or the
    // position is outside it.
    std::size_t len() const;
    Value at(std::size_t pos) const;
    bool set(std::size_t pos, Value value);
    bool append(Value value);

    // Same type and content; arrays, objects and code blocks by identity.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    std::variant<std::monostate, std::string, double, orl::Date, bool, std::shared_ptr<orl::Array>,
                 std::shared_ptr<orl::Object>, std::shared_ptr<orl::CodeBlock>>
        data_;
};

using ValueList = std::vector<Value>;

}  // namespace orl
