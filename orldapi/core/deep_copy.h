// Deep copy of any value: arrays copied element by element, objects through their own
// deepCopy. One deep copy keeps one record of what it has copied, arrays and objects alike,
// so a part held twice is copied once and shared twice in the copy, and a structure that
// leads back to itself (through arrays or objects) gives a copy that leads back to the copy.
#pragma once

#include <memory>

#include "orldapi/core/object.h"
#include "orldapi/core/value.h"

namespace orl {

class DeepCopyRecord;

// One deep copy under way on this thread. The outermost scope starts the record of what is
// copied and drops it when it ends; a scope opened while another is open joins it. Every
// object's deepCopy that copies parts of itself opens one, so the nested deep copies of its
// parts (orl::deepCopy, deepCopyObject) share the record with the copy that reached it.
class ORLDAPI_API DeepCopyScope {
public:
    DeepCopyScope();
    ~DeepCopyScope();
    DeepCopyScope(const DeepCopyScope&) = delete;
    DeepCopyScope& operator=(const DeepCopyScope&) = delete;

    // Records the copy of an object before its parts are copied, so that a part which leads
    // back to the object finds this copy instead of copying the object again.
    void remember(const Object& source, std::shared_ptr<Object> copy);

private:
    // Set in the scope that started the record; empty in a scope that joined one.
    std::unique_ptr<DeepCopyRecord> ownRecord_;
};

ORLDAPI_API Value deepCopy(const Value& value);

// The deep copy of an object within the deep copy under way (a new one when none is): the
// copy made of it already, else its own deepCopy; the object itself when it cannot be copied.
ORLDAPI_API std::shared_ptr<Object> deepCopyObject(const std::shared_ptr<Object>& object);

}  // namespace orl
