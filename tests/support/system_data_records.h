// Builds kernel variable records (system data arrays) for tests that script the kernel's
// variable lists, refreshes and array elements.
#pragma once

#include <string>

#include "orldapi/core/value.h"
#include "orldapi/variables/system_data.h"

namespace orl::test {

// A 12-field record as the kernel fills it; fields not given stay NIL.
inline Value sysRecord(const std::string& name, const std::string& valueText,
                       const std::string& letter, long storageType = 1, long handle = 0) {
    Value record = Value::newArray(SD_LENGTH);
    record.set(SD_NAME, name);
    record.set(SD_VALUE_TEXT, valueText);
    record.set(SD_TYPE, letter);
    record.set(SD_STORAGE_TYPE, storageType);
    record.set(SD_CHANGED, 0);
    record.set(SD_VALID, true);
    record.set(SD_HANDLE, handle);
    return record;
}

}  // namespace orl::test
