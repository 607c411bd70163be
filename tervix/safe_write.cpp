#include "tervix/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tvx {

namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int openLogFile(const char* name) noexcept {
    // No O_TRUNC here: whatever stands at the name is looked at before anything of it changes.
    // O_NONBLOCK keeps a FIFO without a reader from blocking the open (it fails with ENXIO).
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // A log another user left (or planted) in a folder both may write to, such as /tmp: the
    // log would be theirs to read, with the values of the program's variables in it.
    if (info.st_uid != ::geteuid()) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    if (::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void writeLogFile(const char* name, std::string_view text) {
    const int fd = openLogFile(name);
    bool written = fd >= 0 && writeAll(fd, text);
    const int error = errno;
    if (fd >= 0 && ::close(fd) != 0) written = false;
    if (written) return;
    const char* why = error == ELOOP    ? "a symbolic link stands in its place"
                      : error == EINVAL ? "what stands in its place is not a file of its own"
                      : error == EPERM  ? "a file of another user stands in its place"
                                        : std::strerror(error);
    std::fprintf(stderr, "tervix: %s not written: %s\n", name, why);
}

bool replaceFile(const std::string& path, std::initializer_list<std::string_view> parts,
                 mode_t mode, std::string& error) {
    // mkostemp creates the file with O_CREAT | O_EXCL under a fresh name: never one that is there.
    std::string temporary = folderOf(path) + "/." + nameOf(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool written = true;
    for (std::string_view part : parts) written = written && writeAll(fd, part);
    written = written && ::fchmod(fd, mode) == 0;
    int reason = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        reason = errno;
    }
    // rename() replaces the name `path` itself, a symbolic link as any other entry.
    if (written && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
    if (written) reason = errno;
    ::unlink(temporary.c_str());
    error = "cannot write " + path + ": " + std::strerror(reason);
    return false;
}

}  // namespace tvx
