// DBGThread: one thread of the debuggee as its kernel record describes it, with the kernel
// operations that disable, enable and focus it; and the readers of the kernel's thread records.
#pragma once

#include <memory>
#include <vector>

#include "orldapi/items/dbg_item.h"

namespace orl {

class ORLDAPI_API DBGThread : public DBGItem {
public:
    DBGThread() = default;

    // All numbers 0 and all flags false until a record is read into the thread.
    void init(std::shared_ptr<DebugAPI> owner = nullptr) override;
    virtual double getId() const;
    virtual bool setId(double number);
    virtual double getHandle() const;
    virtual bool setHandle(double number);
    virtual double getXid() const;
    virtual bool setXid(double number);
    // The four kernel operations answer the kernel's result unchanged and set the
    // flag from it, also when the kernel reports a failure.
    virtual Value disable();
    virtual Value enable();
    virtual bool isEnabled() const;
    virtual Value setFocus();
    virtual Value removeFocus();
    virtual bool hasFocus() const;
    // Flag setters that only store the state; no kernel call.
    virtual bool setRunning(bool isRunning);
    virtual bool setEnabled(bool isEnabled);
    virtual bool setFocusState(bool hasFocus);
    virtual bool isRunning() const;
    // {id, xid, handle, running, enabled, focus} as value texts.
    Value getAsArray() const override;

    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;

private:
    double id = 0;
    double handle = 0;  // the number the kernel's thread operations take
    double xid = 0;
    bool running = false;
    bool enabled = false;
    bool focus = false;
};

using ThreadPtr = std::shared_ptr<DBGThread>;

ORLDAPI_API const ClassOf<DBGThread>& DBGTHREAD();

// The readers of thread records that the session and the thread list use.
// Reads one thread record text into the thread; false, and the thread untouched, when the
// record is NIL or no text.
ORLDAPI_API bool STRINGTODBGTHREAD(const Value& record, DBGThread& thread);
// Reads positions 1..count of the record array into new threads with the given owner, in
// record order; records that cannot be read give no thread.
ORLDAPI_API std::vector<ThreadPtr> STRINGARRAYTODBGTHREADARRAY(const Value& records,
                                                               std::size_t count,
                                                               const std::shared_ptr<DebugAPI>& owner);

}  // namespace orl
