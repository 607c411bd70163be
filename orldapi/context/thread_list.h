// DBGThreadList: the debuggee's threads as a list that a front end refreshes after each stop;
// the refresh compares the kernel's thread records with the ones it last read.
#pragma once

#include "orldapi/context/thread.h"
#include "orldapi/items/dbg_list.h"

namespace orl {

class ORLDAPI_API DBGThreadList : public DBGList {
public:
    DBGThreadList() = default;

    void init(std::shared_ptr<DebugAPI> owner = nullptr) override;
    // 0 unchanged; 1 the same number of threads with records changed, one {position, 1}
    // per changed position appended to changes (a NIL changes becomes a new array);
    // 2 rebuilt, or the threads could not be read.
    using DBGList::refresh;
    int refresh(Value& changes) override;

    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;

protected:
    void copyStateInto(DBGList& target) const override;
    // Replaces the items with the owner session's threads, each marked valid.
    virtual bool initThreads();

    // The thread records of the last refresh that found a change.
    Value aSysData = Value::array();
};

ORLDAPI_API const ClassOf<DBGThreadList>& DBGTHREADLIST();

}  // namespace orl
