// An item for the item tests: it has a name, counts the destroys and getName calls it
// receives and notes its destroys in a shared log.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "orldapi/core/class_object.h"
#include "orldapi/items/dbg_item.h"

namespace orl::test {

class ProbeItem : public DBGItem {
public:
    std::string itemName;
    int destroys = 0;
    mutable int nameCalls = 0;
    std::shared_ptr<std::vector<std::string>> log;

    using DBGItem::init;
    void init(std::string name, std::shared_ptr<std::vector<std::string>> destroyLog = nullptr) {
        DBGItem::init();
        itemName = std::move(name);
        log = std::move(destroyLog);
    }
    std::shared_ptr<DBGItem> destroy() override {
        ++destroys;
        if (log) log->push_back(itemName);
        return DBGItem::destroy();
    }
    // A rename that collections holding the probe learn of.
    void rename(std::string newName) {
        itemName = std::move(newName);
        nameChanged();
    }
    Value getName() const override {
        ++nameCalls;
        return itemName;
    }
    Value getAsArray() const override { return Value::array({itemName}); }
    std::shared_ptr<Object> deepCopy() const override { return std::make_shared<ProbeItem>(*this); }
};

inline std::shared_ptr<ProbeItem> probe(std::string name,
                                        std::shared_ptr<std::vector<std::string>> log = nullptr) {
    return create<ProbeItem>(std::move(name), std::move(log));
}

}  // namespace orl::test
