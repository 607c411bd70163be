// orl::Value: types and type letters, typed reads, reference semantics of arrays, 1-based
// access and equality.
#include "orldapi/core/value.h"

#include <gtest/gtest.h>

#include <limits>

#include "orldapi/core/error.h"
#include "value_printer.h"

namespace orl {
namespace {

// Pins down how a Value takes its type from the C++ value it is built from, and what each read
// gives when the type does not fit. Wrong types and bad positions never throw here: reads give a
// neutral value and edits answer false. Copies of an array Value refer to one Array, so several
// tests write through one handle and read through another. Positions count from 1 throughout.
TEST(Value, EveryTypeHasItsLetter) {
    // The C++ type decides, not the content: false must become a logical and not a number, and an
    // empty Date is still a date. A null character pointer stays a text, while nullptr itself and
    // null shared pointers become nil.
    const struct {
        Value value;
        Value::Type type;
        std::string letter;
    } cases[] = {
        {Value(), Value::Type::Nil, "U"},
        {nullptr, Value::Type::Nil, "U"},
        {"abc", Value::Type::Character, "C"},
        {std::string(), Value::Type::Character, "C"},
        {42, Value::Type::Numeric, "N"},
        {0.5, Value::Type::Numeric, "N"},
        {Date::fromYmd(2024, 1, 31).value(), Value::Type::Date, "D"},
        {Date(), Value::Type::Date, "D"},
        {false, Value::Type::Logical, "L"},
        {Value::array(), Value::Type::Array, "A"},
        {Value(std::make_shared<Error>("boom")), Value::Type::Object, "O"},
        {Value::codeBlock("{|| 1}"), Value::Type::CodeBlock, "B"},
        // Null pointers hold nothing.
        {Value(std::shared_ptr<Array>()), Value::Type::Nil, "U"},
        {Value(std::shared_ptr<Error>()), Value::Type::Nil, "U"},
        {Value(static_cast<const char*>(nullptr)), Value::Type::Character, "C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(c.value.type(), c.type);
        EXPECT_EQ(c.value.typeLetter(), c.letter);
    }
}

TEST(Value, TypedReadsGiveTheNeutralValueForOtherTypes) {
    const Value text = "12";
    EXPECT_EQ(text.asString(), "12");
    // No conversion takes place: the text 12 reads as the number 0. Parsing is left to the text
    // functions.
    EXPECT_EQ(text.asNumber(), 0);
    EXPECT_FALSE(text.asLogical());
    EXPECT_TRUE(text.asDate().isEmpty());
    EXPECT_EQ(text.asArray(), nullptr);
    EXPECT_EQ(text.asObject(), nullptr);
    EXPECT_EQ(text.asCodeBlock(), nullptr);
    EXPECT_EQ(Value(12).asString(), "");
    // Only a logical can be true; the number 1 is not.
    EXPECT_FALSE(Value(1).isTrue());
    EXPECT_TRUE(Value(true).isTrue());
}

TEST(Value, AsIntegerTruncatesAndStaysInRange) {
    // The fraction is cut off towards zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(Value(2.9).asInteger(), 2);
    EXPECT_EQ(Value(-2.9).asInteger(), -2);
    EXPECT_EQ(Value(std::numeric_limits<double>::quiet_NaN()).asInteger(), 0);
    EXPECT_EQ(Value(std::numeric_limits<double>::infinity()).asInteger(), 0);
    // A finite number too large for the integer keeps its sign, unlike infinity, which gives 0. In
    // C++ casting such a double directly is undefined, so the range has to be checked before the
    // cast.
    EXPECT_GT(Value(1e300).asInteger(), 0);
    EXPECT_LT(Value(-1e300).asInteger(), 0);
    EXPECT_EQ(Value("7").asInteger(), 0);
}

TEST(Value, ObjectsAreReadBackAsTheirClass) {
    const auto error = std::make_shared<Error>("boom", 3);
    const Value value = error;
    EXPECT_EQ(value.as<Error>(), error);
    EXPECT_EQ(value.as<Error>()->description, "boom");
    // A value of another type gives a null pointer, so the result must be tested before use.
    EXPECT_EQ(Value("x").as<Error>(), nullptr);
}

TEST(Value, CopiesOfAnArrayShareIt) {
    Value a = Value::array({1, 2});
    Value shared = a;
    shared.set(1, "x");
    shared.append(3);
    EXPECT_EQ(a.at(1), Value("x"));
    EXPECT_EQ(a.len(), 3u);
    // An array inside an array is shared as well.
    Value outer = Value::array({a});
    // at() returns a handle to the same array a refers to, so the write through this temporary is
    // visible in a.
    outer.at(1).set(2, "y");
    EXPECT_EQ(a.at(2), Value("y"));
}

TEST(Value, ArrayPositionsAreOneBasedAndChecked) {
    Value a = Value::array({10, 20});
    EXPECT_EQ(a.at(1), Value(10));
    EXPECT_EQ(a.at(2), Value(20));
    EXPECT_TRUE(a.at(0).isNil());
    EXPECT_TRUE(a.at(3).isNil());
    // Writing outside the range neither grows the array nor changes it; the length is still 2
    // below.
    EXPECT_FALSE(a.set(0, 5));
    EXPECT_FALSE(a.set(3, 5));
    EXPECT_TRUE(a.set(2, 5));
    EXPECT_EQ(a.at(2), Value(5));
    EXPECT_EQ(a.len(), 2u);
    EXPECT_EQ(Value::newArray(3).len(), 3u);
    // Fresh positions hold nil, which is also what a position out of range reads as. Only len()
    // tells the two apart.
    EXPECT_TRUE(Value::newArray(3).at(3).isNil());
}

TEST(Value, ArrayEditingKeepsPositionsInRange) {
    Array array({Value(1), Value(2), Value(3)});
    EXPECT_TRUE(array.insert(1, 0));
    EXPECT_TRUE(array.insert(5, 4));  // len()+1 appends
    // The array is now {0, 1, 2, 3, 4}, so 6 is the last position an insert accepts.
    EXPECT_FALSE(array.insert(7, 9));
    EXPECT_FALSE(array.insert(0, 9));
    EXPECT_EQ(array.len(), 5u);
    EXPECT_EQ(array.get(1), Value(0));
    EXPECT_EQ(array.get(5), Value(4));
    EXPECT_TRUE(array.remove(1));
    EXPECT_FALSE(array.remove(0));
    // The removal left {1, 2, 3, 4}, so position 5, valid a moment ago, is refused.
    EXPECT_FALSE(array.remove(5));
    EXPECT_EQ(array.get(1), Value(1));
    // Growing from 4 to 6 fills the new positions with nil.
    array.resize(6);
    EXPECT_TRUE(array.get(6).isNil());
    array.clear();
    EXPECT_EQ(array.len(), 0u);
}

TEST(Value, ArrayAccessOnOtherTypesIsRefused) {
    Value text = "abc";
    // A length of 0 means that a loop from 1 to len() does nothing on a value that is no array.
    EXPECT_EQ(text.len(), 0u);
    EXPECT_TRUE(text.at(1).isNil());
    EXPECT_FALSE(text.set(1, 1));
    EXPECT_FALSE(text.append(1));
    EXPECT_EQ(text, Value("abc"));
}

TEST(Value, EqualityComparesContentAndReferencesByIdentity) {
    const Date day = Date::fromYmd(2024, 5, 6).value();
    const Value array = Value::array({1});
    const Value block = Value::codeBlock("{|| 1}");
    // Numbers are one type, so 1 equals 1.0, but nothing is converted: 1 differs from the text 1,
    // and nil differs from false, 0 and the empty text. Two arrays or blocks built alike are still
    // different.
    const struct {
        Value a, b;
        bool equal;
    } cases[] = {
        {Value(), Value(), true},
        {"a", "a", true},
        {"a", "A", false},
        {1, 1.0, true},
        {1, "1", false},
        {day, day, true},
        {day, day.addDays(1), false},
        {Date(), Date(), true},
        {true, true, true},
        {true, false, false},
        {Value(), false, false},
        {Value(), 0, false},
        {Value(), "", false},
        {array, array, true},
        {Value::array({1}), Value::array({1}), false},
        {block, block, true},
        {block, Value::codeBlock("{|| 1}"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.typeLetter() + " " + c.b.typeLetter());
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

TEST(Value, CodeBlocksKeepTheirSourceAndBody) {
    // The body receives its arguments as a list that may be empty, so the size is tested before
    // args[0] is read. The argument 2 gives 3.
    const Value block = Value::codeBlock("{|x| x + 1}", [](const ValueList& args) {
        return Value(args.empty() ? 0 : args[0].asNumber() + 1);
    });
    EXPECT_EQ(block.asCodeBlock()->source, "{|x| x + 1}");
    EXPECT_EQ(block.asCodeBlock()->body({Value(2)}), Value(3));
}

}  // namespace
}  // namespace orl
