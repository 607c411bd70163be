// A front end that sees only the installed library: one header, one imported target.
#include <orldapi/orldapi.h>

#include <iostream>
#include <string>

namespace {

int failures = 0;

void expect(bool ok, const std::string& what) {
    std::cout << (ok ? "ok     " : "FAILED ") << what << "\n";
    if (!ok) ++failures;
}

}  // namespace

int main() {
    using namespace orl;
    const auto session = DEBUGAPI().New();
    expect(session != nullptr && session->handle == Value(0), "a new session has handle 0");
    expect(!session->load("missing.exe"), "the refusing kernel loads nothing");

    const auto command = DBGCOMMAND().New(session);
    expect(command->_execute("help") == Value("help rvl vl"), "the command line answers help");
    expect(STCONV("Public") == Value(16), "storage-type names convert to codes");
    expect(valueToText(Value::array({1, "two", true})) == "{1, \"two\", .T.}",
           "values have their text form");

    std::cout << (failures == 0 ? "consumer: all checks passed" : "consumer: checks failed")
              << "\n";
    return failures == 0 ? 0 : 1;
}
