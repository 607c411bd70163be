// Ready-made watch lists of the debuggee's environment: its settings, its locale settings and
// its memory state, each filled from a fixed table.
#pragma once

#include <string>
#include <vector>

#include "orldapi/items/expression_list.h"

namespace orl {

class ORLDAPI_API DbgSetList : public DbgExpressionList {
public:
    void init(std::shared_ptr<DebugAPI> owner = nullptr) override;
    using DbgExpressionList::add;
    // One watch per setting number from first to last (numbers, texts holding numbers,
    // setting names matched without regard to case, or NIL for the table's bounds); answers
    // the position after the last, the first bound for an empty range, and 0 without
    // appending anything when the range reaches outside the table (an unknown name, say).
    long add(const Value& first, const Value& last) override;
    long add() { return add(Value{}, Value{}); }
    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;

protected:
    std::shared_ptr<DBGVariableList> newListOfSameClass() const override;
};

class ORLDAPI_API DbgSetLocaleList : public DbgExpressionList {
public:
    void init(std::shared_ptr<DebugAPI> owner = nullptr) override;
    using DbgExpressionList::add;
    // As the settings view, over the locale table; unnamed numbers get no row.
    long add(const Value& first, const Value& last) override;
    long add() { return add(Value{}, Value{}); }
    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;

protected:
    std::shared_ptr<DBGVariableList> newListOfSameClass() const override;
};

class ORLDAPI_API DbgMemoryState : public DbgExpressionList {
public:
    void init(std::shared_ptr<DebugAPI> owner = nullptr) override;
    using DbgExpressionList::add;
    // Appends the eight memory rows; answers 9.
    long add();
    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;

protected:
    std::shared_ptr<DBGVariableList> newListOfSameClass() const override;
};

ORLDAPI_API const ClassOf<DbgSetList>& DBGSETLIST();
ORLDAPI_API const ClassOf<DbgSetLocaleList>& DBGSETLOCALELIST();
ORLDAPI_API const ClassOf<DbgMemoryState>& DBGMEMORYSTATE();

// The names of the settings (50) and locale settings (80) by number; "" where unnamed.
ORLDAPI_API const std::vector<std::string>& settingNames();
ORLDAPI_API const std::vector<std::string>& localeSettingNames();

}  // namespace orl
