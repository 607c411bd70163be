// DbgItemCollection: an ordered container of items with 1-based positions, cursor-style
// iteration, a block run over all elements and a names cache for look-up by name.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "orldapi/items/dbg_item.h"

namespace orl {

using ItemVector = std::vector<ItemPtr>;
// The element array of a collection; adopted by reference, as the caller passes it.
using ItemArray = std::shared_ptr<ItemVector>;

class ORLDAPI_API DbgItemCollection : public Object,
                                      public std::enable_shared_from_this<DbgItemCollection> {
public:
    using Block =
        std::function<Value(const ItemPtr& element, std::size_t position, const Value& extra)>;

    DbgItemCollection() = default;

    // Adopts the given array itself (no copy); an empty one when null.
    virtual void init(Value collectionName = {}, ItemArray elements = nullptr);
    // Empties the collection; with true, destroys every element first.
    virtual std::shared_ptr<DbgItemCollection> destroy(bool destroyElements);
    virtual std::size_t add(ItemPtr element);
    virtual std::size_t len() const;
    // Removes the first element that is the given object (every one with lRemAll).
    virtual bool remove(const ItemPtr& element, bool lRemAll = false);
    virtual bool removeByIndex(std::size_t position);
    // Advances the caller's cursor: 0 (or a fresh cursor) starts a pass; false
    // ends it and sets the cursor back to 0.
    virtual bool iterate(std::size_t& cursor) const;
    // Runs the block for every element in order; the last result, NIL when empty or when
    // there is no block.
    virtual Value eval(const Block& block, const Value& extra = {}) const;
    virtual ItemPtr get(std::size_t position) const;  // null outside 1..len
    // Destroys the old element and stores the new one; null when outside 1..len.
    virtual ItemPtr set(std::size_t position, ItemPtr element);
    // Destroys the current elements, then adopts the array itself.
    virtual ItemArray setCollection(ItemArray elements);
    // The position of the first element whose name equals the given one
    // exactly (same type, same characters); 0 when none has it. The names cache is built
    // on the first look-up and then kept current by add and set, so look-ups cost the same
    // however long the collection is.
    virtual std::size_t findByName(const Value& elementName);
    // A new collection with the same name and a copy of the element array;
    // the elements themselves are shared.
    virtual std::shared_ptr<DbgItemCollection> clone() const;
    virtual std::shared_ptr<DbgItemCollection> clear();

    const Value& name() const { return name_; }
    const ItemArray& elements() const { return aElements; }

    Value cargo;

    std::string className() const override;
    // A new collection of the same name holding deep copies of the elements.
    std::shared_ptr<Object> deepCopy() const override;

protected:
    void resetLookup();
    // Keeps a built names cache current for the element now at the position: its name
    // replaces the one the cache held there (position len()+1 is a new last element).
    void updateLookup(std::size_t position);
    // Whether the cache may still be used: it exists, no element was renamed since it was
    // built, and the element array has the length the cache knows (a caller that adopted
    // its own array may have changed it).
    bool lookupCurrent() const;

    ItemArray aElements = std::make_shared<ItemVector>();
    // Names cache: the name of every element, built on the first look-up after the
    // elements were replaced or removed and kept current by add and set, with an index from
    // character names to the positions that hold them.
    std::optional<std::vector<Value>> aLookup;
    std::unordered_multimap<std::string, std::size_t> lookupIndex_;
    std::uint64_t lookupGeneration_ = 0;  // DBGItem::namesGeneration() when it was built

private:
    Value name_;
};

ORLDAPI_API const ClassOf<DbgItemCollection>& DBGITEMCOLLECTION();

}  // namespace orl
