// Deep copies; one record of the arrays and objects already copied keeps shared parts shared
// and cycles finite, also where a cycle runs through objects.
#include "orldapi/core/deep_copy.h"

#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orl {

// What one deep copy has copied so far, by the address of the source: arrays and objects.
// Most values hold a few arrays (a record and its context): those stay in slots of the record
// itself, without any allocation; more spill into a map.
class DeepCopyRecord {
public:
    const Value* findArray(const Array* source) const {
        for (std::size_t i = 0; i < slotsUsed_; ++i)
            if (slots_[i].first == source) return &slots_[i].second;
        if (spilled_.empty()) return nullptr;
        const auto found = spilled_.find(source);
        return found == spilled_.end() ? nullptr : &found->second;
    }

    void addArray(const Array* source, Value copy) {
        if (slotsUsed_ < slots_.size()) {
            slots_[slotsUsed_++] = {source, std::move(copy)};
        } else {
            spilled_.emplace(source, std::move(copy));
        }
    }

    std::shared_ptr<Object> findObject(const Object* source) const {
        const auto found = objects_.find(source);
        return found == objects_.end() ? nullptr : found->second;
    }

    // Records the object's copy, or replaces the one recorded.
    void addObject(const Object* source, std::shared_ptr<Object> copy) {
        objects_[source] = std::move(copy);
    }

    // Holds a value whose parts a nested deep copy recorded (one an object's deepCopy made
    // of its state, which may be a temporary): were it freed while the copy runs, the address
    // of one of its parts could be taken by another source and find the wrong copy. The
    // outermost value is its caller's and lives through the whole copy.
    void keep(Value root) { kept_.push_back(std::move(root)); }

private:
    std::array<std::pair<const Array*, Value>, 8> slots_;
    std::size_t slotsUsed_ = 0;
    std::unordered_map<const Array*, Value> spilled_;
    std::unordered_map<const Object*, std::shared_ptr<Object>> objects_;
    std::vector<Value> kept_;
};

namespace {

// The record of the deep copy under way on this thread; null between deep copies.
thread_local DeepCopyRecord* activeRecord = nullptr;

std::shared_ptr<Object> copyObject(const std::shared_ptr<Object>& source, DeepCopyRecord& copied) {
    if (auto found = copied.findObject(source.get())) return found;
    auto copy = source->deepCopy();
    if (!copy) copy = source;  // an object that cannot be copied stays shared
    copied.addObject(source.get(), copy);
    return copy;
}

Value copyValue(const Value& value, DeepCopyRecord& copied) {
    if (value.isArray()) {
        const auto source = value.asArray();
        if (const Value* found = copied.findArray(source.get())) return *found;
        Value copy = Value::array();
        copied.addArray(source.get(), copy);
        const auto target = copy.asArray();
        target->items().reserve(source->len());
        for (const Value& element : source->items()) target->append(copyValue(element, copied));
        return copy;
    }
    if (value.isObject()) return Value(copyObject(value.asObject(), copied));
    if (value.isCodeBlock()) return Value(std::make_shared<CodeBlock>(*value.asCodeBlock()));
    return value;
}

}  // namespace

DeepCopyScope::DeepCopyScope() {
    if (activeRecord) return;
    ownRecord_ = std::make_unique<DeepCopyRecord>();
    activeRecord = ownRecord_.get();
}

DeepCopyScope::~DeepCopyScope() {
    if (!ownRecord_) return;
    // Detach first: freeing the record may free sources whose destructors copy again.
    activeRecord = nullptr;
    ownRecord_.reset();
}

void DeepCopyScope::remember(const Object& source, std::shared_ptr<Object> copy) {
    if (activeRecord && copy) activeRecord->addObject(&source, std::move(copy));
}

namespace {

// Runs the copy in the deep copy under way, or in a new one whose record lives on this stack
// frame: a deep copy started here costs no allocation for its record.
template <class Copy>
auto inDeepCopy(const Value& root, const Copy& copy) {
    if (activeRecord) {
        // Only arrays and objects have parts the record can hold.
        if (root.isArray() || root.isObject()) activeRecord->keep(root);
        return copy(*activeRecord);
    }
    DeepCopyRecord record;
    activeRecord = &record;
    // Detached before the record is freed, as in DeepCopyScope.
    struct Detach {
        ~Detach() { activeRecord = nullptr; }
    } const detach;
    return copy(record);
}

}  // namespace

Value deepCopy(const Value& value) {
    return inDeepCopy(value, [&](DeepCopyRecord& record) { return copyValue(value, record); });
}

std::shared_ptr<Object> deepCopyObject(const std::shared_ptr<Object>& object) {
    if (!object) return nullptr;
    return inDeepCopy(Value(object),
                      [&](DeepCopyRecord& record) { return copyObject(object, record); });
}

}  // namespace orl
