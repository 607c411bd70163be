// DBGWorkArea: reading and setting the fields of a work area's system data.
#include "orldapi/context/work_area.h"

namespace orl {

// Answers from the fields of aSysData and leaves the rest to DBGVariable and DBGItem.
// DBGWorkAreaList::setCurrent first selects the area in the debuggee, then uses setCurrent here to
// clear the old area's flag and set the new one's.
ORL_CLASS_FUNCTION(DBGWORKAREA, DBGWorkArea, "DBGWorkArea")

void DBGWorkArea::init(std::shared_ptr<DebugAPI> owner, const Value& data) {
    DBGVariable::init(std::move(owner), data);
}

bool DBGWorkArea::setCurrent(bool isCurrent) {
    aSysData.set(WA_CURRENT, isCurrent);
    return true;
}

Value DBGWorkArea::getCurrent() const { return aSysData.at(WA_CURRENT); }

Value DBGWorkArea::getAlias() const { return aSysData.at(WA_ALIAS); }

Value DBGWorkArea::getSelect() const { return aSysData.at(WA_SELECT); }

bool DBGWorkArea::getValid() const { return DBGItem::getValid(); }

void DBGWorkArea::setValid(bool isValid) { DBGItem::setValid(isValid); }

Value DBGWorkArea::getAsArray() const {
    Value row = DBGVariable::getAsArray();
    // The base class fills the whole row first, so this must come after it to win in column 6.
    row.set(6, getCurrent().isTrue() ? ".T." : ".F.");
    return row;
}

std::string DBGWorkArea::className() const { return "DBGWorkArea"; }

std::shared_ptr<Object> DBGWorkArea::deepCopy() const { return deepCopyOf(*this); }

}  // namespace orl
