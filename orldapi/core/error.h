// The language's error object: what an evaluation or a library operation reports as failure.
#pragma once

#include <memory>
#include <string>

#include "orldapi/core/object.h"

namespace orl {

class ORLDAPI_API Error : public Object {
public:
    Error() = default;
    explicit Error(std::string description, double genCode = 0)
        : description(std::move(description)), genCode(genCode) {}

    std::string description;
    double genCode = 0;

    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;
};

}  // namespace orl
