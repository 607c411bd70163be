// Fuzz target: any bytes as a Tervix source file are parsed and compiled; the answer is a
// list of errors or a program, never a crash or a hang. A program that compiles also goes
// through the executable image and back, and must compile to the same routines again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "tervix/image.h"
#include "tervix/program.h"
#include "tervix/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string source = orl::fuzz::inputText(data, size);
    tvx::Runtime rt;
    const auto errors = tvx::loadTexts(rt, {{"fuzz.tvx", source}});
    for (const auto& e : errors) {
        FUZZ_CHECK(!e.message.empty(), "an error without a message");
        FUZZ_CHECK(!tvx::formatDiagnostic(e).empty(), "an error without a text");
    }
    if (!errors.empty()) return 0;
    const std::string image = tvx::serializeProgram(rt, true);
    tvx::Runtime loaded;
    std::string why;
    FUZZ_CHECK(tvx::deserializeProgram(loaded, image, why),
               "the image of a compiled program reads back: " + why);
    FUZZ_CHECK(loaded.routines.size() == rt.routines.size(), "the image keeps every routine");
    FUZZ_CHECK(tvx::serializeProgram(loaded, true) == image,
               "an image read back writes the same bytes");
    return 0;
}
