// DBGCallstackList: the debuggee's call stack as a list of frames, rebuilt as a whole only
// when the session's call stack differs from the one last saved.
#pragma once

#include <string>
#include <vector>

#include "orldapi/context/call_stack_item.h"
#include "orldapi/items/dbg_list.h"

namespace orl {

class ORLDAPI_API DBGCallstackList : public DBGList {
public:
    DBGCallstackList() = default;

    void init(std::shared_ptr<DebugAPI> owner = nullptr) override;
    // 0 kept (unchanged, or the kernel is inside a call-stack operation), 2 rebuilt.
    // The argument is not used.
    using DBGList::refresh;
    int refresh(Value& changes) override;

    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;

protected:
    // Reads and resolves the call stack and appends one item per frame resolved to a file;
    // later frames are renumbered over the ones left out. Does not clear the list.
    virtual bool initCallstack();
    // Stores the owner session's resolved call stack.
    virtual bool saveCurrFrame();
    // True when the owner session's call stack now differs from the stored one.
    virtual bool currFrameChanged();

    std::vector<std::string> aSysData;
};

ORLDAPI_API const ClassOf<DBGCallstackList>& DBGCALLSTACKLIST();

}  // namespace orl
