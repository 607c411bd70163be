// DBGWorkArea: one open work area of the debuggee, as a variable whose system data hold its
// number (as text), alias and whether it is the current one.
#pragma once

#include "orldapi/variables/dbg_variable.h"

namespace orl {

// Fields of a work area's system data.
inline constexpr std::size_t WA_SELECT = 1;  // the work area's number, as text
inline constexpr std::size_t WA_ALIAS = 2;
inline constexpr std::size_t WA_TYPE = 3;  // "WA"
inline constexpr std::size_t WA_STORAGE_TYPE = 4;
inline constexpr std::size_t WA_CHANGED = 5;
inline constexpr std::size_t WA_CURRENT = 6;  // true for the current work area
inline constexpr std::size_t WA_LENGTH = 10;

class ORLDAPI_API DBGWorkArea : public DBGVariable {
public:
    using DBGVariable::init;
    void init(std::shared_ptr<DebugAPI> owner, const Value& data) override;
    virtual bool setCurrent(bool isCurrent);  // no call to the debuggee
    virtual Value getCurrent() const;
    virtual Value getAlias() const;
    virtual Value getSelect() const;

    // A work area keeps its current-area flag where other variables keep their validity,
    // so its validity is the item's own: valid from init until destroy, whether current
    // or not.
    bool getValid() const override;
    void setValid(bool isValid) override;
    // The display row of a variable, except column 6: it marks the current area (field 6,
    // ".T." or ".F.") as a work-area row always has, not the validity.
    Value getAsArray() const override;

    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;
};

ORLDAPI_API const ClassOf<DBGWorkArea>& DBGWORKAREA();

}  // namespace orl
