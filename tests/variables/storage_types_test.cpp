// Storage types: codes to names and names to codes, in the table's row order.
#include "orldapi/variables/storage_types.h"

#include <gtest/gtest.h>

#include "orldapi/core/value_text.h"

namespace orl {
namespace {

TEST(Stconv, ConvertsCodesAndNamesBothWays) {
    const struct {
        Value argument;
        Value expected;
    } cases[] = {
        {8, "private"},       {16, "public"},
        {32, "field"},        {1, "local"},
        {2, "fstatic"},       {4, "mstatic"},
        {6, "static"},        {64, "member"},
        {128, "result"},      {3, "unknown"},
        {Value{}, "unknown"}, {-1, "unknown"},
        {"Static", 6},        {"PUBLIC", 16},
        {"local", 1},         {"result", 128},
        {"bogus", Value{}},   {"", Value{}},
        {" local", Value{}},  {"unknown", Value{}},
        {true, Value{}},      {Value::array({1}), Value{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(valueToText(c.argument));
        EXPECT_EQ(STCONV(c.argument), c.expected);
    }
}

}  // namespace
}  // namespace orl
