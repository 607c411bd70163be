// DBGWorkAreaList: the debuggee's open work areas as a variable list. Its system data come
// from expressions evaluated in the debuggee, and it can make another area the current one.
#pragma once

#include "orldapi/context/work_area.h"
#include "orldapi/items/variable_list.h"

namespace orl {

class ORLDAPI_API DBGWorkAreaList : public DBGVariableList {
public:
    DBGWorkAreaList() = default;

    void init(std::shared_ptr<DebugAPI> owner = nullptr) override;
    // Selects the work area at the position in the debuggee; false when there is none
    // or the debuggee refuses.
    virtual bool setCurrent(std::size_t position);

    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;

protected:
    // Builds one system-data entry per open work area from the debuggee's answers and
    // replaces the snapshot with them; 0 (also on any failure, the snapshot then left as
    // it was), 1 entries changed, 2 a different number of areas. The type is not used.
    Value refreshVarList(Value& snapshot, const Value& refreshType) override;
    std::shared_ptr<DBGVariableList> newListOfSameClass() const override;

    // The position that the last successful setCurrent made current; 0 when none.
    std::size_t current = 0;
};

ORLDAPI_API const ClassOf<DBGWorkAreaList>& DBGWORKAREALIST();

}  // namespace orl
