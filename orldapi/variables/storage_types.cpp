// The storage-type table and STCONV, which looks codes and names up in it in row order.
#include "orldapi/variables/storage_types.h"

#include <array>
#include <string>

#include "orldapi/core/value_text.h"

namespace orl {
namespace {

struct StorageType {
    Value code;  // NIL for the fallback row
    const char* name;
};

// Searched in this order; the last row is the fallback.
const std::array<StorageType, 10>& storageTypes() {
    static const std::array<StorageType, 10> table = {{
        {ST_PRIVATE, "private"},
        {ST_PUBLIC, "public"},
        {ST_FIELD, "field"},
        {ST_LOCAL, "local"},
        {ST_FSTATIC, "fstatic"},
        {ST_MSTATIC, "mstatic"},
        {ST_STATIC, "static"},
        {ST_MEMBER, "member"},
        {ST_RESULT, "result"},
        {Value{}, "unknown"},
    }};
    return table;
}

}  // namespace

Value STCONV(const Value& codeOrName) {
    const auto& table = storageTypes();
    if (codeOrName.isNumber() || codeOrName.isNil()) {
        for (const auto& row : table) {
            if (row.code == codeOrName) return row.name;
        }
        return table.back().name;
    }
    // Other types have no name to match and fall through to the fallback row.
    const std::string name = lower(codeOrName.asString());
    for (const auto& row : table) {
        if (name == row.name) return row.code;
    }
    return table.back().code;
}

}  // namespace orl
