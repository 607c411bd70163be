// var_representation (placeholder answers until this part is built).
#include "orldapi/variables/var_representation.h"

namespace orl {

void DbgVarRepresentation::init() {}
std::string DbgVarRepresentation::className() const { return "DbgVarRepresentation"; }
std::shared_ptr<Object> DbgVarRepresentation::deepCopy() const {
    return std::make_shared<DbgVarRepresentation>(*this);
}
ORL_CLASS_FUNCTION(DBGVARREPRESENTATION, DbgVarRepresentation, "DbgVarRepresentation")

}  // namespace orl
