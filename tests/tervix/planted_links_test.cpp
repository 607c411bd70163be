// Files the runtime and `tervix build` write into a folder another user may write to: a
// symbolic link (or a FIFO) planted under the file's name is never written through. The logs
// are refused with a message and the program keeps its exit code; an executable replaces the
// link itself, leaving what it pointed at as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>

#include "runtime_support.h"
#include "tervix/safe_write.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;

const std::string kTervix = TERVIX_BINARY;

constexpr const char* kFailing = "PROCEDURE Main\n   ? 1 / 0\nRETURN\n";
constexpr const char* kHello = "PROCEDURE Main\n   ? \"hello\"\nRETURN\n";
constexpr const char* kVictimText = "the victim's own text\n";

// The victim's text, or the start of what overwrote it.
std::string victimText(const test::ScratchDir& dir) {
    return dir.read("other/victim").substr(0, 80);
}

// The names in the folder, to see that nothing was left behind.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Builds an executable of a program, then damages its image's format word so that loading it
// is a fault of the runtime itself (exit code 3, ORLFATAL.LOG).
void buildDamagedExecutable(const test::ScratchDir& dir, const std::string& name) {
    dir.write("hello.tvx", kHello);
    std::string out;
    ASSERT_EQ(test::shell(kTervix + " build -o " + name + " hello.tvx", &out), 0) << out;
    std::fstream exe(dir.path() + "/" + name, std::ios::binary | std::ios::in | std::ios::out);
    exe.seekg(-16, std::ios::end);
    const std::streamoff tail = exe.tellg();
    unsigned char size[8];
    exe.read(reinterpret_cast<char*>(size), 8);
    std::uint64_t payload = 0;
    for (int i = 0; i < 8; ++i) payload |= static_cast<std::uint64_t>(size[i]) << (8 * i);
    exe.seekp(tail - static_cast<std::streamoff>(payload));
    exe.write("\xff\xff\xff\xff", 4);
    ASSERT_TRUE(exe.good());
}

struct LogCase {
    const char* name;
    const char* log;
    bool victimExists;  // false: a dangling link, whose target must not be created
    int exitCode;
};

class PlantedLog : public ::testing::TestWithParam<LogCase> {};

TEST_P(PlantedLog, IsNotWrittenThroughTheLinkAndTheExitCodeStays) {
    const LogCase& c = GetParam();
    test::ScratchDir dir;
    fs::create_directory(dir.path() + "/other");
    const std::string victim = dir.path() + "/other/victim";
    if (c.victimExists) dir.write("other/victim", kVictimText);
    fs::create_symlink(victim, dir.path() + "/" + c.log);
    std::string command;
    if (c.exitCode == kExitFatal) {
        buildDamagedExecutable(dir, "damaged.exe");
        command = "./damaged.exe";
    } else {
        dir.write("failing.tvx", kFailing);
        command = kTervix + " run failing.tvx";
    }

    std::string out;
    EXPECT_EQ(test::shell(command, &out), c.exitCode) << out;
    EXPECT_NE(out.find(std::string(c.log) + " not written"), std::string::npos) << out;
    EXPECT_TRUE(fs::is_symlink(dir.path() + "/" + c.log));
    if (c.victimExists)
        EXPECT_EQ(victimText(dir), kVictimText);
    else
        EXPECT_FALSE(fs::exists(victim)) << "created through the dangling link";
}

INSTANTIATE_TEST_SUITE_P(
    Logs, PlantedLog,
    ::testing::Values(LogCase{"error", "ORLERROR.LOG", true, kExitError},
                      LogCase{"errorDangling", "ORLERROR.LOG", false, kExitError},
                      LogCase{"fatal", "ORLFATAL.LOG", true, kExitFatal},
                      LogCase{"fatalDangling", "ORLFATAL.LOG", false, kExitFatal}),
    [](const auto& info) { return std::string(info.param.name); });

// The opening the fatal-signal handler uses too: only a regular file of the name, fresh.
TEST(LogFile, OpensOnlyARegularFileOfItsOwnName) {
    test::ScratchDir dir;
    dir.write("victim", kVictimText);
    fs::create_symlink(dir.path() + "/victim", dir.path() + "/LINK.LOG");
    ASSERT_EQ(::mkfifo((dir.path() + "/FIFO.LOG").c_str(), 0600), 0);
    dir.write("OLD.LOG", "a log of an earlier run, longer than the new one\n");

    errno = 0;
    EXPECT_EQ(openLogFile("LINK.LOG"), -1);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(openLogFile("FIFO.LOG"), -1) << "a FIFO nobody reads neither blocks nor is written";
    EXPECT_EQ(dir.read("victim"), kVictimText);

    for (const char* name : {"OLD.LOG", "NEW.LOG"}) {
        const int fd = openLogFile(name);
        ASSERT_GE(fd, 0) << name;
        EXPECT_EQ(::write(fd, "new\n", 4), 4);
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "not inherited by child processes";
        ::close(fd);
        EXPECT_EQ(dir.read(name), "new\n") << name;
    }
}

// A log another user left in a folder both may write to (/tmp) would be theirs to read, the
// values of the program's variables in it: it is not written.
TEST(LogFile, RefusesALogOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    test::ScratchDir dir;
    dir.write("OTHER.LOG", kVictimText);
    ASSERT_EQ(::chown((dir.path() + "/OTHER.LOG").c_str(), 65534, 65534), 0);
    errno = 0;
    EXPECT_EQ(openLogFile("OTHER.LOG"), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(dir.read("OTHER.LOG"), kVictimText);

    dir.write("failing.tvx", kFailing);
    dir.write("ORLERROR.LOG", kVictimText);
    ASSERT_EQ(::chown((dir.path() + "/ORLERROR.LOG").c_str(), 65534, 65534), 0);
    std::string out;
    EXPECT_EQ(test::shell(kTervix + " run failing.tvx", &out), kExitError) << out;
    EXPECT_NE(out.find("ORLERROR.LOG not written: a file of another user"), std::string::npos)
        << out;
    EXPECT_EQ(dir.read("ORLERROR.LOG"), kVictimText);
}

struct OutputCase {
    const char* name;
    bool victimExists;  // false: a dangling link
};

class PlantedOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(PlantedOutput, TheExecutableReplacesTheLinkAndTheVictimStays) {
    test::ScratchDir dir;
    dir.write("hello.tvx", kHello);
    fs::create_directory(dir.path() + "/other");
    const std::string victim = dir.path() + "/other/victim";
    if (GetParam().victimExists) {
        dir.write("other/victim", kVictimText);
        fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
    }
    fs::create_symlink(victim, dir.path() + "/app.exe");
    const std::set<std::string> before = namesIn(dir.path());

    std::string out;
    ASSERT_EQ(test::shell(kTervix + " build -o app.exe hello.tvx", &out), 0) << out;
    EXPECT_FALSE(fs::is_symlink(dir.path() + "/app.exe"));
    ASSERT_TRUE(fs::is_regular_file(dir.path() + "/app.exe"));
    EXPECT_EQ(fs::status(dir.path() + "/app.exe").permissions() & fs::perms::all,
              static_cast<fs::perms>(0755));
    EXPECT_EQ(test::shell("./app.exe", &out), 0);
    EXPECT_EQ(out, "hello\n");
    EXPECT_EQ(namesIn(dir.path()), before) << "no temporary left beside the executable";
    if (GetParam().victimExists) {
        EXPECT_EQ(victimText(dir), kVictimText);
        EXPECT_EQ(fs::status(victim).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    } else {
        EXPECT_FALSE(fs::exists(victim)) << "created through the dangling link";
    }
}

INSTANTIATE_TEST_SUITE_P(Build, PlantedOutput,
                         ::testing::Values(OutputCase{"toAFile", true},
                                           OutputCase{"dangling", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BuildOutput, AFailedWriteLeavesNoTemporaryBehind) {
    test::ScratchDir dir;
    dir.write("hello.tvx", kHello);
    fs::create_directory(dir.path() + "/app.exe");
    const std::set<std::string> before = namesIn(dir.path());
    std::string out;
    EXPECT_EQ(test::shell(kTervix + " build -o app.exe hello.tvx", &out), 1);
    EXPECT_NE(out.find("cannot write app.exe"), std::string::npos) << out;
    EXPECT_EQ(namesIn(dir.path()), before);
    EXPECT_TRUE(fs::is_directory(dir.path() + "/app.exe"));
}

}  // namespace
}  // namespace tvx
