// Fuzz target: conditions and messages of user breakpoints. The first piece of the input is a
// breakpoint's condition, the second its message template; the later pieces are the
// debuggee's answers, in call order, while the program stops at the breakpoint again and
// again. Every hit must be one of the answers a stop can have.
#include <string>
#include <vector>

#include "fuzz_kernel.h"
#include "fuzz_support.h"
#include "orldapi/core/value_text.h"
#include "orldapi/session/breakpoint_record.h"
#include "orldapi/session/message_template.h"

namespace {

using namespace orl;
using namespace orl::fuzz;

constexpr const char* kFile = "MAIN.PRG";
constexpr int kLine = 10;
constexpr const char* kInvalidOpen = "Invalid Condition (";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> pieces = splitAt(inputText(data, size), kPieceSeparator);
    const std::string condition = pieces.front();
    const std::string messageTemplate = pieces.size() > 1 ? pieces[1] : BP_DEFAULT_TEMPLATE;
    pieces.erase(pieces.begin(), pieces.begin() + std::min<std::size_t>(2, pieces.size()));
    FuzzScope scope(pieces);
    FuzzKernel& kernel = scope.kernel();
    kernel.currentFile = kFile;
    kernel.currentLine = kLine;
    const auto session = loadedSession();

    FUZZ_CHECK(session->setBreakpoint(kFile, kLine).isTrue(), "the breakpoint is set");
    Value record = session->getBreakpointOfFile(kFile, kLine);
    record.set(BP_CONDITION, condition);
    record.set(BP_MESSAGE_ACTION, BP_MESSAGE_TO_SINK);
    record.set(BP_MESSAGE_TEMPLATE, messageTemplate);
    FUZZ_CHECK(session->modifyBreakpoint(kFile, record), "the record is taken");

    for (int hit = 1; hit <= 4 && (hit == 1 || kernel.piecesLeft() > 0); ++hit) {
        const std::string before =
            session->getBreakpointOfFile(kFile, kLine).at(BP_CONDITION).asString();
        const std::size_t evaluations = kernel.macroTexts.size();
        const std::size_t messages = scope.host().messages.size();
        bool stop = false;
        FUZZ_CHECK(session->ProcessUserBreakpoint(stop), "an active breakpoint at the position");
        const Value now = session->getBreakpointOfFile(kFile, kLine);
        FUZZ_CHECK(now.at(BP_HIT_COUNT) == Value(hit), "hit count " + show(now.at(BP_HIT_COUNT)));

        // The condition is kept, or marked invalid once.
        const std::string after = now.at(BP_CONDITION).asString();
        FUZZ_CHECK(after == before || (after == kInvalidOpen + before + ")" &&
                                       !contains(upper(before), upper(kInvalidOpen))),
                   "condition " + before + " became " + after);
        if (before == ".T." || before == ".F.")
            FUZZ_CHECK(kernel.macroTexts.size() == evaluations || before == ".T.",
                       "a literal condition is not evaluated");
        if (before == ".F.") FUZZ_CHECK(!stop, ".F. never stops");
        if (after != before) FUZZ_CHECK(stop, "an invalid condition stops");

        // A stop writes one message; a hit that runs on writes none.
        FUZZ_CHECK(scope.host().messages.size() == messages + (stop ? 1 : 0),
                   "messages for a hit that " + std::string(stop ? "stops" : "runs on"));
        if (stop && !contains(messageTemplate, "%"))
            FUZZ_CHECK(scope.host().messages.back() == messageTemplate,
                       "a template without expressions is the message");
    }
    return 0;
}
