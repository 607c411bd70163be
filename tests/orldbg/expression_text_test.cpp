// A line comment at the end of an expression is cut before the debugger wraps the expression;
// the same characters inside a text, or a block comment, stay.
#include <gtest/gtest.h>

#include <string>

#include "tools/orldbg/cli/expression_text.h"

namespace {

TEST(ExpressionText, ALineCommentAtTheEndIsCutTextsAndBlockCommentsStay) {
    struct Case {
        const char* typed;
        const char* wrappable;
    };
    const Case cases[] = {
        {"oQueue:pop() // the first", "oQueue:pop()"},
        {"nTotal * 2&& doubled", "nTotal * 2"},
        {"\"a // b\" + c // d", "\"a // b\" + c"},
        {"'x && y' + [// z]", "'x && y' + [// z]"},
        {"aList[1] // first", "aList[1]"},
        {"a /* // */ + b", "a /* // */ + b"},
        {"\"an open text // here", "\"an open text // here"},
        {"1 + 2", "1 + 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orldbg::cli::withoutTrailingComment(c.typed), c.wrappable) << c.typed;
}

}  // namespace
