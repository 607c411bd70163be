// DBGItem: ownership by a session and the copied application handle.
#include "orldapi/items/dbg_item.h"

#include <atomic>

#include "orldapi/session/debug_api.h"

namespace orl {
namespace {

// Shared by every item in the process. It only moves forward, so a cache that kept an earlier
// number sees a difference after any rename, but not which item was renamed.
std::atomic<std::uint64_t> renames{0};

}  // namespace

ORL_CLASS_FUNCTION(DBGITEM, DBGItem, "DBGItem")

DBGItem::~DBGItem() = default;

void DBGItem::init(std::shared_ptr<DebugAPI> owner) {
    // A null owner skips setOwner, so a fresh item's handle stays NIL instead of becoming 0.
    if (owner) setOwner(std::move(owner));
    valid = true;
}

std::shared_ptr<DBGItem> DBGItem::destroy() {
    setOwner(nullptr);
    valid = false;
    return weak_from_this().lock();
}

std::shared_ptr<DBGItem> DBGItem::setOwner(std::shared_ptr<DebugAPI> owner) {
    oOwner = std::move(owner);
    // Reads oOwner because the parameter was emptied by the move above.
    apphandle = oOwner ? oOwner->handle : Value(0);
    // Gives null for an item not held by a shared pointer, where shared_from_this would throw.
    return weak_from_this().lock();
}

std::shared_ptr<DebugAPI> DBGItem::getOwner() const { return oOwner; }

Value DBGItem::getAppHandle() const { return apphandle; }

void DBGItem::setAppHandle(const Value& appHandle) { apphandle = appHandle; }

bool DBGItem::getValid() const { return valid; }

void DBGItem::setValid(bool isValid) { valid = isValid; }

Value DBGItem::getAsArray() const { return Value::array(); }

Value DBGItem::getName() const { return {}; }

std::uint64_t DBGItem::namesGeneration() { return renames.load(std::memory_order_relaxed); }

void DBGItem::nameChanged() { renames.fetch_add(1, std::memory_order_relaxed); }

std::string DBGItem::className() const { return "DBGItem"; }

std::shared_ptr<Object> DBGItem::deepCopy() const { return std::make_shared<DBGItem>(*this); }

}  // namespace orl
