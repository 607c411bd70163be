// Fuzz target: handle texts. Every line of the input is read as a handle text with
// _DBGSTRHANDLETONUM and as a number whose handle text HANDLETOSTR writes; both directions
// must agree wherever a text names a handle.
#include <cctype>
#include <cmath>
#include <string>

#include "fuzz_support.h"
#include "orldapi/core/value_text.h"
#include "orldapi/variables/records.h"

namespace {

using namespace orl;
using namespace orl::fuzz;

constexpr std::size_t kMarkerLength = 8;
constexpr std::size_t kDigits = 8;

bool isHex(const std::string& text) {
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

void checkLine(const std::string& line) {
    const Value handle = _DBGSTRHANDLETONUM(line);
    FUZZ_CHECK(handle.isNumber(), line);
    const double number = handle.asNumber();
    FUZZ_CHECK(number >= 0 && number < 4294967296.0 && std::trunc(number) == number,
               "a handle is a 32-bit number: " + line + " gave " + show(handle));

    const std::string text = HANDLETOSTR(handle);
    FUZZ_CHECK(text.size() == kMarkerLength + kDigits && text.starts_with("\\$HANDLE") &&
                   isHex(text.substr(kMarkerLength)),
               "handle text " + text);
    FUZZ_CHECK(_DBGSTRHANDLETONUM(text) == handle, "handle text " + text + " reads back");
    // A text of the marker's length and one to eight hexadecimal digits names the handle
    // those digits give, whatever their case.
    if (line.size() > kMarkerLength) {
        const std::string digits = trim(line.substr(kMarkerLength));
        if (!digits.empty() && digits.size() <= kDigits && isHex(digits))
            FUZZ_CHECK(text.substr(text.size() - digits.size()) == upper(digits) &&
                           text.substr(kMarkerLength, kDigits - digits.size()) ==
                               std::string(kDigits - digits.size(), '0'),
                       line + " gave " + text);
    }
    // A number written as a handle text reads back when it is a 32-bit handle.
    const double written = parseNumber(line);
    if (written >= 0 && written < 4294967296.0 && std::trunc(written) == written)
        FUZZ_CHECK(_DBGSTRHANDLETONUM(HANDLETOSTR(written)) == Value(written),
                   "the handle text of " + line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const std::string& line : splitAt(inputText(data, size), '\n')) checkLine(line);
    return 0;
}
