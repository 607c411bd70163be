// Golden programs: every tests/tervix/programs/<area>/<name>.tvx is run through the `tervix`
// command in a fresh folder and its standard output, exit code, compile error positions and
// error log are compared with the files beside it:
//   <name>.out   the exact standard output (missing: no output at all)
//   <name>.exit  the exit code when it is not 0 (a run that ends with 0 writes nothing to
//                standard error)
//   <name>.err   lines that must each begin some line of standard error (compile error positions)
//   <name>.log   lines that must occur in ORLERROR.LOG after the run, in this order (the error
//                first, then the procedures of the call stack innermost first), and in the same
//                order on standard error, where the runtime writes them too; without this file
//                a run that ends with 0 must leave no ORLERROR.LOG behind
//   <name>.args  command-line arguments, one per line, passed after `--`
//   <name>.files/ more source files, passed after the main one (in name order)
//   <name>.build a marker: the program is also built with `tervix build -g`, its sources are
//                removed and the executable is run from another folder against the same files.
// Every program also goes through `tervix check`, which must report the same compile errors
// (and fail) or pass.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr auto kRunTimeout = std::chrono::seconds(20);

// Set in the environment of every run, so programs can show GetEnv of a variable that is set.
constexpr const char* kGoldenVariable = "TERVIX_GOLDEN=golden";

struct Program {
    std::string area;
    std::string name;
    fs::path source;  // the main .tvx file

    fs::path sibling(const std::string& extension) const {
        return source.parent_path() / (name + extension);
    }
};

// Test listings show the program's path rather than the bytes of the struct.
void PrintTo(const Program& program, std::ostream* out) { *out << program.source.string(); }

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The non-empty lines of a companion file (.err, .log, .args); none when it is missing.
std::vector<std::string> companionLines(const fs::path& path) {
    std::vector<std::string> lines;
    if (const auto text = readFile(path)) {
        for (auto& line : splitLines(*text)) {
            if (!line.empty()) lines.push_back(std::move(line));
        }
    }
    return lines;
}

std::vector<Program> findPrograms() {
    std::vector<Program> programs;
    const fs::path root = TERVIX_PROGRAMS_DIR;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        const fs::path& path = it->path();
        // The extra files of a multi-file program are not programs of their own.
        if (it->is_directory() && path.extension() == ".files") {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || path.extension() != ".tvx") continue;
        const fs::path relative = fs::relative(path.parent_path(), root);
        programs.push_back({relative.generic_string(), path.stem().string(), path});
    }
    std::sort(programs.begin(), programs.end(),
              [](const Program& a, const Program& b) { return a.source < b.source; });
    return programs;
}

std::vector<Program> findBuiltPrograms() {
    std::vector<Program> built;
    for (const Program& program : findPrograms()) {
        if (fs::exists(program.sibling(".build"))) built.push_back(program);
    }
    return built;
}

// The extra sources of a multi-file program, in name order.
std::vector<fs::path> extraSources(const Program& program) {
    std::vector<fs::path> sources;
    const fs::path folder = program.sibling(".files");
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() == ".tvx") {
            sources.push_back(it->path());
        }
    }
    std::sort(sources.begin(), sources.end());
    return sources;
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const fs::path candidate =
                fs::temp_directory_path() / ("tervix-golden-" + std::to_string(random()));
            std::error_code error;
            if (fs::create_directory(candidate, error)) path_ = candidate;
        }
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct RunResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;  // -1 when the process did not exit normally
    int signal = 0;
    std::string out;
    std::string err;
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Runs `program args...` in `folder` with standard input from /dev/null, collecting standard
// output and error apart; a run that outlives the timeout is killed.
RunResult runProcess(const fs::path& folder, const std::string& program,
                     const std::vector<std::string>& args) {
    RunResult result;
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string(*entry).rfind("TERVIX_GOLDEN=", 0) != 0) envText.emplace_back(*entry);
    }
    envText.emplace_back(kGoldenVariable);
    std::vector<char*> envp;
    for (auto& entry : envText) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string folderText = folder.string();

    std::array<int, 2> outPipe{}, errPipe{};
    if (::pipe2(outPipe.data(), O_CLOEXEC) != 0) return result;
    FileDescriptor outRead(outPipe[0]), outWrite(outPipe[1]);
    if (::pipe2(errPipe.data(), O_CLOEXEC) != 0) return result;
    FileDescriptor errRead(errPipe[0]), errWrite(errPipe[1]);
    FileDescriptor devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));

    const pid_t pid = ::fork();
    if (pid < 0) return result;
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec. A group of its own lets a timeout
        // kill whatever the run started, too.
        ::setpgid(0, 0);
        if (::chdir(folderText.c_str()) != 0) ::_exit(126);
        if (devNull.get() >= 0) ::dup2(devNull.get(), 0);
        ::dup2(outWrite.get(), 1);
        ::dup2(errWrite.get(), 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    result.started = true;
    ::setpgid(pid, pid);  // also here, so the group exists before any kill below
    outWrite.reset();
    errWrite.reset();

    const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
    std::array<pollfd, 2> watched{pollfd{outRead.get(), POLLIN, 0},
                                  pollfd{errRead.get(), POLLIN, 0}};
    std::array<std::string*, 2> sinks{&result.out, &result.err};
    int openPipes = 2;
    while (openPipes > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            break;
        }
        const int ready = ::poll(watched.data(), watched.size(), static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        for (std::size_t i = 0; i < watched.size(); ++i) {
            if (watched[i].fd < 0 || watched[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                watched[i].fd = -1;
                --openPipes;
            }
        }
    }
    if (result.timedOut) ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

// A line diff of expected and actual text: "-" expected only, "+" actual only, " " both.
std::string lineDiff(const std::string& expected, const std::string& actual) {
    const auto a = splitLines(expected);
    const auto b = splitLines(actual);
    std::ostringstream diff;
    constexpr std::size_t kMaxCells = 4'000'000;
    if ((a.size() + 1) * (b.size() + 1) > kMaxCells) {
        std::size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
        diff << "first difference at line " << i + 1 << "\n-" << (i < a.size() ? a[i] : "<end>")
             << "\n+" << (i < b.size() ? b[i] : "<end>") << "\n";
        return diff.str();
    }
    // Longest common subsequence from the back, then a walk from the front.
    std::vector<std::vector<unsigned>> common(a.size() + 1, std::vector<unsigned>(b.size() + 1));
    for (std::size_t i = a.size(); i-- > 0;) {
        for (std::size_t j = b.size(); j-- > 0;) {
            common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1
                                        : std::max(common[i + 1][j], common[i][j + 1]);
        }
    }
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            diff << "  " << a[i++] << "\n";
            ++j;
        } else if (i < a.size() && (j == b.size() || common[i + 1][j] >= common[i][j + 1])) {
            diff << "- " << a[i++] << "\n";
        } else {
            diff << "+ " << b[j++] << "\n";
        }
    }
    const bool expectedEndsLine = expected.empty() || expected.back() == '\n';
    const bool actualEndsLine = actual.empty() || actual.back() == '\n';
    if (expectedEndsLine != actualEndsLine) {
        diff << (expectedEndsLine ? "(actual output lacks its final line end)\n"
                                  : "(actual output has a final line end not expected)\n");
    }
    return diff.str();
}

std::string describeRun(const RunResult& run) {
    std::ostringstream text;
    if (!run.started) return "the process could not be started\n";
    if (run.timedOut) text << "killed after " << kRunTimeout.count() << " s\n";
    if (run.signal != 0) text << "ended by signal " << run.signal << "\n";
    text << "exit code " << run.exitCode << "\n--- stderr ---\n" << run.err;
    if (!run.err.empty() && run.err.back() != '\n') text << "\n";
    return text.str();
}

// The first of `lines` that does not occur in `text` after the ones before it, if any.
std::optional<std::string> firstMissingInOrder(const std::string& text,
                                               const std::vector<std::string>& lines) {
    std::size_t from = 0;
    for (const auto& line : lines) {
        const std::size_t at = text.find(line, from);
        if (at == std::string::npos) return line;
        from = at + line.size();
    }
    return std::nullopt;
}

std::size_t longestLine(const std::string& text) {
    std::size_t longest = 0;
    for (const auto& line : splitLines(text)) longest = std::max(longest, line.size());
    return longest;
}

int expectedExitCode(const Program& program) {
    const auto text = readFile(program.sibling(".exit"));
    return text ? std::atoi(text->c_str()) : 0;
}

// Compares one finished run with the program's companion files. `folder` is where it ran.
void checkRun(const Program& program, const RunResult& run, const fs::path& folder) {
    ASSERT_TRUE(run.started) << "could not start the run";
    ASSERT_FALSE(run.timedOut) << describeRun(run) << "--- stdout so far ---\n" << run.out;
    const std::string expectedOut = readFile(program.sibling(".out")).value_or("");
    const int expectedExit = expectedExitCode(program);
    const auto errPrefixes = companionLines(program.sibling(".err"));
    const auto logLines = companionLines(program.sibling(".log"));

    EXPECT_EQ(run.exitCode, expectedExit) << describeRun(run);
    EXPECT_TRUE(run.out == expectedOut) << "standard output differs (- expected, + actual):\n"
                                        << lineDiff(expectedOut, run.out) << describeRun(run);
    if (!errPrefixes.empty()) {
        EXPECT_TRUE(run.out.empty()) << "a program with compile errors must not run";
    }
    if (expectedExit == 0 && errPrefixes.empty()) {
        EXPECT_TRUE(run.err.empty()) << "a clean run wrote to standard error:\n" << run.err;
    }

    const auto errLines = splitLines(run.err);
    for (const auto& prefix : errPrefixes) {
        const bool found = std::any_of(errLines.begin(), errLines.end(), [&](const auto& line) {
            return line.rfind(prefix, 0) == 0;
        });
        EXPECT_TRUE(found) << "no line of standard error begins with \"" << prefix
                           << "\"\n--- stderr ---\n"
                           << run.err;
    }

    const fs::path logPath = folder / "ORLERROR.LOG";
    const auto log = readFile(logPath);
    // A report cuts every text in it (1,000 characters and the full length), so no line of one
    // is long, whatever the size of the values in the error (the call stack may have many).
    constexpr std::size_t kMaxReportLine = 4096;
    EXPECT_LE(longestLine(run.err), kMaxReportLine) << "standard error has a huge line";
    EXPECT_LE(longestLine(log.value_or("")), kMaxReportLine) << "ORLERROR.LOG has a huge line";
    if (!logLines.empty()) {
        ASSERT_TRUE(log.has_value()) << "ORLERROR.LOG was not written\n" << describeRun(run);
        if (const auto missing = firstMissingInOrder(*log, logLines)) {
            ADD_FAILURE() << "ORLERROR.LOG lacks \"" << *missing << "\" (in this order)\n"
                          << "--- ORLERROR.LOG ---\n"
                          << *log;
        }
        if (const auto missing = firstMissingInOrder(run.err, logLines)) {
            ADD_FAILURE() << "standard error lacks \"" << *missing << "\" (in this order)\n"
                          << "--- stderr ---\n"
                          << run.err;
        }
    } else if (expectedExit == 0) {
        EXPECT_FALSE(log.has_value()) << "a clean run wrote ORLERROR.LOG:\n" << log.value_or("");
    }
}

// Copies the program's sources into `folder`; answers the file names to pass, main first.
std::vector<std::string> copySources(const Program& program, const fs::path& folder) {
    std::vector<std::string> names{program.source.filename().string()};
    fs::copy_file(program.source, folder / names.front());
    for (const fs::path& extra : extraSources(program)) {
        names.push_back(extra.filename().string());
        fs::copy_file(extra, folder / names.back());
    }
    return names;
}

std::vector<std::string> programArguments(const Program& program) {
    return companionLines(program.sibling(".args"));
}

std::string testName(const testing::TestParamInfo<Program>& info) {
    std::string name = info.param.area + "_" + info.param.name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

class GoldenProgram : public testing::TestWithParam<Program> {};

TEST_P(GoldenProgram, RunsAsExpected) {
    const Program& program = GetParam();
    ScratchFolder folder;
    ASSERT_FALSE(folder.path().empty()) << "no temporary folder";
    std::vector<std::string> args{"run"};
    const auto sources = copySources(program, folder.path());
    args.insert(args.end(), sources.begin(), sources.end());
    const auto programArgs = programArguments(program);
    if (!programArgs.empty()) {
        args.emplace_back("--");
        args.insert(args.end(), programArgs.begin(), programArgs.end());
    }
    const RunResult run = runProcess(folder.path(), TERVIX_BINARY, args);
    checkRun(program, run, folder.path());
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenProgram, testing::ValuesIn(findPrograms()), testName);

// The built executable carries the whole program: it runs with its sources gone, from
// another folder, and behaves exactly as `tervix run` does.
class GoldenExecutable : public testing::TestWithParam<Program> {};

TEST_P(GoldenExecutable, RunsWithoutItsSources) {
    const Program& program = GetParam();
    ScratchFolder folder;
    ASSERT_FALSE(folder.path().empty()) << "no temporary folder";
    std::vector<std::string> args{"build", "-g", "-o", "app.exe"};
    const auto sources = copySources(program, folder.path());
    args.insert(args.end(), sources.begin(), sources.end());
    const RunResult build = runProcess(folder.path(), TERVIX_BINARY, args);
    ASSERT_EQ(build.exitCode, 0) << "tervix build failed\n" << describeRun(build);
    ASSERT_TRUE(fs::exists(folder.path() / "app.exe")) << "tervix build wrote no app.exe";

    for (const auto& source : sources) fs::remove(folder.path() / source);
    const fs::path elsewhere = folder.path() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::rename(folder.path() / "app.exe", elsewhere / "app.exe");

    const RunResult run =
        runProcess(elsewhere, (elsewhere / "app.exe").string(), programArguments(program));
    checkRun(program, run, elsewhere);
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenExecutable, testing::ValuesIn(findBuiltPrograms()),
                         testName);

// `tervix check` compiles without running: it reports the same compile errors as `run` (and
// fails), and passes every program that compiles; `tervix build` refuses a program that does
// not compile.
class GoldenCheck : public testing::TestWithParam<Program> {};

TEST_P(GoldenCheck, ReportsTheCompileErrorsOnly) {
    const Program& program = GetParam();
    ScratchFolder folder;
    ASSERT_FALSE(folder.path().empty()) << "no temporary folder";
    std::vector<std::string> args{"check"};
    const auto sources = copySources(program, folder.path());
    args.insert(args.end(), sources.begin(), sources.end());
    const RunResult check = runProcess(folder.path(), TERVIX_BINARY, args);
    ASSERT_TRUE(check.started) << "could not start the check";
    ASSERT_FALSE(check.timedOut) << describeRun(check);
    const auto errPrefixes = companionLines(program.sibling(".err"));
    if (errPrefixes.empty()) {
        EXPECT_EQ(check.exitCode, 0) << describeRun(check);
        return;
    }
    EXPECT_NE(check.exitCode, 0) << "a program with compile errors passed the check";
    const auto errLines = splitLines(check.err);
    for (const auto& prefix : errPrefixes) {
        const bool found = std::any_of(errLines.begin(), errLines.end(), [&](const auto& line) {
            return line.rfind(prefix, 0) == 0;
        });
        EXPECT_TRUE(found) << "no line of standard error begins with \"" << prefix
                           << "\"\n--- stderr ---\n"
                           << check.err;
    }
    // Nor does `tervix build` make an executable of it.
    std::vector<std::string> buildArgs{"build", "-o", "app.exe"};
    buildArgs.insert(buildArgs.end(), sources.begin(), sources.end());
    const RunResult build = runProcess(folder.path(), TERVIX_BINARY, buildArgs);
    EXPECT_NE(build.exitCode, 0) << "tervix build accepted a program with compile errors";
    EXPECT_FALSE(fs::exists(folder.path() / "app.exe")) << "tervix build wrote app.exe anyway";
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenCheck, testing::ValuesIn(findPrograms()), testName);

// The example programs a newcomer debugs are golden programs too: each one in examples/ has
// an identical copy under programs/examples/ with its expected output.
TEST(GoldenExamples, EveryExampleHasAnIdenticalGoldenCopy) {
    const fs::path examples = fs::path(TERVIX_PROGRAMS_DIR) / ".." / ".." / ".." / "examples";
    const fs::path copies = fs::path(TERVIX_PROGRAMS_DIR) / "examples";
    int seen = 0;
    std::error_code error;
    for (fs::directory_iterator it(examples, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().extension() != ".tvx") continue;
        ++seen;
        const fs::path copy = copies / it->path().filename();
        SCOPED_TRACE(it->path().string());
        ASSERT_TRUE(fs::exists(copy)) << "no golden copy at " << copy;
        EXPECT_TRUE(readFile(it->path()) == readFile(copy)) << copy << " differs from the example";
        EXPECT_TRUE(fs::exists(copy.parent_path() / (copy.stem().string() + ".out")))
            << "the golden copy has no expected output";
    }
    EXPECT_GT(seen, 0) << "no example programs in " << examples;
}

}  // namespace
