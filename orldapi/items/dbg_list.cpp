// DBGList: list operations over the owned collection.
#include "orldapi/items/dbg_list.h"

namespace orl {

ORL_CLASS_FUNCTION(DBGLIST, DBGList, "DBGList")

void DBGList::init(std::shared_ptr<DebugAPI> owner) {
    DBGItem::init(std::move(owner));
    // Takes the place of the collection from the member initialiser, so an initialised list starts
    // empty.
    oCollection = DBGITEMCOLLECTION().New();
}

std::shared_ptr<DBGItem> DBGList::destroy() {
    // The items go first, while the list still has its owner. The collection pointer stays set, so
    // later calls still have something to work on.
    oCollection->destroy(true);
    return DBGItem::destroy();
}

int DBGList::refresh(Value&) { return 0; }

std::size_t DBGList::add(ItemPtr item) { return oCollection->add(std::move(item)); }

bool DBGList::setItem(std::size_t position, ItemPtr item) {
    // A position without an item gives null here, so there is nothing to destroy.
    if (const ItemPtr old = oCollection->get(position)) old->destroy();
    oCollection->set(position, std::move(item));
    return true;
}

ItemPtr DBGList::getItem(std::size_t position) const { return oCollection->get(position); }

std::vector<ItemPtr> DBGList::getItems() const {
    // Positions count from 1 and the vector from 0: cursor 1 fills items[0]. A null item keeps its
    // place.
    std::vector<ItemPtr> items(oCollection->len());
    std::size_t cursor = 0;
    while (oCollection->iterate(cursor)) items[cursor - 1] = oCollection->get(cursor);
    return items;
}

Value DBGList::getItemsAsArray() const {
    if (oCollection->len() == 0) return Value::array({Value::array({"", "", "", "", "", ""})});
    Value rows = Value::newArray(oCollection->len());
    std::size_t cursor = 0;
    while (oCollection->iterate(cursor)) {
        const ItemPtr item = oCollection->get(cursor);
        // An empty slot still gets a row, so row n belongs to item n.
        rows.set(cursor, item ? item->getAsArray() : Value::array());
    }
    return rows;
}

Value DBGList::getItemsAsArray(std::size_t position) const {
    const ItemPtr item = oCollection->get(position);
    return item ? item->getAsArray() : Value{};
}

std::size_t DBGList::count() const { return oCollection->len(); }

bool DBGList::clear() {
    oCollection->clear();
    return true;
}

bool DBGList::removeByIndex(std::size_t position) { return oCollection->removeByIndex(position); }

bool DBGList::removeItem(const ItemPtr& item) { return oCollection->remove(item, false); }

std::size_t DBGList::findByName(const Value& itemName) { return oCollection->findByName(itemName); }

std::string DBGList::className() const { return "DBGList"; }

std::shared_ptr<Object> DBGList::deepCopy() const { return deepCopyOf(*this); }

void DBGList::copyStateInto(DBGList& target) const {
    // Until this assignment the member-wise copy shares the source's collection, and adding to one
    // list would show in both. A failed cast falls back to an empty collection because the other
    // methods use the pointer without checking it.
    auto collection = std::dynamic_pointer_cast<DbgItemCollection>(deepCopyObject(oCollection));
    target.oCollection = collection ? collection : DBGITEMCOLLECTION().New();
}

}  // namespace orl
