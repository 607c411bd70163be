// A test that needs a tool the machine may lack (python3 with dbfread, libedit at build time):
// on a developer's machine it skips, saying what is missing; under CI (CI=true, as .ci/run sets
// it), where scripts/setup.sh has installed every tool, a missing one fails the test, so that
// a skip never hides a regression.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace orl::test {

inline bool runsUnderCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0' && std::string_view(ci) != "false" &&
           std::string_view(ci) != "0";
}

}  // namespace orl::test

// Ends the current test for a missing dependency: a skip, or a failure under CI.
#define SKIP_FOR_MISSING_DEPENDENCY(what)                                              \
    do {                                                                               \
        if (::orl::test::runsUnderCi())                                                \
            FAIL() << what << " (CI is set: scripts/setup.sh must have installed it)"; \
        GTEST_SKIP() << what;                                                          \
    } while (false)
