// DBGThreadList: rebuilding the thread items and comparing the kernel's records on refresh.
#include "orldapi/context/thread_list.h"

#include "orldapi/core/deep_copy.h"
#include "orldapi/session/debug_api.h"
#include "orldapi/session/kernel.h"

namespace orl {

ORL_CLASS_FUNCTION(DBGTHREADLIST, DBGThreadList, "DBGThreadList")

void DBGThreadList::init(std::shared_ptr<DebugAPI> owner) {
    DBGList::init(std::move(owner));
    aSysData = Value::array();
}

int DBGThreadList::refresh(Value& changes) {
    // An empty list is filled; the stored records stay as they are, so the next refresh
    // normally rebuilds once more.
    if (count() == 0) {
        initThreads();
        return 2;
    }
    Value records;
    // Only a true answer delivers records; anything else leaves the list as it is.
    if (!debugKernel()->_DBGGETALLTHREADS(apphandle, records).isTrue()) return 2;

    int change = 0;
    if (records.len() != aSysData.len()) {
        change = 2;
    } else {
        if (changes.isNil()) changes = Value::array();
        for (std::size_t position = 1; position <= records.len(); ++position) {
            if (records.at(position) == aSysData.at(position)) continue;
            changes.append(Value::array({position, 1}));
            change = 1;
        }
    }
    if (change == 0) return 0;

    aSysData = records.isArray() ? records : Value::array();
    for (const ItemPtr& item : getItems())
        if (item) item->setValid(false);
    initThreads();
    return change;
}

bool DBGThreadList::initThreads() {
    clear();
    if (oOwner) {
        for (const ThreadPtr& thread : oOwner->getThreads()) {
            thread->setValid(true);
            add(thread);
        }
    }
    return true;
}

std::string DBGThreadList::className() const { return "DBGThreadList"; }

std::shared_ptr<Object> DBGThreadList::deepCopy() const { return deepCopyOf(*this); }

void DBGThreadList::copyStateInto(DBGList& target) const {
    DBGList::copyStateInto(target);
    static_cast<DBGThreadList&>(target).aSysData = orl::deepCopy(aSysData);
}

}  // namespace orl
