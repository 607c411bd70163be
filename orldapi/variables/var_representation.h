// DbgVarRepresentation: how a variable is shown (display style, type cast, shown range of an
// array).
#pragma once

#include <memory>

#include "orldapi/core/class_object.h"
#include "orldapi/core/object.h"

namespace orl {

class ORLDAPI_API DbgVarRepresentation : public Object {
public:
    virtual void init();
    static void INITCLASS();

    int style = 1;      // display style code
    int typecast = 1;   // chosen type cast; not read by the library
    long startPos = 1;  // first element shown of an exploded array
    long len = -1;      // elements shown; -1 until the length is known

    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;
};

ORLDAPI_API const ClassOf<DbgVarRepresentation>& DBGVARREPRESENTATION();

}  // namespace orl
