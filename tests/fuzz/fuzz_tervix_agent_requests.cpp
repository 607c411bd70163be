// Fuzz target: requests to the debug agent as a kernel might send them, answered at a real stop
// (a frame with locals, a static, a private, a public, an array and an object whose handles the
// agent gave out first). Every piece of the input is the value text of one array, the function's
// name and its arguments; the agent answers each with the request's sequence, the stopped frame
// stays on top and the stack as it was. Run commands and evaluations are left out (they run the
// program: the evaluator has a fuzz target of its own), and so are new containers (they live as
// long as the program).
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "orldapi/core/value_text.h"
#include "tervix/builtins/builtins.h"
#include "tervix/debug/agent_state.h"
#include "tervix/program.h"
#include "tervix/runtime.h"

namespace {

constexpr const char* kProgram = R"tvx(
STATIC sCount := 3
CLASS Base
   VAR nId := 7
ENDCLASS
CLASS Person FROM Base
   VAR cName := "Miller"
ENDCLASS
PROCEDURE Main
   LOCAL nCount := 42, cName := "abc", aItems := {1, "two", {3, .T.}, NIL}
   LOCAL oPerson := Person():new(), bAdd := {|x| x + nCount}
   PRIVATE pVar := "private"
   PUBLIC gVar := 7
   Stop()
   ? nCount, cName, Len(aItems), sCount
RETURN
)tvx";

std::vector<std::string>* gPieces = nullptr;

bool leftOut(const std::string& function) {
    return function == "_DBGGO" || function == "_DBGSTEPOVER" || function == "_DBGSTEPINTO" ||
           function == "_DBGSTEPBACK" || function == "_DBGREDOSTEPOVER" ||
           function == "_DBGEXECUTEMACRO" || function == "_DBGCONNEWNIL";
}

tvx::Value stop(tvx::NativeContext& c) {
    tvx::Thread& th = c.thread();
    const std::size_t frames = th.frames.size();
    const tvx::Value* sp = th.sp;
    int ends[2];
    FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0, "a socket pair");
    {
        tvx::debug::Agent agent(c.rt(), ends[0]);
        // The handles of every variable and of the object's members exist before the requests.
        (void)agent.answer(orl::Value::array({1, "_DBGGETVARLIST", 1, "*", 0}));
        (void)agent.answer(orl::Value::array({1, "_DBGGETMEMBER", 5, 1}));
        for (const std::string& piece : *gPieces) {
            const orl::Value parsed = orl::textToValue(piece, "A");
            if (!parsed.isArray() || leftOut(parsed.at(1).asString())) continue;
            orl::Value request = orl::Value::array({1});
            for (std::size_t i = 1; i <= parsed.len(); ++i) request.append(parsed.at(i));
            const orl::Value answer = agent.answer(request);
            FUZZ_CHECK(answer.isArray() && answer.len() >= 2 && answer.at(1) == orl::Value(1),
                       "answered with its sequence: " + piece + " -> " + orl::fuzz::show(answer));
            FUZZ_CHECK(th.frames.size() == frames, "the stopped frame is on top again: " + piece);
            FUZZ_CHECK(th.sp == sp, "the stack is as it was: " + piece);
        }
    }
    ::close(ends[0]);
    ::close(ends[1]);
    return tvx::Value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> pieces =
        orl::fuzz::splitAt(orl::fuzz::inputText(data, size), orl::fuzz::kPieceSeparator);
    if (pieces.size() > 64) pieces.resize(64);
    gPieces = &pieces;
    std::string out;
    tvx::Runtime rt;
    rt.capture = &out;
    rt.intern("STOP")->native = stop;
    const auto errors = tvx::loadTexts(rt, {{"/fuzz/frame.tvx", kProgram}});
    FUZZ_CHECK(errors.empty(), "the prepared program compiles");
    const int code = tvx::runProgram(rt, {});
    FUZZ_CHECK(code == 0, "the program ends normally after its stop");
    gPieces = nullptr;
    return 0;
}
