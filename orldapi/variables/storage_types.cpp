// STCONV: lookups in the storage-type table in row order.
#include "orldapi/variables/storage_types.h"

#include "orldapi/core/value_text.h"

namespace orl {
namespace {

Value codeOf(const StorageType& row) { return row.hasCode ? Value(row.code) : Value(); }

}  // namespace

Value STCONV(const Value& codeOrName) {
    // Whole codes are compared, not single bits: 6 passes fstatic (2) and mstatic (4) and gives
    // "static", while 5 matches no row and ends at "unknown". NIL equals only the last row, which
    // has no code.
    if (codeOrName.isNumber() || codeOrName.isNil()) {
        for (const StorageType& row : STORAGE_TYPES)
            if (codeOf(row) == codeOrName) return row.name;
        return STORAGE_TYPES.back().name;
    }
    const std::string name = lower(codeOrName.asString());
    for (const StorageType& row : STORAGE_TYPES)
        if (name == row.name) return codeOf(row);
    return codeOf(STORAGE_TYPES.back());
}

}  // namespace orl
