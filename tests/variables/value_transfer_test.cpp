// Value transfer texts: the array text reader (CHARA2VAR, CHARA2VARADDELEM) and the literals
// by which values are written into expressions sent to the debuggee.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "orldapi/core/date.h"
#include "orldapi/core/error.h"
#include "orldapi/core/value_text.h"
#include "orldapi/variables/records.h"

namespace orl {
namespace {

TEST(ArrayText, ReadsTheTextFormsOfArrays) {
    struct Case {
        const char* text;
        const char* expected;  // the read array in its text form; "NIL" for none
    };
    const Case cases[] = {
        // The forms the callers read.
        {R"({"A", "B"})", R"({"A", "B"})"},
        {"{}", "{}"},
        {R"({{"Customer", 1}, {"Base", 2}})", R"({{"Customer", 1}, {"Base", 2}})"},
        {"{.T., .F.}", "{.T., .F.}"},
        {"NIL", "NIL"},
        // Quoted texts keep blanks, periods, commas and braces.
        {R"({"a b", "x.y", "p,q", "}{"})", R"({"a b", "x.y", "p,q", "}{"})"},
        // Unquoted numbers, fractions included; NIL; other words as texts.
        {"{1.5, -2, 3, 1e3}", "{1.5, -2, 3, 1000}"},
        {"{ 12 , NIL, abc }", R"({12, NIL, "abc"})"},
        // Nesting of any depth goes into the right sub-array.
        {R"({{{"deep", {4}}, 1}, 2})", R"({{{"deep", {4}}, 1}, 2})"},
        {"{1, {2, {3, {4}}}, 5}", "{1, {2, {3, {4}}}, 5}"},
        // An empty quoted text is an element.
        {R"({"", "x"})", R"({"", "x"})"},
        // Text around the outermost array is not read; an unfinished array keeps what was complete.
        {R"(x "y" {7} z)", "{7}"},
        {"{1},{2}", "{1}"},
        {"{1,2", "{1}"},
        {"{1,,2}", "{1, 2}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valueToText(CHARA2VAR(c.text, "A")), c.expected);
    }
}

// Each text element is written in a delimiter it does not contain, so the array text form
// reads back to the same array, through CHARA2VAR and through the core's reader alike.
TEST(ArrayText, TextElementsReadBackFromTheTextForm) {
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"plain", R"({"plain", 1})"},
        {R"(say "hi")", R"({'say "hi"', 1})"},
        {R"(both ' and ")", R"({[both ' and "], 1})"},
        // Every closing character: adjacent pieces, each in a delimiter it does not contain.
        {R"(a"b'c]d)", R"({[a"b'c]"]d", 1})"},
        {R"("']"'])", R"({["']']"'"']", 1})"},
        {"", R"({"", 1})"},
        {"[x], {y}", R"({"[x], {y}", 1})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Value array = Value::array({c.text, 1});
        const std::string written = valueToText(array);
        EXPECT_EQ(written, c.written);
        for (const Value& read : {CHARA2VAR(written, "A"), textToValue(written, "A")}) {
            ASSERT_EQ(read.len(), 2u);
            EXPECT_EQ(read.at(1), Value(c.text));
            EXPECT_EQ(read.at(2), Value(1));
        }
    }
}

TEST(ArrayText, NestingBeyondTheDepthLimitIsReadAsNil) {
    // A garbled answer of a million braces once built a chain of arrays so deep that freeing
    // it overflowed the stack.
    const std::string garbled(1000000, '{');
    EXPECT_EQ(CHARA2VAR(garbled, "A").len(), 1u);
    // Levels within the limit are read; a deeper array (its text, quotes included) is NIL.
    const std::string inner = std::string(300, '{') + R"("}{", 1)" + std::string(300, '}');
    Value read = CHARA2VAR("{" + inner + ", 7}", "A");
    ASSERT_EQ(read.len(), 2u);
    EXPECT_EQ(read.at(2), Value(7));
    std::size_t depth = 1;
    for (Value level = read.at(1); level.isArray(); level = level.at(1)) ++depth;
    EXPECT_EQ(depth, 256u);
}

TEST(ArrayText, QuotedElementsAreTextsAndUnquotedOnesAreValues) {
    const Value read = CHARA2VAR(R"({"1", 1, ".T.", .T.})");
    ASSERT_EQ(read.len(), 4u);
    EXPECT_EQ(read.at(1), Value("1"));
    EXPECT_EQ(read.at(2), Value(1));
    EXPECT_EQ(read.at(3), Value(".T."));
    EXPECT_EQ(read.at(4), Value(true));
}

TEST(ArrayText, AGivenArrayIsFilledAndReturned) {
    const Value target = Value::array({0});
    const Value read = CHARA2VAR("{1, 2}", "A", target);
    EXPECT_EQ(read, target);
    EXPECT_EQ(valueToText(target), "{0, 1, 2}");
    EXPECT_EQ(CHARA2VAR("no brace", "A", target), target);
    EXPECT_TRUE(CHARA2VAR(Value{}).isNil());
    EXPECT_TRUE(CHARA2VAR(42).isNil());
}

TEST(ArrayText, AddElementPlacesAtTheDepthOfTheCounters) {
    Value result = Value::array({1, Value::array({Value::array()})});
    Value levels = Value::array({2, 1, 0});
    Value text = "x";
    Value type = "C";
    CHARA2VARADDELEM(text, type, result, levels);
    EXPECT_EQ(valueToText(result), R"({1, {{"x"}}})");
    EXPECT_EQ(valueToText(levels), "{2, 1, 1}");
    EXPECT_EQ(text, Value(""));
    EXPECT_EQ(type, Value("N"));

    Value none = Value::array();
    Value number = "5";
    CHARA2VARADDELEM(number, type, result, none);
    EXPECT_EQ(valueToText(result), R"({1, {{"x"}}})");
    // Counters that point outside the arrays place nothing.
    Value wrong = Value::array({9, 0});
    CHARA2VARADDELEM(number, type, result, wrong);
    EXPECT_EQ(valueToText(result), R"({1, {{"x"}}})");
}

TEST(SourceLiteral, WritesEveryValueThatHasALiteral) {
    struct Case {
        Value value;
        const char* literal;
    };
    const Case cases[] = {
        {"abc", "[abc]"},
        {"", "[]"},
        {"a]b", R"("a]b")"},
        {R"(a]"b'c)", R"('a]"b'+['c])"},
        {"]\"'", R"(']"'+['])"},
        {"line\r\nnext", "[line]+Chr(13)+Chr(10)+[next]"},
        {"\\$HANDLE0000001A", "[\\]+[$HANDLE0000001A]"},
        {42, "42"},
        {-3.5, "-3.5"},
        {1e20, "100000000000000000000"},
        {1.5e-7, "0.00000015"},
        {true, ".T."},
        {false, ".F."},
        {Value{}, "NIL"},
        {*Date::fromYmd(2024, 12, 24), R"(SToD("20241224"))"},
        {Date(), R"(SToD("        "))"},
        {Value::array({1, "a", Value::array({false})}), "{1,[a],{.F.}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        const auto literal = toSourceLiteral(c.value);
        ASSERT_TRUE(literal.has_value());
        EXPECT_EQ(*literal, c.literal);
    }
}

TEST(SourceLiteral, NumbersReadBackExactly) {
    for (const double number : {0.1, -2.5e-300, 123456789.125, 9.87e25, 1.0 / 3}) {
        SCOPED_TRACE(number);
        const auto literal = toSourceLiteral(number);
        ASSERT_TRUE(literal.has_value());
        EXPECT_EQ(literal->find_first_of("eE"), std::string::npos);
        EXPECT_EQ(parseNumber(*literal), number);
    }
}

TEST(SourceLiteral, ValuesWithoutALiteralHaveNone) {
    Value cyclic = Value::array({1});
    cyclic.append(cyclic);
    const Value none[] = {Value(std::make_shared<Error>("x")),
                          Value::codeBlock("{|| Quit()}"),
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          cyclic,
                          Value::array({Value(std::make_shared<Error>("x"))})};
    for (const Value& value : none) {
        SCOPED_TRACE(value.typeLetter());
        EXPECT_FALSE(toSourceLiteral(value).has_value());
    }
    cyclic.asArray()->clear();  // breaks the cycle, so the array is freed
}

}  // namespace
}  // namespace orl
