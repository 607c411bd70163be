// EXTRACTPROCNAMEANDLINE: prefix, procedure and line of call-stack entries.
#include "orldapi/util/call_location.h"

#include <gtest/gtest.h>

#include "orldapi/core/value_text.h"

namespace orl {
namespace {

TEST(ExtractProcNameAndLine, TakesEntriesApart) {
    const Value kept = "kept";
    const struct {
        Value entry;
        Value prefix, procedure, line;
    } cases[] = {
        // Only the first ":" separates the prefix.
        {"3:(I)DBGLIST:INIT 120", "3", "(I)DBGLIST:INIT", "120"},
        // The code-block marker is removed.
        {"2:(B)(I)X:Y 17", "2", "(I)X:Y", "17"},
        // Without ":" the prefix keeps its value.
        {"MAIN 12", kept, "MAIN", "12"},
        // Without a blank the procedure keeps its value and the line gets the rest.
        {"7:MAIN", "7", kept, "MAIN"},
        // The prefix is not trimmed; the rest is.
        {" 4 : MAIN  9 ", " 4 ", "MAIN", "9"},
        // The line is everything after the first blank.
        {"1:MAIN 12 extra", "1", "MAIN", "12 extra"},
        {"", kept, kept, ""},
        {":", "", kept, ""},
        // An entry that is no text reads as "".
        {Value(), kept, kept, ""},
        {12, kept, kept, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(valueToText(c.entry));
        Value procedure = kept, line = kept, prefix = kept;
        EXPECT_TRUE(EXTRACTPROCNAMEANDLINE(c.entry, procedure, line, prefix).isNil());
        EXPECT_EQ(prefix, c.prefix);
        EXPECT_EQ(procedure, c.procedure);
        EXPECT_EQ(line, c.line);
    }
}

TEST(ExtractProcNameAndLine, AKeptProcedureLosesItsCodeBlockMarkerToo) {
    Value procedure = "(B)MAIN", line, prefix;
    EXTRACTPROCNAMEANDLINE("5:17", procedure, line, prefix);
    EXPECT_EQ(procedure, Value("MAIN"));
    EXPECT_EQ(line, Value("17"));
    // A procedure variable that holds no text stays as it is.
    Value nil;
    EXTRACTPROCNAMEANDLINE("5:17", nil, line, prefix);
    EXPECT_TRUE(nil.isNil());
}

TEST(ExtractProcNameAndLine, RemovesTheMarkerWhereItStands) {
    // A marker that is not in front is removed, not the first three characters of the name.
    Value procedure, line, prefix;
    EXTRACTPROCNAMEANDLINE("1:(I)(B)X 3", procedure, line, prefix);
    EXPECT_EQ(procedure, Value("(I)X"));
}

}  // namespace
}  // namespace orl
