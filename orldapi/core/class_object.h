// Class objects: what an exported class function (DEBUGAPI(), DBGVARIABLE(), ...) returns.
// A class object names its class and creates instances: the instance is constructed,
// then its virtual init runs with new's arguments, so calls made in init reach the subclass.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "orldapi/core/export.h"

namespace orl {

// Constructs a T and runs its init with the arguments.
template <class T, class... Args>
std::shared_ptr<T> create(Args&&... args) {
    auto object = std::make_shared<T>();
    object->init(std::forward<Args>(args)...);
    return object;
}

class ORLDAPI_API ClassObject {
public:
    explicit ClassObject(std::string name);
    virtual ~ClassObject();
    ClassObject(const ClassObject&) = delete;
    ClassObject& operator=(const ClassObject&) = delete;

    const std::string& className() const { return name_; }

private:
    std::string name_;
};

template <class T>
class ClassOf : public ClassObject {
public:
    explicit ClassOf(std::string name) : ClassObject(std::move(name)) {}

    template <class... Args>
    std::shared_ptr<T> New(Args&&... args) const {
        return create<T>(std::forward<Args>(args)...);
    }
};

// How many class objects of that name were created so far (each exported
// class function makes exactly one, on its first call).
ORLDAPI_API int classObjectsCreated(const std::string& name);

}  // namespace orl

// Defines an exported class function: the class object is made on the first
// call, once even when many threads ask at the same time, and shared after.
#define ORL_CLASS_FUNCTION(FUNCTION, CLASS, NAME)          \
    const ::orl::ClassOf<CLASS>& FUNCTION() {              \
        static const ::orl::ClassOf<CLASS> classObject(NAME); \
        return classObject;                                \
    }
