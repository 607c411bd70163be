// Calendar dates with day arithmetic; the empty date is allowed.
#pragma once

#include <compare>
#include <optional>
#include <string>

#include "orldapi/core/export.h"

namespace orl {

class ORLDAPI_API Date {
public:
    Date() = default;  // the empty date
    static std::optional<Date> fromYmd(int year, int month, int day);
    // Eight digits "yyyymmdd"; anything else (blanks, "") gives the empty date.
    static Date fromText(const std::string& text);
    static Date today();

    bool isEmpty() const { return !day_.has_value(); }
    int year() const;
    int month() const;
    int day() const;

    // "yyyymmdd"; eight blanks for the empty date.
    std::string toText() const;

    Date addDays(long days) const;
    // Days from other to this (this - other); 0 when either date is empty.
    long operator-(const Date& other) const;

    bool operator==(const Date& other) const = default;
    std::strong_ordering operator<=>(const Date& other) const;

private:
    explicit Date(long dayNumber) : day_(dayNumber) {}
    std::optional<long> day_;  // days since 1970-01-01
};

}  // namespace orl
