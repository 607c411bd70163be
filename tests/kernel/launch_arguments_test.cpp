// How the load's arguments become the debuggee's file, command line and environment.
#include "orldapi/kernel/launch_arguments.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "temp_dir.h"

namespace orl::kernel {
namespace {

using Strings = std::vector<std::string>;

// Each row runs as a test of its own. The result must match expected in order and length, so an
// empty argument counts as much as a filled one.
struct ArgumentCase {
    const char* name;
    Value arguments;
    Strings expected;
};

class ProgramArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ProgramArguments, AreSplitAsACommandLineOrTakenByElement) {
    EXPECT_EQ(programArguments(GetParam().arguments), GetParam().expected);
}

// In "quoted", the quotes keep the blank of "two words", an empty pair still yields an empty
// argument, and a quote opened inside a word joins on to it, so x"y z" gives xy z. Array elements
// are not split: five give four arguments, since nil is dropped, true becomes .T. and the empty
// text stays. The zero byte needs the explicit length 5, or std::string itself would stop at ab.
INSTANTIATE_TEST_SUITE_P(
    Forms, ProgramArguments,
    ::testing::Values(
        ArgumentCase{"nil", Value(), {}}, ArgumentCase{"empty_text", "", {}},
        ArgumentCase{"blanks", "  a\tbb   c ", {"a", "bb", "c"}},
        ArgumentCase{"quoted", "run \"two words\" \"\" x\"y z\"", {"run", "two words", "", "xy z"}},
        ArgumentCase{
            "array", Value::array({"a b", 42, Value(), true, ""}), {"a b", "42", ".T.", ""}},
        ArgumentCase{"number", 7, {"7"}},
        ArgumentCase{"zero_byte_cuts", Value::array({std::string("ab\0cd", 5)}), {"ab"}}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) {
        return std::string(info.param.name);
    });

std::string valueOf(const Strings& environment, const std::string& name) {
    // Searching for the name plus "=" keeps a longer name with the same start from matching. Only
    // the first "=" ends the name, so ORL_KERNEL_TEST_NEW=a=b gives a=b.
    const auto found =
        std::find_if(environment.begin(), environment.end(),
                     [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
    return found == environment.end() ? "<none>" : found->substr(name.size() + 1);
}

TEST(DebuggeeEnvironment, IsTheHostsWithOverridesAndTheChannelVariable) {
    ::setenv("ORL_KERNEL_TEST_KEPT", "host", 1);
    ::setenv("ORL_KERNEL_TEST_REPLACED", "host", 1);
    ::setenv("TERVIX_DEBUG_FD", "99", 1);
    // TERVIX_DEBUG_FD still holds 99 at this call and must come out as 3. The last three elements
    // are not name=value texts.
    const Strings environment =
        debuggeeEnvironment(Value::array({"ORL_KERNEL_TEST_REPLACED=mine",
                                          "ORL_KERNEL_TEST_NEW=a=b", "=nameless", "no equals", 5}),
                            3);
    ::unsetenv("TERVIX_DEBUG_FD");
    EXPECT_EQ(valueOf(environment, "ORL_KERNEL_TEST_KEPT"), "host");
    EXPECT_EQ(valueOf(environment, "ORL_KERNEL_TEST_REPLACED"), "mine");
    EXPECT_EQ(valueOf(environment, "ORL_KERNEL_TEST_NEW"), "a=b");
    EXPECT_EQ(valueOf(environment, "TERVIX_DEBUG_FD"), "3");
    // valueOf sees the first match only, so a leftover 99 behind the 3 would show up just in this
    // count.
    EXPECT_EQ(
        std::count_if(environment.begin(), environment.end(),
                      [](const std::string& e) { return e.rfind("TERVIX_DEBUG_FD=", 0) == 0; }),
        1);
    EXPECT_EQ(std::count(environment.begin(), environment.end(), "=nameless"), 0);
    EXPECT_EQ(std::count(environment.begin(), environment.end(), "no equals"), 0);
}

TEST(ProgramFile, ExeIsAddedOrDroppedToFindTheFile) {
    const test::TempDir directory;
    const std::string bare = directory.write("app", "");
    const std::string withExe = directory.write("tool.exe", "");
    ::mkdir(directory.file("folder.exe").c_str(), 0755);
    EXPECT_EQ(resolveProgramFile(bare), bare);
    EXPECT_EQ(resolveProgramFile(bare + ".exe"), bare);
    // The ending is recognised in capitals too, although the file found is plain app.
    EXPECT_EQ(resolveProgramFile(bare + ".EXE"), bare);
    EXPECT_EQ(resolveProgramFile(directory.file("tool")), withExe);
    EXPECT_EQ(resolveProgramFile(withExe), withExe);
    EXPECT_EQ(resolveProgramFile(directory.file("missing.exe")), std::nullopt);
    // Existing is not enough: a folder is no program file, even with the right ending.
    EXPECT_EQ(resolveProgramFile(directory.file("folder.exe")), std::nullopt);
    EXPECT_EQ(resolveProgramFile(""), std::nullopt);
}

}  // namespace
}  // namespace orl::kernel
