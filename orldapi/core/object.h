// Base of every library object that a Value can hold (items, sessions, error objects).
#pragma once

#include <memory>
#include <string>

#include "orldapi/core/export.h"

namespace orl {

class ORLDAPI_API Object {
public:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
    virtual ~Object();

    // The class name the object shows as its value text ("O" values).
    virtual std::string className() const;

    // An independent copy with all instance variables copied deeply. Objects
    // that cannot be copied (a session, say) give themselves.
    virtual std::shared_ptr<Object> deepCopy() const;
};

}  // namespace orl
