// The platform layer: string resources, path conventions both ways, process and module
// queries, message files on real files, directory listings and the message sink.
#include "orldapi/platform/platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

#include "kernel_fixture.h"
#include "temp_dir.h"

namespace orl {
namespace {

// Each known id is compared with its full text, so a changed space, colon or capital in a resource
// fails here. The leading blank or comma in texts such as 501 and 502 is part of the expected
// value.
TEST(StringResources, EveryIdHasItsExactText) {
    const std::map<int, std::string> expected = {
        {1, "help     : displays list of commands"},
        {2, "vl <var> : creates a variable list"},
        {3, "rvl      : refreshes a variable list"},
        {400, "help rvl vl"},
        {256, "OS System error"},
        {257, "File has no debug information"},
        {258, "Invalid handle"},
        {259, "Debug-Application cannot be started"},
        {260, "Debug-Interface is used by another application"},
        {261, "Debug-Application terminated"},
        {262, "File could not be opened"},
        {263, "Debuggee was stopped"},
        {264, "Unknown Exception"},
        {265, "No connection to debugge"},
        {266, "Pipe cannot be created"},
        {267, "Pipe cannot be connected"},
        {268, "Pipe communication error: conn"},
        {269, "Pipe communication error:trans"},
        {270, "Pipe communication error:exit"},
        {271, "Pipe communication error:flush"},
        {272, "Pipe communication error:disc"},
        {273, "Error creating debuggee process"},
        {274, "Invalid process info"},
        {275, "Invalid debug info"},
        {276, "User interface not running"},
        {277, "The answer is too large (over 64 MiB)"},
        {278, "Debuggee is stopped by a signal"},
        {279, "Debuggee did not answer in time"},
        {500, "Program terminated"},
        {501, " by CTRL-C Exception"},
        {502, ", Exit Code: "},
        {503, " Exit Code not available"},
        {504, "Exception"},
        {505, " abnormally, see "},
        {506, "File was not compiled/linked with Tervix debug information"},
        {507, "Possible DLL version conflict"},
        {508, "the debugger's channel carries at most 64 MiB per message"},
        {509, "SIGCONT lets it go on"},
        {510, "it may hang; a stop request or a kill ends the wait"},
    };
    Platform host;
    for (const auto& [id, text] : expected) {
        // The trace puts the id into a failure message; without it, a mismatch inside the loop
        // would not say which entry failed.
        SCOPED_TRACE(id);
        EXPECT_EQ(host.stringResource(id), text);
    }
    // The unknown ids sit next to the known ranges: 4 follows 3, 255 and 280 enclose 256 to 279,
    // 399 and 401 enclose 400, and 499 and 511 enclose 500 to 510. Zero and a negative id are
    // covered too. An unknown id must answer an empty text.
    for (const int unknown : {0, 4, 255, 280, 399, 401, 499, 511, -1}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(host.stringResource(unknown), "");
    }
}

TEST(PathConventions, AnswerBothWays) {
    const PathConventions posix = PathConventions::posix();
    const PathConventions windows = PathConventions::windows();
    EXPECT_EQ(posix.pathListSeparator, ':');
    EXPECT_EQ(windows.pathListSeparator, ';');
    EXPECT_EQ(posix.directorySeparator, '/');
    EXPECT_EQ(windows.directorySeparator, '\\');
    // Each row gives a name and the four expected answers. Only a convention's own separator
    // counts, so "dir/prog" has a directory for posix but none for windows. A windows absolute
    // path needs a drive letter, a colon and a backslash: "C:prog.exe" lacks the backslash, and
    // "1:\prog" has a directory part but no letter as its drive.
    const struct {
        std::string name;
        bool posixDirectory, windowsDirectory;
        bool posixAbsolute, windowsAbsolute;
    } cases[] = {
        {"prog", false, false, false, false},
        {"dir/prog", true, false, false, false},
        {"dir\\prog", false, true, false, false},
        {"/usr/bin/prog", true, false, true, false},
        {"C:\\bin\\prog.exe", false, true, false, true},
        {"c:\\prog.exe", false, true, false, true},
        {"C:prog.exe", false, false, false, false},
        {"1:\\prog", false, true, false, false},
        {"", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(posix.containsDirectory(c.name), c.posixDirectory);
        EXPECT_EQ(windows.containsDirectory(c.name), c.windowsDirectory);
        EXPECT_EQ(posix.isAbsolute(c.name), c.posixAbsolute);
        EXPECT_EQ(windows.isAbsolute(c.name), c.windowsAbsolute);
    }
}

// A fresh Platform starts with "/x" as an absolute path. After setConventions the same installed
// object must answer by the windows rules, which shows that the conventions belong to the platform
// object and can be replaced while it is in use.
TEST(PathConventions, ThePlatformAnswersWithTheConventionsItWasGiven) {
    const auto host = std::make_shared<Platform>();
    test::PlatformGuard guard(host);
    EXPECT_TRUE(platform().conventions().isAbsolute("/x"));
    platform().setConventions(PathConventions::windows());
    EXPECT_FALSE(platform().conventions().isAbsolute("/x"));
    EXPECT_TRUE(platform().conventions().isAbsolute("D:\\x"));
    EXPECT_EQ(platform().conventions().pathListSeparator, ';');
}

TEST(Platform, ATestPlatformIsUsedWhileInstalled) {
    class Fixed : public Platform {
    public:
        std::string operatingSystemName() override { return "Windows NT"; }
    };
    {
        // The guard lives only as long as the inner block. Its end must take the Fixed platform
        // out again, which the check after the block relies on.
        test::PlatformGuard guard(std::make_shared<Fixed>());
        EXPECT_EQ(platform().operatingSystemName(), "Windows NT");
    }
    EXPECT_NE(platform().operatingSystemName(), "Windows NT");
}

TEST(Platform, AnswersProcessAndModuleQueries) {
    Platform host;
    EXPECT_EQ(host.currentProcessId(), static_cast<long>(getpid()));
    EXPECT_EQ(host.windowProcessId(Value(1234)), 0);
    EXPECT_FALSE(host.operatingSystemName().empty());
    // This is the soname of glibc, so the check expects a test process dynamically linked against
    // that library.
    EXPECT_TRUE(host.hasModuleLoaded("libc.so.6"));
    EXPECT_FALSE(host.hasModuleLoaded("no-such-module-xyz.so"));
    // An empty name needs its own case because a plain substring search would find it in every
    // module name.
    EXPECT_FALSE(host.hasModuleLoaded(""));
    // Comparing with strerror instead of a fixed text keeps the check independent of the C
    // library's wording.
    EXPECT_EQ(host.systemMessage(2), std::strerror(2));
    // An error number unknown to the system must still give some text.
    EXPECT_FALSE(host.systemMessage(123456).empty());
}

TEST(Platform, ReadsEnvironmentAndFiles) {
    Platform host;
    setenv("ORLDAPI_TEST_VARIABLE", "a;b", 1);
    EXPECT_EQ(host.environmentVariable("ORLDAPI_TEST_VARIABLE"), "a;b");
    unsetenv("ORLDAPI_TEST_VARIABLE");
    // An unset variable answers no value at all, which callers can tell apart from a variable set
    // to an empty text.
    EXPECT_FALSE(host.environmentVariable("ORLDAPI_TEST_VARIABLE").has_value());

    const test::TempDir dir;
    const std::string file = dir.write("prog.exe", "x");
    EXPECT_TRUE(host.fileExists(file));
    EXPECT_FALSE(host.fileExists(dir.path()));  // a directory is not a file
    EXPECT_FALSE(host.fileExists(dir.file("missing.exe")));
    EXPECT_FALSE(host.fileExists(""));
    {
        // A relative name is looked up in the working directory. The guard is in an inner block,
        // so it ends before the temporary directory object does.
        const test::WorkingDirectoryGuard cwd(dir.path());
        EXPECT_TRUE(host.fileExists("prog.exe"));
        char buffer[4096];
        // The expected path comes from getcwd, not from dir.path(), because getcwd returns a path
        // with symbolic links resolved and the two may differ.
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        EXPECT_EQ(host.currentDirectory(), buffer);
    }
}

TEST(MessageFiles, OpenAppendAndCloseARealFile) {
    Platform host;
    const test::TempDir dir;
    const std::string path = dir.file("messages.txt");

    const long handle = host.openForWriting(path);
    // Later steps need a valid handle, so a failed open ends the test here. Zero counts as valid;
    // -1 is the failure value.
    ASSERT_GE(handle, 0);
    // Texts are written exactly as given: the caller supplies the line end, and none is added.
    EXPECT_TRUE(host.appendToFile(handle, "first\r\n"));
    EXPECT_TRUE(host.appendToFile(handle, "second\r\n"));
    EXPECT_TRUE(host.closeFile(handle));
    EXPECT_EQ(dir.read("messages.txt"), "first\r\nsecond\r\n");

    // Opening an existing file keeps its content, and writing goes to its end.
    const long again = host.openForWriting(path);
    ASSERT_GE(again, 0);
    EXPECT_TRUE(host.appendToFile(again, "third\r\n"));
    EXPECT_TRUE(host.closeFile(again));
    EXPECT_EQ(dir.read("messages.txt"), "first\r\nsecond\r\nthird\r\n");
}

TEST(MessageFiles, BadHandlesAndNamesAreRefused) {
    Platform host;
    const test::TempDir dir;
    EXPECT_EQ(host.openForWriting(""), -1);
    // Missing parent directories are not created; the open fails.
    EXPECT_EQ(host.openForWriting(dir.file("no/such/dir/file.txt")), -1);
    // -1 is what a failed open returns, so passing that result on unchecked must give false here
    // and in closeFile.
    EXPECT_FALSE(host.appendToFile(-1, "x"));
    EXPECT_FALSE(host.closeFile(-1));
}

TEST(ListDirectory, GivesMatchingFilesWithTheirModificationDateAndTime) {
    Platform host;
    const test::TempDir dir;
    dir.write("ORLERROR.LOG", "e");
    dir.write("other.log", "o");
    dir.write("notes.txt", "n");
    mkdir(dir.file("folder.log").c_str(), 0755);  // a directory is no entry
    const int age = 2 * 24 * 3600 + 5;
    dir.age("ORLERROR.LOG", age);

    // The extension is matched without regard to case: ".LOG" finds both "ORLERROR.LOG" and
    // "other.log". The text file and the directory are left out, which gives two entries.
    const auto entries = host.listDirectory(dir.path(), ".LOG");
    ASSERT_EQ(entries.size(), 2u);
    // Keying the entries by name keeps the test independent of the order in which the directory is
    // listed.
    std::map<std::string, DirectoryEntry> byName;
    for (const auto& entry : entries) byName[entry.name] = entry;
    // The names are checked first because operator[] on a map would silently insert an empty entry
    // for a missing one.
    ASSERT_TRUE(byName.count("ORLERROR.LOG"));
    ASSERT_TRUE(byName.count("other.log"));

    // The modification date and time are the file's, in local time.
    struct stat info {};
    // The expected time is read back from the file system, so it is the time actually stored for
    // the file.
    ASSERT_EQ(stat(dir.file("ORLERROR.LOG").c_str(), &info), 0);
    std::tm local{};
    const std::time_t modified = info.st_mtime;
    localtime_r(&modified, &local);
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    const DirectoryEntry& error = byName["ORLERROR.LOG"];
    // In std::tm years count from 1900 and months from 0: March 2024 is held as 124 and 2, and
    // becomes 2024 and 3 here.
    EXPECT_EQ(error.modificationDate,
              Date::fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).value());
    EXPECT_EQ(error.modificationTime, clock);
    EXPECT_EQ(host.today() - error.modificationDate, 2);

    // A directory that does not exist gives an empty list, just as one without matches would.
    EXPECT_TRUE(host.listDirectory(dir.file("missing"), ".log").empty());
}

TEST(Platform, TellsTodayAndTheTimeOfDay) {
    Platform host;
    EXPECT_EQ(host.today(), Date::today());
    const std::string now = host.timeOfDay();
    // The form is "HH:MM:SS", eight characters with colons at positions 2 and 5. The assertion
    // also protects the indexing below from a shorter text.
    ASSERT_EQ(now.size(), 8u);
    EXPECT_EQ(now[2], ':');
    EXPECT_EQ(now[5], ':');
}

TEST(MessageSink, ARegisteredSinkReceivesTheMessages) {
    Platform host;
    EXPECT_FALSE(host.hasMessageSink());  // this process offers no WBWriteMessage
    host.writeMessage("lost", "");        // without a sink nothing happens

    std::vector<std::pair<std::string, std::string>> received;
    // The sink holds a reference to the local vector, so it must not be called once that vector is
    // gone.
    host.registerMessageSink([&](const std::string& message, const std::string& extra) {
        received.emplace_back(message, extra);
    });
    EXPECT_TRUE(host.hasMessageSink());
    host.writeMessage("Breakpoint hit", "main.prg");
    // Exactly one message also shows that the one written before registration was dropped, not
    // kept for a later sink.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, "Breakpoint hit");
    EXPECT_EQ(received[0].second, "main.prg");

    // Registering a null function removes the sink, so hasMessageSink must answer false again.
    host.registerMessageSink(nullptr);
    EXPECT_FALSE(host.hasMessageSink());
}

}  // namespace
}  // namespace orl
