// orl::Value and orl::Array: construction, typed reads and 1-based array access.
#include "orldapi/core/value.h"

#include <cmath>

namespace orl {

// Implements the bounds-checked array storage and the typed access that Value gives over its
// variant. Array turns 1-based positions into vector offsets and refuses those outside. Value's
// factories wrap new storage in shared pointers, its typed reads fall back to a neutral result on
// a type mismatch, and its array calls forward to the Array it holds, so a write through one copy
// shows in every other copy sharing that array.
Array::Array(std::vector<Value> items) : items_(std::move(items)) {}

std::size_t Array::len() const { return items_.size(); }

// The test for 0 must come before the subtraction, because pos is unsigned and pos - 1 would wrap.
// With three elements, pos 3 reads items_[2] and pos 4 gives NIL.
Value Array::get(std::size_t pos) const {
    if (pos < 1 || pos > items_.size()) return {};
    return items_[pos - 1];
}

bool Array::set(std::size_t pos, Value value) {
    if (pos < 1 || pos > items_.size()) return false;
    items_[pos - 1] = std::move(value);
    return true;
}

void Array::append(Value value) { items_.push_back(std::move(value)); }

bool Array::insert(std::size_t pos, Value value) {
    // One position past the end is valid here, unlike in set() and remove(): with three elements,
    // pos 4 becomes begin() + 3, which is end().
    if (pos < 1 || pos > items_.size() + 1) return false;
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(pos - 1), std::move(value));
    return true;
}

bool Array::remove(std::size_t pos) {
    if (pos < 1 || pos > items_.size()) return false;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(pos - 1));
    return true;
}

void Array::resize(std::size_t n) { items_.resize(n); }

void Array::clear() { items_.clear(); }

Value Value::array(std::initializer_list<Value> items) {
    return Value(std::make_shared<orl::Array>(std::vector<Value>(items)));
}

Value Value::arrayOf(std::vector<Value> items) {
    return Value(std::make_shared<orl::Array>(std::move(items)));
}

Value Value::newArray(std::size_t n) {
    return Value(std::make_shared<orl::Array>(std::vector<Value>(n)));
}

Value Value::codeBlock(std::string source, std::function<Value(const std::vector<Value>&)> body) {
    auto block = std::make_shared<orl::CodeBlock>();
    block->source = std::move(source);
    block->body = std::move(body);
    return Value(std::move(block));
}

Value::Type Value::type() const {
    // The case numbers are the positions of the alternatives in data_, so reordering that variant
    // means changing them too. Index 0, the monostate, falls to the default.
    switch (data_.index()) {
        case 1: return Type::Character;
        case 2: return Type::Numeric;
        case 3: return Type::Date;
        case 4: return Type::Logical;
        case 5: return Type::Array;
        case 6: return Type::Object;
        case 7: return Type::CodeBlock;
        default: return Type::Nil;
    }
}

std::string Value::typeLetter() const {
    switch (type()) {
        case Type::Character: return "C";
        case Type::Numeric: return "N";
        case Type::Date: return "D";
        case Type::Logical: return "L";
        case Type::Array: return "A";
        case Type::Object: return "O";
        case Type::CodeBlock: return "B";
        case Type::Nil: break;
    }
    return "U";
}

const std::string& Value::asString() const {
    // Returning a reference needs a string that outlives the call, hence the static one.
    static const std::string empty;
    if (const auto* text = std::get_if<std::string>(&data_)) return *text;
    return empty;
}

double Value::asNumber() const {
    if (const auto* number = std::get_if<double>(&data_)) return *number;
    return 0;
}

long long Value::asInteger() const {
    const double number = asNumber();
    // NaN would pass both comparisons below and reach the cast, so it is caught first; infinities
    // also give 0 instead of being clamped.
    if (!std::isfinite(number)) return 0;
    // Casting a double outside the range of long long is undefined, so values are clamped just
    // inside the limit of about 9.223e18. Smaller ones truncate toward zero: -2.7 gives -2.
    if (number >= 9.2e18) return 9200000000000000000LL;
    if (number <= -9.2e18) return -9200000000000000000LL;
    return static_cast<long long>(number);
}

bool Value::asLogical() const {
    if (const auto* logical = std::get_if<bool>(&data_)) return *logical;
    return false;
}

orl::Date Value::asDate() const {
    if (const auto* date = std::get_if<orl::Date>(&data_)) return *date;
    return {};
}

std::shared_ptr<orl::Array> Value::asArray() const {
    if (const auto* array = std::get_if<std::shared_ptr<orl::Array>>(&data_)) return *array;
    return nullptr;
}

std::shared_ptr<orl::Object> Value::asObject() const {
    if (const auto* object = std::get_if<std::shared_ptr<orl::Object>>(&data_)) return *object;
    return nullptr;
}

std::shared_ptr<orl::CodeBlock> Value::asCodeBlock() const {
    if (const auto* block = std::get_if<std::shared_ptr<orl::CodeBlock>>(&data_)) return *block;
    return nullptr;
}

// Reads look at the array in place: no shared pointer is copied for a field read, which the
// record-heavy parts of the library do for every field of every variable.
std::size_t Value::len() const {
    const auto* array = std::get_if<std::shared_ptr<orl::Array>>(&data_);
    return array ? (*array)->len() : 0;
}

Value Value::at(std::size_t pos) const {
    const auto* array = std::get_if<std::shared_ptr<orl::Array>>(&data_);
    // The element is copied, but a nested array stays shared, so at(1).set(2, x) changes the inner
    // array in place.
    return array ? (*array)->get(pos) : Value{};
}

bool Value::set(std::size_t pos, Value value) {
    // This local pointer keeps the array alive until the write is finished.
    const auto array = asArray();
    return array && array->set(pos, std::move(value));
}

bool Value::append(Value value) {
    const auto array = asArray();
    if (!array) return false;
    array->append(std::move(value));
    return true;
}

// The variant compares the held type first, so numeric 1 never equals logical true. Shared
// pointers compare by address: two separately built arrays with equal elements differ. A NaN is
// unequal even to itself.
bool Value::operator==(const Value& other) const { return data_ == other.data_; }

}  // namespace orl
