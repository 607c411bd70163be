// Values: reference semantics of arrays, 1-based access, typed reads and the text forms.
#include <gtest/gtest.h>

#include "orldapi/core/deep_copy.h"
#include "orldapi/core/value.h"
#include "orldapi/core/value_text.h"

namespace orl {
namespace {

TEST(Value, ArraysAreSharedByCopyAndCopiedByDeepCopy) {
    Value a = Value::array({1, 2});
    Value shared = a;
    shared.set(1, "x");
    EXPECT_EQ(a.at(1), Value("x"));
    Value copy = deepCopy(a);
    copy.set(2, 9);
    EXPECT_EQ(a.at(2), Value(2));
}

TEST(Value, PositionsOutsideTheArrayAreRefused) {
    Value a = Value::array({1});
    EXPECT_TRUE(a.at(0).isNil());
    EXPECT_TRUE(a.at(2).isNil());
    EXPECT_FALSE(a.set(0, 5));
    EXPECT_FALSE(a.set(2, 5));
    EXPECT_EQ(a.len(), 1u);
}

TEST(ValueText, NumbersAreWholeOrShortest) {
    EXPECT_EQ(numberToText(42), "42");
    EXPECT_EQ(numberToText(-3), "-3");
    EXPECT_EQ(numberToText(0.1), "0.1");
    EXPECT_EQ(textToValue(numberToText(1.0 / 3), "N").asNumber(), 1.0 / 3);
}

}  // namespace
}  // namespace orl
