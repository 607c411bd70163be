// DBGItem: the base of every object the library hands to the front end. It names the
// session that owns it, copies that session's kernel application handle and is valid
// from init until destroy.
#pragma once

#include <cstdint>
#include <memory>

#include "orldapi/core/class_object.h"
#include "orldapi/core/object.h"
#include "orldapi/core/value.h"

namespace orl {

class DebugAPI;

class ORLDAPI_API DBGItem : public Object, public std::enable_shared_from_this<DBGItem> {
public:
    DBGItem() = default;
    ~DBGItem() override;

    virtual void init(std::shared_ptr<DebugAPI> owner = nullptr);
    // Detaches the item from its owner (application handle 0) and marks it invalid.
    // Safe to call more than once.
    virtual std::shared_ptr<DBGItem> destroy();
    // Stores the owner and copies its handle; a null owner sets the handle to 0.
    virtual std::shared_ptr<DBGItem> setOwner(std::shared_ptr<DebugAPI> owner);
    virtual std::shared_ptr<DebugAPI> getOwner() const;
    // NIL until an owner has been set, 0 after it was removed.
    virtual Value getAppHandle() const;
    virtual void setAppHandle(const Value& appHandle);
    virtual bool getValid() const;
    virtual void setValid(bool isValid);
    // The item's display row; a plain item has an empty row.
    virtual Value getAsArray() const;
    // The name the item is looked up by; NIL for a plain item.
    virtual Value getName() const;
    // Counts the renames of items anywhere in the process, so that a collection's names
    // cache can tell whether a name it holds may have changed since it was built.
    static std::uint64_t namesGeneration();

    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;

protected:
    // An item whose getName now answers differently calls this.
    static void nameChanged();

    std::shared_ptr<DebugAPI> oOwner;
    bool valid = false;
    Value apphandle;
};

using ItemPtr = std::shared_ptr<DBGItem>;

ORLDAPI_API const ClassOf<DBGItem>& DBGITEM();

}  // namespace orl
