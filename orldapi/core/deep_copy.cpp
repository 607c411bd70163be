// Deep copies; one record of the arrays and objects already copied keeps shared parts shared
// and cycles finite, also where a cycle runs through objects.
#include "orldapi/core/deep_copy.h"

#include <array>
#include <unordered_map>
#include <utility>

namespace orl {

// What one deep copy has copied so far, by the address of the source. Each entry also holds
// the source itself (when it is known as a shared pointer), so that no source a copy passes
// through is freed while the copy runs and its address then reused by another. Most values
// hold a few arrays (a record and its context): those stay in slots of the record itself,
// without any allocation; more spill into a map.
class DeepCopyRecord {
public:
    struct Entry {
        std::shared_ptr<const void> source;
        Value copy;
    };

    Entry* find(const void* source) {
        for (std::size_t i = 0; i < slotsUsed_; ++i)
            if (slots_[i].first == source) return &slots_[i].second;
        if (spilled_.empty()) return nullptr;
        const auto found = spilled_.find(source);
        return found == spilled_.end() ? nullptr : &found->second;
    }

    // Records the copy, or replaces the one recorded; a source kept alive stays kept.
    void add(const void* address, std::shared_ptr<const void> source, Value copy) {
        if (Entry* entry = find(address)) {
            if (source) entry->source = std::move(source);
            entry->copy = std::move(copy);
            return;
        }
        Entry entry{std::move(source), std::move(copy)};
        if (slotsUsed_ < slots_.size()) {
            slots_[slotsUsed_++] = {address, std::move(entry)};
        } else {
            spilled_.emplace(address, std::move(entry));
        }
    }

private:
    std::array<std::pair<const void*, Entry>, 8> slots_;
    std::size_t slotsUsed_ = 0;
    std::unordered_map<const void*, Entry> spilled_;
};

namespace {

// The record of the deep copy under way on this thread; null between deep copies.
thread_local DeepCopyRecord* activeRecord = nullptr;

std::shared_ptr<Object> copyObject(const std::shared_ptr<Object>& source, DeepCopyRecord& copied) {
    if (const DeepCopyRecord::Entry* found = copied.find(source.get()))
        if (const auto copy = found->copy.asObject()) return copy;
    auto copy = source->deepCopy();
    if (!copy) copy = source;  // an object that cannot be copied stays shared
    copied.add(source.get(), source, Value(copy));
    return copy;
}

Value copyValue(const Value& value, DeepCopyRecord& copied) {
    if (value.isArray()) {
        const auto source = value.asArray();
        if (const DeepCopyRecord::Entry* found = copied.find(source.get())) return found->copy;
        Value copy = Value::array();
        copied.add(source.get(), source, copy);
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
    if (activeRecord && copy) activeRecord->add(&source, nullptr, Value(std::move(copy)));
}

Value deepCopy(const Value& value) {
    const DeepCopyScope scope;
    return copyValue(value, *activeRecord);
}

std::shared_ptr<Object> deepCopyObject(const std::shared_ptr<Object>& object) {
    if (!object) return nullptr;
    const DeepCopyScope scope;
    return copyObject(object, *activeRecord);
}

}  // namespace orl
