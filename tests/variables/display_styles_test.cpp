// Display styles: the style and type-cast tables, choosing a style, and the value text of
// every typed variable in every style (localized forms through the C++ global locale).
#include <gtest/gtest.h>

#include <locale>

#include "orldapi/core/date.h"
#include "orldapi/core/value_text.h"
#include "orldapi/variables/typed_variables.h"

namespace orl {
namespace {

// A variable of the type letter whose system data hold the value text.
VariablePtr typed(const char* letter, const char* valueText) {
    // Full length, like the records a debuggee variable keeps; the fields not set here take their
    // defaults in createVar.
    Value data = Value::newArray(SD_LENGTH);
    data.set(SD_NAME, "v");
    data.set(SD_VALUE_TEXT, valueText);
    data.set(SD_TYPE, letter);
    // The letter is used twice: here it chooses the class, and in SD_TYPE it becomes the data type
    // that style rows are looked up by.
    return DBGVariable::createVar(letter, nullptr, data);
}

std::string styled(const VariablePtr& var, int style) {
    // Written straight into the representation, past the check of setVarStyleIndex, so a style
    // that the type does not offer can be tried as well.
    var->getRepresentation()->style = style;
    return var->getValueStr().asString();
}

// Reaches the protected table rows.
class RowReader : public DBGVariable {
public:
    using DBGVariable::listDisplayStyles;
    using DBGVariable::listTypeCasts;
};

std::shared_ptr<RowReader> rowReader(const char* letter) {
    auto var = create<RowReader>();
    // One class serves all letters because the rows are found by data type and not by class.
    var->setDataType(letter);
    return var;
}

// A locale with a decimal comma, "." between groups of three digits and German logicals.
class GermanPunctuation : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with the value 3, not the digit '3'. The last group size repeats, so 1234567
    // is split into 1.234.567.
    std::string do_grouping() const override { return "\3"; }
    std::string do_truename() const override { return "wahr"; }
    std::string do_falsename() const override { return "falsch"; }
};

// Installs a global locale for the lifetime of the guard.
class GlobalLocale {
public:
    // std::locale::global returns the locale it replaces, which the destructor puts back, even
    // when a test leaves early on a failed ASSERT.
    explicit GlobalLocale(const std::locale& locale) : previous_(std::locale::global(locale)) {}
    ~GlobalLocale() { std::locale::global(previous_); }
    // A copy would restore the locale a second time, possibly over one installed since.
    GlobalLocale(const GlobalLocale&) = delete;
    GlobalLocale& operator=(const GlobalLocale&) = delete;

private:
    std::locale previous_;
};

TEST(DisplayStyles, ValueTextsByTypeAndStyle) {
    struct Case {
        const char* letter;
        const char* valueText;
        int style;
        const char* expected;
    };
    // Hexadecimal and bit forms have a fixed width of 32 bits, so 255 is filled up to 0x000000FF
    // and -1 wraps to 0xFFFFFFFF. Characters give two digits and a blank, the last one included;
    // "\xff" must be read as unsigned to give "FF ". A style that the type lacks falls back to the
    // default text, as 4 does for a date.
    const Case cases[] = {
        {"N", "255", 1, "255"},
        {"N", "255", 4, "0x000000FF"},
        {"N", "255", 8, "0b00000000000000000000000011111111"},
        {"N", "-1", 4, "0xFFFFFFFF"},
        {"N", "2.5", 1, "2.5"},
        // Decimal notation, never the exponent form.
        {"N", "1e20", 1, "100000000000000000000"},
        {"N", "0.0000001", 1, "0.0000001"},
        {"N", "-1.25e21", 1, "-1250000000000000000000"},
        {"N", "255", 64, "255"},  // a style the type does not offer: the default text
        {"D", "20241224", 1, "20241224"},
        {"D", "20241224", 32, "D:24 M:12 Y:2024"},
        {"D", "20241224", 4, "20241224"},
        {"L", ".T.", 1, ".T."},
        {"L", ".F.", 8, ".F."},
        {"U", "NIL", 1, "NIL"},
        {"U", "NIL", 2, "NIL"},
        {"C", "AB", 4, "41 42 "},
        {"C", "", 4, ""},
        {"C", "\xff", 4, "FF "},
        {"C", "AB", 1, "AB"},
        {"C", " as written ", 2, " as written "},
        {"B", "{|| x}", 2, "{|| x}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.letter) + " " + c.valueText + " style " +
                     std::to_string(c.style));
        EXPECT_EQ(styled(typed(c.letter, c.valueText), c.style), c.expected);
    }
}

TEST(DisplayStyles, LocalizedFormsFollowTheGlobalLocale) {
    {
        // Fixes the locale, so the expectations do not depend on what the process started with.
        // The block ends the guard before the next one is installed.
        const GlobalLocale classic(std::locale::classic());
        EXPECT_EQ(styled(typed("N", "1234567.5"), 2), "1234567.5");
        EXPECT_EQ(styled(typed("L", ".T."), 2), "true");
        EXPECT_EQ(styled(typed("D", "20241224"), 2), "12/24/24");
        // An empty date gives eight blanks, as wide as "12/24/24", so columns keep their width.
        EXPECT_EQ(styled(typed("D", ""), 2), "        ");
    }
    // The locale owns the facet it is given.
    const GlobalLocale german(std::locale(std::locale::classic(), new GermanPunctuation));
    // The locale is read when the text is built, so the same input now gets groups and a comma.
    // Grouping starts at four digits, which leaves 999 unchanged, and very large or small numbers
    // keep decimal notation here too.
    EXPECT_EQ(styled(typed("N", "1234567.5"), 2), "1.234.567,5");
    EXPECT_EQ(styled(typed("N", "-1234"), 2), "-1.234");
    EXPECT_EQ(styled(typed("N", "999"), 2), "999");
    EXPECT_EQ(styled(typed("N", "1e20"), 2), "100.000.000.000.000.000.000");
    EXPECT_EQ(styled(typed("N", "0.0000001"), 2), "0,0000001");
    EXPECT_EQ(styled(typed("L", ".F."), 2), "falsch");
    // The default style ignores the locale and keeps the plain point.
    EXPECT_EQ(styled(typed("N", "1234567.5"), 1), "1234567.5");
}

TEST(DisplayStyles, StyleRowsPerType) {
    struct Case {
        const char* letter;
        std::vector<std::string> names;
    };
    // The order is part of the contract, because setVarStyleIndex takes a position in this row:
    // for "N", position 3 is hexadecimal and 4 is bit.
    const Case cases[] = {
        {"N",
         {"DEBUG_STYLE_DEFAULT", "DEBUG_STYLE_LOCALIZED", "DEBUG_STYLE_HEXADECIMAL",
          "DEBUG_STYLE_BIT"}},
        {"A", {"DEBUG_STYLE_DEFAULT", "DEBUG_STYLE_ELEMENTS"}},
        {"O", {"DEBUG_STYLE_DEFAULT", "DEBUG_STYLE_ELEMENTS", "DEBUG_STYLE_USER"}},
        {"D", {"DEBUG_STYLE_DEFAULT", "DEBUG_STYLE_LOCALIZED", "DEBUG_STYLE_DECOMPOSED"}},
        {"C", {"DEBUG_STYLE_DEFAULT", "DEBUG_STYLE_HEXADECIMAL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        const Value names = rowReader(c.letter)->getDisplayStyles();
        ASSERT_EQ(names.len(), c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(names.at(i + 1), Value(c.names[i]));
        // A fresh variable has the default style, which stands first in these rows, hence index 1.
        EXPECT_EQ(rowReader(c.letter)->getVarStyleIndex(), 1);
    }
    // Types without a row answer NIL for the names, index 0 for the position, and false when a
    // style is chosen.
    for (const char* letter : {"M", "WA"}) {
        SCOPED_TRACE(letter);
        EXPECT_TRUE(rowReader(letter)->getDisplayStyles().isNil());
        EXPECT_EQ(rowReader(letter)->getVarStyleIndex(), 0);
        EXPECT_FALSE(rowReader(letter)->setVarStyleIndex(1));
    }
}

TEST(DisplayStyles, TheStyleRowIsBuiltAnewForEveryCall) {
    const auto var = rowReader("N");
    Value row = var->listDisplayStyles();
    ASSERT_EQ(row.len(), 3u);
    EXPECT_EQ(row.at(1), Value("N"));
    EXPECT_EQ(row.at(2).at(4), Value(8));
    // Writes into the nested list of style numbers. If the table handed out its own arrays, the
    // next call would return 99 in place of 1.
    row.at(2).set(1, 99);
    EXPECT_EQ(var->listDisplayStyles().at(2).at(1), Value(1));
}

TEST(DisplayStyles, SetVarStyleIndexChoosesByPosition) {
    const auto array = rowReader("A");
    // The result is false although the style is set, while position 1 below answers true. A caller
    // who wants to know whether the choice took effect has to look at the style.
    EXPECT_FALSE(array->setVarStyleIndex(2));
    EXPECT_EQ(array->getRepresentation()->style, DEBUG_STYLE_ELEMENTS);
    EXPECT_EQ(array->getVarStyleIndex(), 2);
    EXPECT_TRUE(array->setVarStyleIndex(1));
    EXPECT_EQ(array->getRepresentation()->style, DEBUG_STYLE_DEFAULT);
    // Positions outside the row choose nothing.
    const auto number = rowReader("N");
    // Starts from the bit style, so a rejected position can be seen to leave the style alone and
    // not reset it to the default. The text "2" is rejected too: positions are not converted from
    // text.
    ASSERT_TRUE(number->setVarStyleIndex(4));
    for (const Value& position : {Value(0), Value(5), Value(-1), Value{}, Value("2")}) {
        SCOPED_TRACE(valueToText(position));
        EXPECT_FALSE(number->setVarStyleIndex(position));
        EXPECT_EQ(number->getRepresentation()->style, DEBUG_STYLE_BIT);
    }
    // 32 is a date style that the numeric row lacks, so no position matches and the index is 0.
    number->getRepresentation()->style = 32;
    EXPECT_EQ(number->getVarStyleIndex(), 0);
}

TEST(DisplayStyles, TypeCastRows) {
    // The row is the type letter followed by the list of cast names. Arrays have no casts and
    // answer NIL.
    const Value numeric = rowReader("N")->listTypeCasts();
    EXPECT_EQ(valueToText(numeric), R"({"N", {"numeric", "bit", "byte", "word", "dword", "exp"}})");
    EXPECT_EQ(valueToText(rowReader("C")->listTypeCasts()), R"({"C", {"char", "word", "dword"}})");
    EXPECT_EQ(valueToText(rowReader("D")->listTypeCasts()), R"({"D", {"date"}})");
    EXPECT_EQ(valueToText(rowReader("L")->listTypeCasts()), R"({"L", {"logic"}})");
    EXPECT_TRUE(rowReader("A")->listTypeCasts().isNil());
    // The table is shared; a caller's changes do not reach it.
    numeric.at(2).set(1, "changed");
    EXPECT_EQ(rowReader("N")->listTypeCasts().at(2).at(1), Value("numeric"));
}

TEST(DisplayStyles, SetRangeAndParseString) {
    const auto var = typed("N", "7");
    // setRange returns the variable itself, so calls can be chained. It stores the start and count
    // in the representation and leaves the value alone.
    EXPECT_EQ(var->setRange(11, 10), var);
    EXPECT_EQ(var->getRepresentation()->startPos, 11);
    EXPECT_EQ(var->getRepresentation()->len, 10);
    const auto numeric = std::dynamic_pointer_cast<DbgNumericVariable>(var);
    ASSERT_NE(numeric, nullptr);
    EXPECT_TRUE(numeric->parseString());
    EXPECT_EQ(numeric->getValueStr(), Value("7"));
    EXPECT_EQ(numeric->getValue(), Value(7));
}

TEST(DisplayStyles, SetVarResetsTheStyle) {
    const auto var = typed("N", "255");
    // Position 3 of the numeric row is hexadecimal. Without the reset in setVar the text below
    // would be 0x00000010 and not 16.
    var->setVarStyleIndex(3);
    var->setVar(typed("N", "16"));
    EXPECT_EQ(var->getValueStr(), Value("16"));
}

TEST(TypedVariables, ClassFunctionsMakeTheirClasses) {
    EXPECT_EQ(DBGNUMERICVARIABLE().New()->className(), "DbgNumericVariable");
    EXPECT_EQ(DBGDATEVARIABLE().New()->className(), "DbgDateVariable");
    EXPECT_EQ(DBGLOGICVARIABLE().New()->className(), "DbgLogicVariable");
    EXPECT_EQ(DBGUNDEFVARIABLE().New()->className(), "DbgUndefVariable");
    EXPECT_EQ(DBGCHARVARIABLE().New()->className(), "DbgCharVariable");
    EXPECT_EQ(DBGVARREPRESENTATION().className(), "DbgVarRepresentation");
    // The class does not decide the data type: without system data even a date variable reports
    // "U".
    const auto date = DBGDATEVARIABLE().New(nullptr, Value{});
    EXPECT_EQ(date->getDataType(), Value("U"));
}

TEST(TypedVariables, DeepCopiesKeepTheirClass) {
    for (const char* letter : {"N", "D", "L", "U", "C"}) {
        SCOPED_TRACE(letter);
        // The text "1" is no date or logical, which does not matter, since what is compared is the
        // class and the original. A copy made as the base class would lose the type's own value
        // texts.
        const auto var = typed(letter, "1");
        const auto copy = std::dynamic_pointer_cast<DBGVariable>(var->deepCopy());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->className(), var->className());
        EXPECT_EQ(copy->getOriginal(), copy);
    }
}

}  // namespace
}  // namespace orl
