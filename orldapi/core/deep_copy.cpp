// Deep copy of values; a map of the arrays already copied keeps shared parts shared and cycles finite.
#include "orldapi/core/deep_copy.h"

#include <unordered_map>

namespace orl {
namespace {

Value copyValue(const Value& value, std::unordered_map<const Array*, Value>& copied) {
    if (value.isArray()) {
        const auto source = value.asArray();
        if (const auto found = copied.find(source.get()); found != copied.end()) return found->second;
        Value copy = Value::array();
        copied.emplace(source.get(), copy);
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
    std::unordered_map<const Array*, Value> copied;
    return copyValue(value, copied);
}

}  // namespace orl
