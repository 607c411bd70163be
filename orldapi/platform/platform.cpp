// The POSIX host: modules through dlopen, processes through getpid, files through descriptors.
#include "orldapi/platform/platform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "orldapi/core/no_destructor.h"
#include "orldapi/core/value_text.h"
#include "orldapi/platform/string_resources.h"

namespace orl {
namespace {

// Implements the default host object and the process-wide slot that holds the one in use. Callers
// reach it through platform() or platformPtr(), which read the slot under a mutex that setPlatform
// also takes to swap it. A message file goes through openForWriting, appendToFile and closeFile in
// that order, its descriptor carried as a long with -1 for failure. Messages go to the registered
// sink first, and otherwise to a function looked up in the running process.
std::string clockText(const std::tm& t) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return buffer;
}

bool endsWithNoCase(const std::string& text, const std::string& suffix) {
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the suffix. "a.log" with ".LOG" compares the part from index 1, so it matches;
    // an empty suffix matches every text.
    return text.size() >= suffix.size() &&
           upper(text.substr(text.size() - suffix.size())) == upper(suffix);
}

// The signature the front end's bridge offers its message function with.
using BridgeWriteMessage = void (*)(const char*, const char*);

BridgeWriteMessage bridgeWriteMessage() {
    // Looked up afresh on each call, so nothing is cached; null when no such symbol is in the
    // global scope.
    return reinterpret_cast<BridgeWriteMessage>(dlsym(RTLD_DEFAULT, "WBWriteMessage"));
}

// The platform in use and the lock that guards its replacement. Never destroyed: a session
// that outlives main (held in a global) still finishes its message files through it.
struct PlatformHolder {
    std::mutex mutex;
    std::shared_ptr<Platform> current = std::make_shared<Platform>();
};

PlatformHolder& platformHolder() {
    static NoDestructor<PlatformHolder> holder;
    return *holder;
}

}  // namespace

PathConventions PathConventions::posix() { return {':', '/', false}; }

PathConventions PathConventions::windows() { return {';', '\\', true}; }

bool PathConventions::containsDirectory(const std::string& name) const {
    return name.find(directorySeparator) != std::string::npos;
}

bool PathConventions::isAbsolute(const std::string& name) const {
    // The shortest accepted form is three characters, as in "C:\"; "C:x" and "\x" count as
    // relative. The cast matters because isalpha is undefined for negative char values.
    if (driveLetters)
        return name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) &&
               name[1] == ':' && name[2] == directorySeparator;
    return !name.empty() && name[0] == directorySeparator;
}

Platform::Platform() : conventions_(PathConventions::posix()) {}

Platform::~Platform() = default;

bool Platform::hasModuleLoaded(const std::string& moduleName) {
    // dlopen takes an empty name for the program itself, which is no module of that name.
    if (moduleName.empty()) return false;
    // RTLD_NOLOAD yields a handle only for a module already resident, but still raises its
    // reference count, so the dlclose below must balance it.
    void* module = dlopen(moduleName.c_str(), RTLD_NOLOAD | RTLD_LAZY);
    if (!module) return false;
    dlclose(module);
    return true;
}

long Platform::currentProcessId() { return static_cast<long>(getpid()); }

long Platform::windowProcessId(const Value&) {
    // A POSIX host has no window registry of its own; the kernel's window
    // handles carry no owner there.
    return 0;
}

std::string Platform::operatingSystemName() {
    utsname name{};
    if (uname(&name) != 0) return "POSIX";
    return name.sysname;
}

std::string Platform::systemMessage(long errorNumber) {
    char buffer[256] = {};
    // The GNU and the POSIX strerror_r differ; both leave a text we can take.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    const char* text = strerror_r(static_cast<int>(errorNumber), buffer, sizeof buffer);
    // The GNU variant may return a fixed text and leave the buffer untouched, so the pointer is
    // what counts.
    return text ? text : "";
#else
    if (strerror_r(static_cast<int>(errorNumber), buffer, sizeof buffer) != 0) return "";
    return buffer;
#endif
}

std::string Platform::stringResource(int id) { return builtinStringResource(id); }

std::optional<std::string> Platform::environmentVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    // An unset variable gives nullopt, while one set to nothing gives an empty string.
    if (!value) return std::nullopt;
    return std::string(value);
}

bool Platform::fileExists(const std::string& path) {
    struct stat info{};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Platform::currentDirectory() {
    char buffer[4096];
    // A path that does not fit the buffer, or a directory that cannot be read, falls back to ".".
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

std::vector<DirectoryEntry> Platform::listDirectory(const std::string& directory,
                                                    const std::string& suffix) {
    std::vector<DirectoryEntry> entries;
    DIR* dir = opendir(directory.c_str());
    // A directory that cannot be opened looks the same to the caller as one without matches.
    if (!dir) return entries;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!endsWithNoCase(name, suffix)) continue;
        struct stat info{};
        const std::string path = directory + "/" + name;
        // Skips subdirectories as well as entries that vanished between readdir and stat.
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        std::tm local{};
        const std::time_t modified = info.st_mtime;
        localtime_r(&modified, &local);
        // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
        const auto date = Date::fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        // Keeps what the clock text loses below a second: 1 s and 5 ns give 1000000005.
        const long long nanoseconds =
            static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
        entries.push_back({name, date.value_or(Date{}), clockText(local), nanoseconds});
    }
    closedir(dir);
    return entries;
}

Date Platform::today() { return Date::today(); }

std::string Platform::timeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return clockText(local);
}

long Platform::openForWriting(const std::string& path) {
    if (path.empty()) return -1;
    // Without O_TRUNC an existing file keeps its content. O_CLOEXEC keeps the descriptor from
    // passing to a program started through exec.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    return fd < 0 ? -1 : fd;
}

bool Platform::appendToFile(long handle, const std::string& text) {
    if (handle < 0) return false;
    const int fd = static_cast<int>(handle);
    // A freshly opened descriptor stands at offset 0, so without this seek the text would
    // overwrite the start of an existing file.
    if (lseek(fd, 0, SEEK_END) < 0) return false;
    std::size_t written = 0;
    while (written < text.size()) {
        // write may take less than asked: if 4 of 10 bytes go out, the next round sends 6 from
        // offset 4.
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            // A signal arrived before any byte was written, so the same piece is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool Platform::closeFile(long handle) {
    if (handle < 0) return false;
    return close(static_cast<int>(handle)) == 0;
}

bool Platform::hasMessageSink() { return static_cast<bool>(sink_) || bridgeWriteMessage(); }

void Platform::writeMessage(const std::string& message, const std::string& extra) {
    if (sink_) {
        sink_(message, extra);
        return;
    }
    if (const auto write = bridgeWriteMessage()) write(message.c_str(), extra.c_str());
}

void Platform::registerMessageSink(MessageSink sink) { sink_ = std::move(sink); }

// The temporary pointer is gone on return, so the reference lasts only while the slot or another
// owner holds the object; platformPtr() keeps it alive across a replacement.
Platform& platform() { return *platformPtr(); }

std::shared_ptr<Platform> platformPtr() {
    PlatformHolder& holder = platformHolder();
    const std::lock_guard<std::mutex> lock(holder.mutex);
    return holder.current;
}

void setPlatform(std::shared_ptr<Platform> replacement) {
    // A null replacement installs a fresh default platform, so the slot is never empty.
    auto next = replacement ? std::move(replacement) : std::make_shared<Platform>();
    PlatformHolder& holder = platformHolder();
    const std::lock_guard<std::mutex> lock(holder.mutex);
    // After the swap next holds the former platform. Being declared before the lock, it is
    // released after the unlock, so a destructor that calls platform() cannot deadlock here.
    holder.current.swap(next);
}

}  // namespace orl
