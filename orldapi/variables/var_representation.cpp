// DbgVarRepresentation: a plain holder of how one variable is shown.
#include "orldapi/variables/var_representation.h"

namespace orl {

ORL_CLASS_FUNCTION(DBGVARREPRESENTATION, DbgVarRepresentation, "DbgVarRepresentation")

// The fields start as a new variable needs them; init has nothing to add.
void DbgVarRepresentation::init() {}

void DbgVarRepresentation::INITCLASS() { DBGVARREPRESENTATION(); }

std::string DbgVarRepresentation::className() const { return "DbgVarRepresentation"; }

std::shared_ptr<Object> DbgVarRepresentation::deepCopy() const {
    return std::make_shared<DbgVarRepresentation>(*this);
}

}  // namespace orl
