// orl::Object: the defaults that objects without a class name or copy of their own use.
#include "orldapi/core/object.h"

#include <typeinfo>

namespace orl {

Object::~Object() = default;

std::string Object::className() const { return "OBJECT"; }

std::shared_ptr<Object> Object::deepCopy() const { return nullptr; }

}  // namespace orl
