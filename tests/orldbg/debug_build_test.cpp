// The temporary builds of a .tvx and the debugger's end by a signal: removeTemporaryBuilds
// leaves no folder behind, also when a build runs at that moment or a command goes on to make
// another one (the signal's thread ends the process while the commands' thread still works).
// Each case runs in a child process of its own: the end it begins is for good.
#include "tools/orldbg/debug_build.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fresh TMPDIR for the builds, and a program to build in it.
class DebugBuildEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orldbg-build-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directory(root_ / "tmp");
        ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("TMPDIR");
        fs::remove_all(root_);
    }

    // A program of `lines` lines: a long one takes the compiler a while.
    fs::path program(int lines) const {
        const fs::path path = root_ / "long.tvx";
        std::ofstream out(path);
        out << "PROCEDURE Main()\n   LOCAL n := 0\n";
        for (int i = 0; i < lines; ++i) out << "   n := n + " << i << "\n";
        out << "RETURN\n";
        return path;
    }

    bool temporaryIsEmpty() const { return fs::is_empty(root_ / "tmp"); }

    // Whether this process has a child that runs (a zombie does not); a child belongs to the
    // thread that started it.
    static bool hasRunningChild() {
        for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
            std::ifstream list(task.path() / "children");
            for (pid_t child = 0; list >> child;) {
                std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
                std::string text;
                std::getline(stat, text);
                const std::size_t close = text.rfind(')');
                if (close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z')
                    return true;
            }
        }
        return false;
    }

    fs::path root_;
};

TEST_F(DebugBuildEnd, NoBuildIsMadeOnceTheEndHasBegun) {
    const fs::path source = program(3);
    EXPECT_EXIT(
        {
            orldbg::removeTemporaryBuilds();
            std::string error;
            const std::optional<orldbg::DebugBuild> build =
                orldbg::DebugBuild::make(source.string(), error);
            // The process ends as a signal ends it, without the build's destructor.
            std::_Exit(!build && temporaryIsEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DebugBuildEnd, ABuildThatRunsIsKilledAndItsFolderRemoved) {
    const fs::path source = program(300000);
    EXPECT_EXIT(
        {
            std::thread building([&] {
                std::string error;
                [[maybe_unused]] auto build = orldbg::DebugBuild::make(source.string(), error);
                std::this_thread::sleep_for(1h);  // the end comes first
            });
            building.detach();
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            while (!hasRunningChild() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(1ms);
            std::this_thread::sleep_for(50ms);  // the compiler at work
            const bool wasBuilding = hasRunningChild();
            orldbg::removeTemporaryBuilds();
            const bool stopped = !hasRunningChild();
            const bool empty = temporaryIsEmpty();
            std::this_thread::sleep_for(200ms);  // nothing more comes into the folder
            std::_Exit(wasBuilding && stopped && empty && temporaryIsEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
