// Fuzz target: every line of the input is evaluated as a debugger text in a small prepared
// frame (locals, a static, a private, a public, an object, a block, two handles), with a
// budget so nothing can loop for ever. Each answers a value or an error; the program stays
// stopped where it was and runs on to its end afterwards.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "tervix/builtins/builtins.h"
#include "tervix/evaluate.h"
#include "tervix/frames.h"
#include "tervix/program.h"
#include "tervix/runtime.h"

namespace {

constexpr const char* kProgram = R"tvx(
STATIC sCount := 3
CLASS Person
   VAR cName := "Miller", nAge := 40
   METHOD init, show
ENDCLASS
METHOD Person:init(c)
   IF c != NIL
      ::cName := c
   ENDIF
RETURN Self
METHOD Person:show()
RETURN ::cName + " " + Str(::nAge)
PROCEDURE Main
   LOCAL nCount := 42, cName := "abc", aItems := {1, "two", {3, .T.}, NIL}
   LOCAL oPerson := Person():new(), bAdd := {|x| x + nCount}, dBorn := SToD("19841224")
   PRIVATE pVar := "private"
   PUBLIC gVar := 7
   Stop()
   ? nCount, cName, Len(aItems), sCount
RETURN
)tvx";

std::vector<std::string>* gLines = nullptr;

class Resolver : public tvx::HandleResolver {
public:
    tvx::Value* locate(std::uint32_t handle) override {
        if (handle == 0x1A) return first;
        if (handle == 0xF001) return &container;
        return nullptr;
    }
    tvx::Value* first = nullptr;
    tvx::Value container;
};

tvx::Value stop(tvx::NativeContext& c) {
    tvx::Thread& th = c.thread();
    const std::size_t frames = th.frames.size();
    const tvx::Value* sp = th.sp;
    Resolver resolver;
    for (tvx::VariableInfo& v : tvx::frameLocals(th, frames - 1))
        if (v.name == "aItems") resolver.first = v.location;
    tvx::EvaluationOptions options;
    options.resolver = &resolver;
    options.budget = 2000;
    for (const std::string& line : *gLines) {
        const tvx::Evaluation e = tvx::evaluateInFrame(th, frames - 1, line, options);
        FUZZ_CHECK(e.ok || !e.description.empty(), "a failed evaluation names its error: " + line);
        FUZZ_CHECK(th.frames.size() == frames, "the stopped frame is on top again: " + line);
        FUZZ_CHECK(th.sp == sp, "the stack is as it was: " + line);
    }
    return tvx::Value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines = orl::fuzz::splitAt(orl::fuzz::inputText(data, size), '\n');
    if (lines.size() > 64) lines.resize(64);
    gLines = &lines;
    std::string out;
    tvx::Runtime rt;
    rt.capture = &out;
    rt.maxText = 1u << 16;
    rt.maxArray = 1u << 12;
    rt.intern("STOP")->native = stop;
    const auto errors = tvx::loadTexts(rt, {{"frame.tvx", kProgram}});
    FUZZ_CHECK(errors.empty(), "the prepared program compiles");
    // The program itself may end in an error (an evaluation may have changed its variables),
    // but it ends.
    const int code = tvx::runProgram(rt, {});
    FUZZ_CHECK(code == 0 || code == 1, "the program ends normally or with an error");
    gLines = nullptr;
    return 0;
}
