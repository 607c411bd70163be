// Deep copies: nested arrays copied throughout, shared and cyclic arrays keeping their shape,
// objects copied through their own deepCopy.
#include "orldapi/core/deep_copy.h"

#include <gtest/gtest.h>

#include "orldapi/core/error.h"
#include "value_printer.h"

namespace orl {
namespace {

// Compares a value with the result of deepCopy, relying on equality meaning content for simple
// values but identity for arrays, objects and code blocks. EXPECT_NE on two arrays therefore
// proves separate storage, not different content. Content is checked by writing through one side
// and reading the other. The tests share no state.
TEST(DeepCopy, SimpleValuesAreThemselves) {
    for (const Value& v :
         {Value(), Value("a"), Value(1), Value(true), Value(Date::fromYmd(2024, 1, 2).value())}) {
        SCOPED_TRACE(v.typeLetter());
        EXPECT_EQ(deepCopy(v), v);
    }
}

TEST(DeepCopy, NestedArraysAreCopiedAtEveryLevel) {
    const Value inner = Value::array({1, 2});
    const Value original = Value::array({"a", inner, Value::array({Value::array({3})})});
    Value copy = deepCopy(original);
    EXPECT_NE(copy, original);  // another array
    EXPECT_NE(copy.at(2), inner);
    // at() hands back a Value that shares the inner array, so setting through the temporary
    // changes the copy itself. If deepCopy had kept inner, its first element would now read 99
    // instead of 1.
    copy.at(2).set(1, 99);
    copy.at(3).at(1).set(1, 99);
    copy.set(1, "b");
    EXPECT_EQ(inner.at(1), Value(1));
    EXPECT_EQ(original.at(3).at(1).at(1), Value(3));
    EXPECT_EQ(original.at(1), Value("a"));
    EXPECT_EQ(copy.at(2).at(2), Value(2));
}

TEST(DeepCopy, AnArrayHeldTwiceStaysSharedInTheCopy) {
    const Value shared = Value::array({1});
    const Value original = Value::array({shared, shared});
    const Value copy = deepCopy(original);
    EXPECT_EQ(copy.at(1), copy.at(2));  // one array in two places
    EXPECT_NE(copy.at(1), shared);
    copy.at(1).set(1, 5);
    EXPECT_EQ(copy.at(2).at(1), Value(5));
    EXPECT_EQ(shared.at(1), Value(1));
}

TEST(DeepCopy, ACyclicArrayGivesACycleOfItsOwn) {
    Value original = Value::array({1});
    // The array becomes {1, itself}. A copy that followed elements without remembering the arrays
    // already met would never end.
    original.append(original);
    Value copy = deepCopy(original);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy.at(2), copy);  // the copy holds itself, not the original
    // Break both cycles so the arrays are freed.
    original.set(2, Value());
    copy.set(2, Value());
}

TEST(DeepCopy, ObjectsAreCopiedByTheirOwnDeepCopy) {
    const auto error = std::make_shared<Error>("boom", 7);
    const Value copy = deepCopy(Value::array({Value(error)}));
    const auto copied = copy.at(1).as<Error>();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, error);
    EXPECT_EQ(copied->description, "boom");
    EXPECT_EQ(copied->genCode, 7);
}

TEST(DeepCopy, AnObjectThatCannotBeCopiedIsShared) {
    const auto plain = std::make_shared<Object>();
    // The same pointer comes back rather than nil, so a caller cannot count on the result being
    // independent of the source.
    EXPECT_EQ(deepCopy(Value(plain)).asObject(), plain);
}

TEST(DeepCopy, CodeBlocksAreCopiedWithTheirSource) {
    const Value block = Value::codeBlock("{|| 1}");
    const Value copy = deepCopy(block);
    EXPECT_NE(copy, block);
    EXPECT_EQ(copy.asCodeBlock()->source, "{|| 1}");
}

}  // namespace
}  // namespace orl
