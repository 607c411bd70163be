// The value-to-text serialisation and the text-to-value conversion, letter by letter, and
// the text helpers beside them.
#include "orldapi/core/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "orldapi/core/error.h"
#include "value_printer.h"

namespace orl {
namespace {

// Runs values through the conversions to text and back, mostly as tables of input and expected
// result. The type letter passed to textToValue chooses the reading, and text that does not fit
// gives a neutral value instead of an error. Arrays and code blocks compare by identity, so their
// results are checked by element, source or written text. ymd builds the dates and expects a valid
// day, since it takes the value without testing for one.
Date ymd(int y, int m, int d) { return Date::fromYmd(y, m, d).value(); }

TEST(ValueText, WritesEveryTypeInItsTextForm) {
    // A text is written bare on its own but quoted inside an array, where blanks and commas would
    // otherwise be ambiguous. An empty date becomes eight blanks, the width of a written date. A
    // date inside an array is bare digits, with nothing to mark it as a date.
    const struct {
        Value value;
        std::string text;
    } cases[] = {
        {Value(), "NIL"},
        {true, ".T."},
        {false, ".F."},
        {42, "42"},
        {-7, "-7"},
        {1e15, "1000000000000000"},
        {0.25, "0.25"},
        {ymd(2024, 3, 7), "20240307"},
        {Date(), "        "},
        {"a \"b\" c", "a \"b\" c"},
        {"", ""},
        {Value(std::make_shared<Error>("x")), "ERROR"},
        {Value::codeBlock("{|| 1}"), "{|| 1}"},
        {Value::array(), "{}"},
        {Value::array({1, "two", true, Value()}), "{1, \"two\", .T., NIL}"},
        {Value::array({Value::array({"a", 1}), Value::array({})}), "{{\"a\", 1}, {}}"},
        {Value::array({"a b", " c "}), "{\"a b\", \" c \"}"},
        {Value::array({ymd(2024, 3, 7), 0.5}), "{20240307, 0.5}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valueToText(c.value), c.text);
    }
}

TEST(ValueText, ReadsEveryLetter) {
    // Logicals ignore case and outer blanks, and whatever is not true reads as false. A date needs
    // exactly the eight-digit form, so 2024-03-07 gives the empty date. The letter U gives nil
    // whatever the text, while C, M, O and the unknown letter Q hand the text back.
    const struct {
        std::string text;
        std::string letter;
        Value expected;
    } cases[] = {
        {"NIL", "U", Value()},
        {"anything", "U", Value()},
        {".T.", "L", true},
        {".F.", "L", false},
        {" .t. ", "L", true},
        {"nonsense", "L", false},
        {"42", "N", 42},
        {"  -3.5  ", "N", -3.5},
        {"1e3", "N", 1000},
        {"12abc", "N", 12},
        {"abc", "N", 0},
        {"", "N", 0},
        {"20240307", "D", ymd(2024, 3, 7)},
        {" 20240307 ", "D", ymd(2024, 3, 7)},
        {"        ", "D", Date()},
        {"2024-03-07", "D", Date()},
        {" text kept ", "C", " text kept "},
        {"memo", "M", "memo"},
        {"DBGLIST", "O", "DBGLIST"},
        {"?", "Q", "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter + " " + c.text);
        EXPECT_EQ(textToValue(c.text, c.letter), c.expected);
    }
}

TEST(ValueText, ReadsCodeBlocksAsTheirSource) {
    const Value block = textToValue("{|x| x}", "B");
    ASSERT_TRUE(block.isCodeBlock());
    EXPECT_EQ(block.asCodeBlock()->source, "{|x| x}");
}

TEST(ValueText, WholeNumbersHaveNoDecimalPointOthersTheShortestDigits) {
    // Negative zero loses its sign. The sum 0.1 + 0.2 needs all 17 digits because it is a
    // different double from 0.3, whereas 0.1 is already unique with one digit.
    const struct {
        double number;
        std::string text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-1, "-1"},
        {100, "100"},
        {4294967295.0, "4294967295"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {1.0 / 3, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456.789, "123456.789"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numberToText(c.number), c.text);
    }
}

TEST(ValueText, PlainNumberTextsHaveNoExponent) {
    // The exponent is written out as zeros: 1.5e-7 becomes six zeros after the point and then 15.
    // NaN and the infinities have no plain digits and give an empty text.
    const struct {
        double number;
        std::string text;
    } cases[] = {
        {42, "42"},
        {-2.5, "-2.5"},
        {1e20, "100000000000000000000"},
        {-1.25e21, "-1250000000000000000000"},
        {1.5e-7, "0.00000015"},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {-std::numeric_limits<double>::infinity(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numberToPlainText(c.number), c.text);
    }
    // Every digit stays: the plain text reads back to the same double.
    for (const double n : {9.87e25, -2.5e-300, std::numeric_limits<double>::max()})
        EXPECT_EQ(parseNumber(numberToPlainText(n)), n);
}

TEST(ValueText, LocalizedTextsUnderTheClassicLocale) {
    // Numbers, dates and logicals by the locale; every other value in its text form.
    EXPECT_EQ(valueToLocalizedText(1234.5), "1234.5");
    // The classic locale writes month, day and a two-digit year.
    EXPECT_EQ(valueToLocalizedText(ymd(2024, 12, 24)), "12/24/24");
    // Here a logical is the locale's word, not the .F. that valueToText writes.
    EXPECT_EQ(valueToLocalizedText(false), "false");
    EXPECT_EQ(valueToLocalizedText(Value()), "NIL");
    EXPECT_EQ(valueToLocalizedText(Value::array({1, "a"})), R"({1, "a"})");
}

TEST(ValueText, NumberTextsReadBackToTheSameDouble) {
    // The list reaches both ends of the range, from the smallest denormal to the largest double.
    // 1e17 + 1 is rounded to 1e17 before the test sees it, as doubles of that size lie 16 apart.
    for (const double n :
         {0.1, 1.0 / 3, 2.0 / 3, 1e-300, 6.02214076e23, -123.456, 1e17 + 1,
          std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()}) {
        SCOPED_TRACE(numberToText(n));
        EXPECT_EQ(textToValue(numberToText(n), "N").asNumber(), n);
    }
}

TEST(ValueText, ReadsArrayTexts) {
    const Value nested = textToValue("{{\"a\", 1}, {\"b\", 2}}", "A");
    ASSERT_EQ(nested.len(), 2u);
    EXPECT_EQ(nested.at(1).at(1), Value("a"));
    EXPECT_EQ(nested.at(1).at(2), Value(1));
    EXPECT_EQ(nested.at(2).at(1), Value("b"));
    EXPECT_EQ(nested.at(2).at(2), Value(2));

    // Blanks inside quotes are kept, blanks between elements do not count.
    const Value texts = textToValue("  { \" a b \" ,'c,d' ,  .T., .f., NIL, -1.5 }", "A");
    ASSERT_EQ(texts.len(), 6u);
    EXPECT_EQ(texts.at(1), Value(" a b "));
    // Single quotes delimit a text too, and the comma inside them does not separate elements.
    EXPECT_EQ(texts.at(2), Value("c,d"));
    EXPECT_EQ(texts.at(3), Value(true));
    EXPECT_EQ(texts.at(4), Value(false));
    EXPECT_TRUE(texts.at(5).isNil());
    EXPECT_EQ(texts.at(6), Value(-1.5));

    const Value deep = textToValue("{1, {2, {3, {4}}}}", "A");
    // Each at(2) steps one array inwards, to {2, {3, {4}}}, then {3, {4}}, then {4}, whose first
    // element is 4.
    EXPECT_EQ(deep.at(2).at(2).at(2).at(1), Value(4));
    EXPECT_EQ(textToValue("{}", "A").len(), 0u);
    // The type has to be checked as well, because nil also has the length 0.
    EXPECT_TRUE(textToValue("{}", "A").isArray());
}

TEST(ValueText, ArrayTextsWithoutABraceOrGarbledReadSafely) {
    // Text without a brace gives nil, not an empty array, so callers can tell the two apart.
    EXPECT_TRUE(textToValue("NIL", "A").isNil());
    EXPECT_TRUE(textToValue("", "A").isNil());
    // Unclosed texts and quotes end with the text.
    const Value open = textToValue("{1, \"abc", "A");
    ASSERT_EQ(open.len(), 2u);
    EXPECT_EQ(open.at(2), Value("abc"));
    // The outer array holds a single element, the array opened by the second brace; the end of the
    // text closes all three.
    EXPECT_EQ(textToValue("{{{", "A").len(), 1u);
    // An unquoted word stays a text.
    EXPECT_EQ(textToValue("{abc}", "A").at(1), Value("abc"));
    // Very deep nesting is cut off instead of exhausting the stack.
    const std::string tower = std::string(10000, '{') + std::string(10000, '}');
    // Only the outermost type is checked, so the depth at which reading stops is not fixed by this
    // test.
    EXPECT_TRUE(textToValue(tower, "A").isArray());
}

TEST(ValueText, ArraysReadBackFromTheirText) {
    const Value array = Value::array(
        {1, -2.5, "a b", "", true, false, Value(), Value::array({"x", Value::array({3})})});
    const Value back = textToValue(valueToText(array), "A");
    // The arrays differ by identity, so their texts are compared. The reads that follow look at
    // elements directly, which would reveal a change that both texts happen to hide.
    EXPECT_EQ(valueToText(back), valueToText(array));
    EXPECT_EQ(back.at(3), Value("a b"));
    EXPECT_EQ(back.at(8).at(2).at(1), Value(3));
}

TEST(ValueText, AnArrayHoldingItselfIsWrittenOnce) {
    Value array = Value::array({1});
    array.append(array);
    // The marker {...} stands where the array meets itself while it is still being written.
    EXPECT_EQ(valueToText(array), "{1, {...}}");
    array.set(2, Value());  // break the cycle so the array is freed
}

TEST(ValueText, AnArrayHeldTwiceIsWrittenTwice) {
    const Value inner = Value::array({1});
    // Only an array still being written counts as a cycle. One that is finished must be forgotten
    // again, or the second {1} would wrongly become {...}.
    EXPECT_EQ(valueToText(Value::array({inner, inner})), "{{1}, {1}}");
}

TEST(ValueText, ParseNumberReadsTheLeadingNumber) {
    // Reading stops at the first character that cannot continue the number: 1,5 gives 1 and 0x10
    // gives 0. An exponent without digits is dropped, so 1e and 1e+ both give 1. Without any digit
    // the result is 0, which cannot be told from a written 0.
    const struct {
        std::string text;
        double expected;
    } cases[] = {
        {"42", 42}, {"  42  ", 42}, {"+7", 7}, {"-7", -7}, {"3.25x", 3.25}, {".5", 0.5},
        {"5.", 5},  {"1e2", 100},   {"1e", 1}, {"1e+", 1}, {"2E-1", 0.2},   {"", 0},
        {"abc", 0}, {"-", 0},       {".", 0},  {"1,5", 1}, {"\t9", 9},      {"0x10", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseNumber(c.text), c.expected);
    }
}

TEST(ValueText, TrimsBlanksAndChangesCase) {
    // Tabs, carriage returns and line feeds count as blanks at the ends; the blank between a and b
    // stays.
    EXPECT_EQ(trim("  a b \t\r\n"), "a b");
    EXPECT_EQ(trimLeft("  a  "), "a  ");
    EXPECT_EQ(trimRight("  a  "), "  a");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(trim(""), "");
    // Only letters change; the colon and the digit pass through.
    EXPECT_EQ(upper("Static:1"), "STATIC:1");
    EXPECT_EQ(lower("Static:1"), "static:1");
}

}  // namespace
}  // namespace orl
