// Deep copy of values; a record of the arrays already copied keeps shared parts shared and
// cycles finite.
#include "orldapi/core/deep_copy.h"

#include <array>
#include <unordered_map>
#include <utility>

namespace orl {
namespace {

// The arrays copied so far in one deep copy, by their source, so that the copy of a shared
// or cyclic part is found again. Most values hold a few arrays (a record and its context):
// those stay in slots of the record itself, without any allocation; more spill into a map.
class CopiedArrays {
public:
    const Value* find(const Array* source) const {
        for (std::size_t i = 0; i < slotsUsed_; ++i)
            if (slots_[i].first == source) return &slots_[i].second;
        if (spilled_.empty()) return nullptr;
        const auto found = spilled_.find(source);
        return found == spilled_.end() ? nullptr : &found->second;
    }

    void add(const Array* source, Value copy) {
        if (slotsUsed_ < slots_.size()) {
            slots_[slotsUsed_++] = {source, std::move(copy)};
        } else {
            spilled_.emplace(source, std::move(copy));
        }
    }

private:
    std::array<std::pair<const Array*, Value>, 8> slots_;
    std::size_t slotsUsed_ = 0;
    std::unordered_map<const Array*, Value> spilled_;
};

Value copyValue(const Value& value, CopiedArrays& copied) {
    if (value.isArray()) {
        const auto source = value.asArray();
        if (const Value* found = copied.find(source.get())) return *found;
        Value copy = Value::array();
        copied.add(source.get(), copy);
        const auto target = copy.asArray();
        target->items().reserve(source->len());
        for (const Value& element : source->items()) target->append(copyValue(element, copied));
        return copy;
    }
    if (value.isObject()) {
        const auto copy = value.asObject()->deepCopy();
        return copy ? Value(copy) : value;
    }
    if (value.isCodeBlock()) return Value(std::make_shared<CodeBlock>(*value.asCodeBlock()));
    return value;
}

}  // namespace

Value deepCopy(const Value& value) {
    CopiedArrays copied;
    return copyValue(value, copied);
}

}  // namespace orl
