// STCONV: storage-type codes to names and names to codes.
#include "orldapi/variables/storage_types.h"

#include <gtest/gtest.h>

#include "orldapi/core/value_text.h"

namespace orl {
namespace {

// Checks one conversion that works in both directions: a numeric code gives its name, and a name
// gives its code. A code that matches no entry, such as 3, 6.5 or nil, gives "unknown", while an
// unmatched text or a value of another type gives nil.
TEST(StConv, GivesTheNameOfACode) {
    const struct {
        Value code;
        Value name;
    } cases[] = {
        {ST_LOCAL, "local"},   {ST_FSTATIC, "fstatic"}, {ST_MSTATIC, "mstatic"},
        {ST_STATIC, "static"}, {ST_PRIVATE, "private"}, {ST_PUBLIC, "public"},
        {ST_FIELD, "field"},   {ST_MEMBER, "member"},   {ST_RESULT, "result"},
        {3, "unknown"},        {0, "unknown"},          {6.5, "unknown"},
        {Value(), "unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(valueToText(c.code));
        EXPECT_EQ(STCONV(c.code), c.name);
    }
}

TEST(StConv, GivesTheCodeOfANameInAnyCase) {
    const struct {
        Value name;
        Value code;
    } cases[] = {
        {"static", ST_STATIC},   {"Static", ST_STATIC}, {"LOCAL", ST_LOCAL},
        {"pRiVaTe", ST_PRIVATE}, {"result", ST_RESULT}, {"member", ST_MEMBER},
        {"nothing", Value()},    {"", Value()},         {"unknown", Value()},
        {" local", Value()},     {true, Value()},       {Value::array({"local"}), Value()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(valueToText(c.name));
        EXPECT_EQ(STCONV(c.name), c.code);
    }
}

TEST(StConv, StaticIsTheSumOfFileAndModuleStatic) {
    // As a sum of two other codes, this one must be matched whole: its name is "static", not that
    // of either part.
    EXPECT_EQ(ST_STATIC, ST_FSTATIC + ST_MSTATIC);
    // Every name reads back to its own code.
    for (const StorageType& row : STORAGE_TYPES) {
        // A row without a code has nothing to convert back, as the name "unknown" gives nil.
        if (!row.hasCode) continue;
        SCOPED_TRACE(row.name);
        // The inner call turns the code into its name and the outer one turns that name back, so
        // two rows sharing a name or a code would fail here.
        EXPECT_EQ(STCONV(STCONV(row.code)), Value(row.code));
    }
}

}  // namespace
}  // namespace orl
