// The main job: a small program that uses the library and prints what it computes.
#include <iostream>

#include "orldapi/orldapi.h"

int main() {
    using namespace orl;
    const auto session = DEBUGAPI().New();
    std::cout << "OrlDapi session created; handle " << valueToText(session->handle) << "\n";
    std::cout << "numbers: " << numberToText(42) << " " << numberToText(0.1) << "\n";
    std::cout << "array:   " << valueToText(Value::array({1, "two", true, Value::array({3})}))
              << "\n";
    return 0;
}
