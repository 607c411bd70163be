// Times of day as "hh:mm:ss" texts and numbers of seconds, and comparison and difference of
// points in time given as a date and a time text.
#pragma once

#include <string>

#include "orldapi/core/value.h"

namespace orl {

// The time text of a number of seconds: hours, minutes and seconds, each at least two digits.
// 360000 seconds or more write all hour digits ("100:00:00"); a negative number gives the text
// of its size with a leading "-" ("-00:00:03"); fractions of a second are cut off; anything
// that is not a finite number counts as 0 seconds.
ORLDAPI_API std::string SECTOCTIME(const Value& seconds);

// The seconds of a time text "hh:mm:ss", read at fixed places (characters 1-2, 4-5, 7-8);
// a piece that is missing or does not read as a number counts as 0, so does a non-text.
ORLDAPI_API double CTIMETOSEC(const Value& timeText);

// -1, 0 or 1 as the first point in time lies before, at or after the second. A value that is
// not a date counts as the empty date, which lies before every other date.
ORLDAPI_API int DATETIMECMP(const Value& date1, const Value& time1, const Value& date2,
                            const Value& time2);

// Seconds from the first point in time to the second; negative when the second lies before.
// The days between two dates count 0 when either is empty or not a date.
ORLDAPI_API double TIMEDIFFSEC(const Value& date1, const Value& time1, const Value& date2,
                               const Value& time2);

}  // namespace orl
