// orl::Error: the error object's class name and copy.
#include "orldapi/core/error.h"

namespace orl {

std::string Error::className() const { return "ERROR"; }

std::shared_ptr<Object> Error::deepCopy() const { return std::make_shared<Error>(*this); }

}  // namespace orl
