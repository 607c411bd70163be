// Fields of a table: their definition and the neutral values read from and written to them.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace tvx::tables {

// A calendar day as a Julian day number (2000-01-01 is 2451545), the numbering the
// runtime's date values use; 0 is the empty date.
struct Day {
    std::int64_t julian = 0;
    bool empty() const { return julian == 0; }
    friend bool operator==(Day, Day) = default;
};

// The Julian day number of a proleptic Gregorian date; 0 when the date does not exist
// (month 13, February 30) or lies outside years 1 to 9999.
std::int64_t julianDay(int year, int month, int day);

struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
};
CivilDate civilDate(std::int64_t julian);

// A field's value: a text (character fields), a number (numeric), a day (date) or a
// logical.
using FieldValue = std::variant<std::string, double, Day, bool>;

// The value kinds by type letter: 'C', 'N', 'D', 'L'.
char typeLetter(const FieldValue& v);

// A field as created and as read from a header. Names are stored upper case.
struct FieldSpec {
    std::string name;
    char type = 'C';  // 'C', 'N', 'D' or 'L'
    int len = 0;
    int dec = 0;
    friend bool operator==(const FieldSpec&, const FieldSpec&) = default;
};

}  // namespace tvx::tables
