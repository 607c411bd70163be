// Building a .tvx program with debug information into a temporary executable.
#include "tools/orldbg/debug_build.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

// Turns a program path into an executable to load, compiling it first when it is a .tvx source.
// The work starts in DebugBuild::make, which creates a private temporary folder, finds a compiler
// with tervixCommand and runs it through runCapturing, whose gathered output becomes the error
// text when the build fails. The folder belongs to exactly one DebugBuild at a time: moves hand it
// over, and the destructor of the last holder deletes it. The executable path is therefore usable
// only while that object lives.
extern char** environ;

namespace orldbg {

namespace fs = std::filesystem;

namespace {

// The size test must come first: with a shorter text the subtraction would wrap around and substr
// would throw.
bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A directory can pass the X_OK test too, hence the check for a regular file. With the error code
// overload a missing path gives false instead of an exception.
bool isExecutableFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// What the DebugBuilds of this process hold, for removeTemporaryBuilds: their temporary
// folders and the build that runs. Once the end has begun no folder is made and no build
// started, so nothing is left behind by a command that goes on while the debugger ends.
struct Builds {
    std::mutex mutex;
    std::set<std::string> folders;
    pid_t running = -1;  // a build that has not been reaped yet
    bool ending = false;
};

Builds& builds() {
    static Builds all;
    return all;
}

void releaseFolder(const std::string& folder) {
    Builds& all = builds();
    const std::lock_guard<std::mutex> lock(all.mutex);
    all.folders.erase(folder);
}

// Runs `argv` and answers its exit status; everything it writes on stdout and stderr is
// gathered into `output`.
int runCapturing(const std::vector<std::string>& argv, std::string& output) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int spawned = ECANCELED;
    {
        Builds& all = builds();
        const std::lock_guard<std::mutex> lock(all.mutex);
        if (!all.ending) {
            spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
            if (spawned == 0) all.running = pid;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        output = "cannot start " + argv[0];
        return -1;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(pipeFds[0]);
    // The build is waited for without reaping it first: until it is reaped below, its process
    // id is its own, and removeTemporaryBuilds may kill it by that id.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    {
        Builds& all = builds();
        const std::lock_guard<std::mutex> lock(all.mutex);
        all.running = -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string oneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

}  // namespace

std::string tervixCommand() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = self.parent_path() / "tervix";
        if (isExecutableFile(beside)) return beside.string();
    }
#ifdef ORLDBG_BUILD_TREE_TERVIX
    if (isExecutableFile(ORLDBG_BUILD_TREE_TERVIX)) return ORLDBG_BUILD_TREE_TERVIX;
#endif
    return "tervix";  // found on PATH, if anywhere
}

std::optional<DebugBuild> DebugBuild::make(const std::string& program, std::string& error) {
    std::error_code ec;
    if (!fs::exists(program, ec)) {
        error = "No such file: " + program;
        return std::nullopt;
    }
    DebugBuild build;
    if (!endsWith(program, ".tvx") && !endsWith(program, ".TVX")) {
        build.executable_ = program;
        return build;
    }
    std::string dirTemplate = (fs::temp_directory_path(ec) / "orldbg-XXXXXX").string();
    {
        // Made and noted in one step, so that removeTemporaryBuilds finds every folder made.
        Builds& all = builds();
        const std::lock_guard<std::mutex> lock(all.mutex);
        if (all.ending) {
            error = "The debugger is ending";
            return std::nullopt;
        }
        if (::mkdtemp(dirTemplate.data()) == nullptr) {
            error = "Cannot make a temporary folder for the build";
            return std::nullopt;
        }
        all.folders.insert(dirTemplate);
    }
    build.temporaryDir_ = dirTemplate;
    const fs::path source = fs::absolute(program, ec);
    build.executable_ = (fs::path(dirTemplate) / source.stem()).string() + ".exe";
    build.sources_.push_back(source.string());
    std::string output;
    const int status = runCapturing(
        {tervixCommand(), "build", "-g", "-o", build.executable_, source.string()}, output);
    if (status != 0) {
        error = output.empty() ? "Cannot build " + program : oneLine(output);
        return std::nullopt;  // the destructor removes the temporary folder
    }
    return build;
}

// A moved-from string has no guaranteed value, so the folder name is explicitly emptied; otherwise
// the source's destructor could delete a folder now held here.
DebugBuild::DebugBuild(DebugBuild&& other) noexcept
    : executable_(std::move(other.executable_)),
      temporaryDir_(std::exchange(other.temporaryDir_, std::string())),
      sources_(std::move(other.sources_)) {}

DebugBuild& DebugBuild::operator=(DebugBuild&& other) noexcept {
    if (this != &other) {
        // Takes over the old folder and deletes it at the end of this block, after the new values
        // are in place.
        DebugBuild dying(std::move(*this));
        executable_ = std::move(other.executable_);
        temporaryDir_ = std::exchange(other.temporaryDir_, std::string());
        sources_ = std::move(other.sources_);
    }
    return *this;
}

DebugBuild::~DebugBuild() {
    if (temporaryDir_.empty()) return;
    std::error_code ec;
    fs::remove_all(temporaryDir_, ec);
    releaseFolder(temporaryDir_);
}

void removeTemporaryBuilds() {
    Builds& all = builds();
    const std::lock_guard<std::mutex> lock(all.mutex);
    all.ending = true;
    if (all.running > 0) {
        // A build still writing into its folder would leave files in it after the removal.
        ::kill(all.running, SIGKILL);
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(all.running), &info, WEXITED | WNOWAIT) < 0 &&
               errno == EINTR) {
        }
    }
    for (const std::string& folder : all.folders) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    all.folders.clear();
}

}  // namespace orldbg
