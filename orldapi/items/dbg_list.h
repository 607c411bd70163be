// DBGList: an item that owns a collection of items. Clearing, replacing or removing items,
// and destroying the list, destroys the items concerned.
#pragma once

#include <memory>
#include <vector>

#include "orldapi/core/deep_copy.h"
#include "orldapi/items/item_collection.h"

namespace orl {

class ORLDAPI_API DBGList : public DBGItem {
public:
    DBGList() = default;

    void init(std::shared_ptr<DebugAPI> owner = nullptr) override;
    // Destroys every item, empties the collection, then detaches the list.
    std::shared_ptr<DBGItem> destroy() override;
    // Brings the list up to date: 0 unchanged, 1 changed in place (change records
    // {position, kind} appended to changes), 2 rebuilt. Each concrete list has its own;
    // a plain list has nothing to refresh and answers 0.
    virtual int refresh(Value& changes);
    int refresh() {
        Value changes;
        return refresh(changes);
    }
    virtual std::size_t add(ItemPtr item);
    // Destroys the item at the position and stores the new one; true also when
    // the position is beyond the end (nothing changes then).
    virtual bool setItem(std::size_t position, ItemPtr item);
    virtual ItemPtr getItem(std::size_t position) const;
    virtual std::vector<ItemPtr> getItems() const;
    // Every item's display row; one row of six empty texts for an empty list.
    virtual Value getItemsAsArray() const;
    // The row of the item at the position; NIL when there is none.
    virtual Value getItemsAsArray(std::size_t position) const;
    virtual std::size_t count() const;
    virtual bool clear();
    virtual bool removeByIndex(std::size_t position);
    virtual bool removeItem(const ItemPtr& item);
    virtual std::size_t findByName(const Value& itemName);

    const std::shared_ptr<DbgItemCollection>& collection() const { return oCollection; }

    std::string className() const override;
    // A list of the same owner holding deep copies of the items.
    std::shared_ptr<Object> deepCopy() const override;

protected:
    // Deep-copies what the list holds into a member-wise copy of it: the collection and,
    // through it, every item. A list class with instance variables of its own adds them.
    virtual void copyStateInto(DBGList& target) const;
    // The deepCopy of every list class: a member-wise copy of the list of the same class,
    // recorded as the list's copy before its state is copied deeply into it, so that a part
    // leading back to the list (a collection's cargo, say) finds the copy.
    template <class T>
    static std::shared_ptr<Object> deepCopyOf(const T& source) {
        DeepCopyScope scope;
        auto copy = std::make_shared<T>(source);
        scope.remember(source, copy);
        static_cast<const DBGList&>(source).copyStateInto(*copy);
        return copy;
    }

    std::shared_ptr<DbgItemCollection> oCollection = DBGITEMCOLLECTION().New();
};

ORLDAPI_API const ClassOf<DBGList>& DBGLIST();

}  // namespace orl
