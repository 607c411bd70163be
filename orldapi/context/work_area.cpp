// work_area (placeholder answers until this part is built).
#include "orldapi/context/work_area.h"

namespace orl {

void DBGWorkArea::init(std::shared_ptr<DebugAPI> owner, const Value& data) {
    DBGVariable::init(owner, data);
}
bool DBGWorkArea::setCurrent(bool) { return false; }
Value DBGWorkArea::getCurrent() const { return {}; }
Value DBGWorkArea::getAlias() const { return {}; }
Value DBGWorkArea::getSelect() const { return {}; }
std::string DBGWorkArea::className() const { return "DBGWorkArea"; }
std::shared_ptr<Object> DBGWorkArea::deepCopy() const {
    return std::make_shared<DBGWorkArea>(*this);
}
ORL_CLASS_FUNCTION(DBGWORKAREA, DBGWorkArea, "DBGWorkArea")

}  // namespace orl
