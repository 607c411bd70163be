// The tervix command's reading of source files: a name that is no readable file (missing, a
// folder) is "cannot read the file" and a source over the size limit (a huge file, a device
// that never ends) is "file too large", both compile errors (exit 2) of every command that
// reads sources, never an internal error or a run out of memory.
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime_support.h"
#include "tervix/program.h"
#include "tervix/source_file.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;

const std::string kTervix = TERVIX_BINARY;

struct SourceCase {
    const char* name;
    const char* file;
    const char* message;
};

class UnreadableSource : public ::testing::TestWithParam<std::tuple<SourceCase, const char*>> {};

TEST_P(UnreadableSource, IsACompileErrorNamingTheFile) {
    const auto& [c, verb] = GetParam();
    test::ScratchDir dir;
    fs::create_directory(dir.path() + "/folder.tvx");
    // One byte over the limit, a sparse file: no disk is spent on it.
    dir.write("huge.tvx", "");
    fs::resize_file(dir.path() + "/huge.tvx", kMaxSourceBytes + 1);
    // A limit on the address space catches a reader that would grow without end (not under
    // the address sanitizer, whose shadow memory needs more than any such limit).
#if defined(__SANITIZE_ADDRESS__)
    const std::string limit;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    const std::string limit;
#else
    const std::string limit = "ulimit -v 4000000; ";
#endif
#else
    const std::string limit = "ulimit -v 4000000; ";
#endif
    std::string out;
    const int code = test::shell(limit + kTervix + " " + verb + " " + c.file, &out);
    EXPECT_EQ(code, kExitCompile) << out;
    EXPECT_NE(out.find(std::string(c.file) + ":1:1: error: " + c.message), std::string::npos)
        << out;
    EXPECT_FALSE(fs::exists(dir.path() + "/ORLFATAL.LOG"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableSource,
    ::testing::Combine(
        ::testing::Values(SourceCase{"missing", "missing.tvx", "cannot read the file"},
                          SourceCase{"folder", "folder.tvx", "cannot read the file"},
                          SourceCase{"overLimit", "huge.tvx", "file too large"},
                          SourceCase{"endlessDevice", "/dev/zero", "file too large"}),
        ::testing::Values("run", "check", "build")),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
    });

TEST(SourceFile, ASourceAtTheLimitIsRead) {
    test::ScratchDir dir;
    dir.write("full.tvx", "");
    fs::resize_file(dir.path() + "/full.tvx", kMaxSourceBytes);
    const SourceText s = readSourceFile(dir.path() + "/full.tvx");
    EXPECT_EQ(s.error, "");
    EXPECT_EQ(s.text.size(), kMaxSourceBytes);
}

}  // namespace
}  // namespace tvx
