// DbgItemCollection: element storage, iteration, destruction of removed elements, names cache.
#include "orldapi/items/item_collection.h"

#include <algorithm>

#include "orldapi/core/deep_copy.h"

namespace orl {

ORL_CLASS_FUNCTION(DBGITEMCOLLECTION, DbgItemCollection, "DbgItemCollection")

void DbgItemCollection::init(Value collectionName, ItemArray elements) {
    name_ = std::move(collectionName);
    aElements = elements ? std::move(elements) : std::make_shared<ItemVector>();
    resetLookup();
}

std::shared_ptr<DbgItemCollection> DbgItemCollection::destroy(bool destroyElements) {
    if (destroyElements) {
        // Work on a copy: an element's destroy may reach back into this collection.
        const ItemVector elements = *aElements;
        for (const auto& element : elements)
            if (element) element->destroy();
    }
    aElements->clear();
    resetLookup();
    return weak_from_this().lock();
}

std::size_t DbgItemCollection::add(ItemPtr element) {
    aElements->push_back(std::move(element));
    updateLookup(aElements->size());
    return aElements->size();
}

std::size_t DbgItemCollection::len() const { return aElements ? aElements->size() : 0; }

bool DbgItemCollection::remove(const ItemPtr& element, bool lRemAll) {
    for (;;) {
        const auto found = std::find(aElements->begin(), aElements->end(), element);
        if (found == aElements->end()) break;
        removeByIndex(static_cast<std::size_t>(found - aElements->begin()) + 1);
        if (!lRemAll) break;
    }
    return true;
}

bool DbgItemCollection::removeByIndex(std::size_t position) {
    resetLookup();
    if (position < 1 || position > len()) return false;
    const ItemPtr removed = (*aElements)[position - 1];
    aElements->erase(aElements->begin() + static_cast<std::ptrdiff_t>(position - 1));
    if (removed) removed->destroy();
    return true;
}

bool DbgItemCollection::iterate(std::size_t& cursor) const {
    // Compared before the step, so that no cursor value can wrap around to a position.
    if (cursor >= len()) {
        cursor = 0;
        return false;
    }
    ++cursor;
    return true;
}

Value DbgItemCollection::eval(const Block& block, const Value& extra) const {
    Value result;
    // Without a block there is nothing to run (an empty function would throw).
    if (!block) return result;
    // Elements added by the block are visited as well, as with iterate.
    // The block gets its own reference to the element: a block that adds elements may
    // move the array's storage while it runs.
    for (std::size_t position = 1; position <= len(); ++position) {
        const ItemPtr element = (*aElements)[position - 1];
        result = block(element, position, extra);
    }
    return result;
}

ItemPtr DbgItemCollection::get(std::size_t position) const {
    if (position < 1 || position > len()) return nullptr;
    return (*aElements)[position - 1];
}

ItemPtr DbgItemCollection::set(std::size_t position, ItemPtr element) {
    if (position < 1 || position > len()) return nullptr;
    const ItemPtr old = (*aElements)[position - 1];
    if (old) old->destroy();
    // The old element's destroy may have changed the array; check again.
    if (position > len()) {
        resetLookup();
        return nullptr;
    }
    (*aElements)[position - 1] = element;
    updateLookup(position);
    return element;
}

ItemArray DbgItemCollection::setCollection(ItemArray elements) {
    clear();
    aElements = elements ? std::move(elements) : std::make_shared<ItemVector>();
    resetLookup();
    return aElements;
}

std::size_t DbgItemCollection::findByName(const Value& elementName) {
    if (!lookupCurrent()) {
        // One entry per element, filled by a pass of eval; the index keeps the positions of
        // every character name.
        std::vector<Value> names(len());
        std::unordered_multimap<std::string, std::size_t> index;
        index.reserve(len());
        lookupGeneration_ = DBGItem::namesGeneration();
        eval([&names, &index](const ItemPtr& element, std::size_t position, const Value&) {
            Value elementKey = element ? element->getName() : Value{};
            if (elementKey.isString()) index.emplace(elementKey.asString(), position);
            if (position > names.size()) names.resize(position);
            names[position - 1] = std::move(elementKey);
            return Value{};
        });
        aLookup = std::move(names);
        lookupIndex_ = std::move(index);
    }
    if (elementName.isString()) {
        // Names are rarely shared, so the positions of one name are few.
        std::size_t first = 0;
        const auto [begin, end] = lookupIndex_.equal_range(elementName.asString());
        for (auto entry = begin; entry != end; ++entry)
            if (first == 0 || entry->second < first) first = entry->second;
        return first;
    }
    for (std::size_t position = 1; position <= aLookup->size(); ++position)
        if ((*aLookup)[position - 1] == elementName) return position;
    return 0;
}

std::shared_ptr<DbgItemCollection> DbgItemCollection::clone() const {
    return DBGITEMCOLLECTION().New(name_, std::make_shared<ItemVector>(*aElements));
}

std::shared_ptr<DbgItemCollection> DbgItemCollection::clear() {
    return DbgItemCollection::destroy(true);
}

std::string DbgItemCollection::className() const { return "DbgItemCollection"; }

std::shared_ptr<Object> DbgItemCollection::deepCopy() const {
    // The copy is recorded before its elements and cargo are copied, so that a part leading
    // back to the collection finds the copy; an element held twice is copied once.
    DeepCopyScope scope;
    auto elements = std::make_shared<ItemVector>();
    auto copy = DBGITEMCOLLECTION().New(name_, elements);
    scope.remember(*this, copy);
    elements->reserve(len());
    for (const ItemPtr& element : *aElements) {
        auto elementCopy = std::dynamic_pointer_cast<DBGItem>(deepCopyObject(element));
        elements->push_back(elementCopy ? elementCopy : element);
    }
    copy->cargo = orl::deepCopy(cargo);
    return copy;
}

void DbgItemCollection::resetLookup() {
    aLookup.reset();
    lookupIndex_.clear();
}

bool DbgItemCollection::lookupCurrent() const {
    return aLookup && aLookup->size() == len() && lookupGeneration_ == DBGItem::namesGeneration();
}

void DbgItemCollection::updateLookup(std::size_t position) {
    // Without a cache there is nothing to keep current; a cache that is out of date already
    // is built afresh at the next look-up.
    if (!aLookup) return;
    const bool appended = position == len() && aLookup->size() + 1 == len();
    const bool replaced = position >= 1 && position <= len() && aLookup->size() == len();
    if (!appended && !replaced) {
        resetLookup();
        return;
    }
    if (replaced) {
        // The name the position held before leaves the index.
        if (const Value& old = (*aLookup)[position - 1]; old.isString()) {
            const auto [begin, end] = lookupIndex_.equal_range(old.asString());
            for (auto entry = begin; entry != end; ++entry) {
                if (entry->second == position) {
                    lookupIndex_.erase(entry);
                    break;
                }
            }
        }
    }
    const ItemPtr& element = (*aElements)[position - 1];
    Value elementKey = element ? element->getName() : Value{};
    if (elementKey.isString()) lookupIndex_.emplace(elementKey.asString(), position);
    if (appended) {
        aLookup->push_back(std::move(elementKey));
    } else {
        (*aLookup)[position - 1] = std::move(elementKey);
    }
}

}  // namespace orl
