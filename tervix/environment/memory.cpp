/*
 * Answers each memory query from a fresh reading, with nothing cached between calls. memory()
 * picks the figures, the helpers fetch them from the text files under /proc, and kilobytesOf()
 * digs single numbers out of that text. A reading that fails becomes 0 on the way up, so callers
 * see a number and no error. Where /proc is missing, RAM figures and the handle count have
 * fallbacks, while swap and process sizes stay 0.
 */
#include "tervix/environment/memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

namespace tvx::env {

namespace {

// Reads through the stream to its end, since files under /proc report no useful size beforehand. A
// file that can't be opened gives an empty text, in which kilobytesOf() finds no key.
std::string fileText(const char* path) {
    std::ifstream in(path);
    if (!in) return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct MachineMemory {
    std::uint64_t total = 0;      // kB of RAM
    std::uint64_t available = 0;  // kB of RAM
    std::uint64_t swapTotal = 0;
    std::uint64_t swapFree = 0;
};

MachineMemory machineMemory() {
    MachineMemory m;
    const std::string info = fileText("/proc/meminfo");
    m.total = kilobytesOf(info, "MemTotal").value_or(0);
    if (const auto avail = kilobytesOf(info, "MemAvailable")) {
        m.available = *avail;
    } else {
        m.available = kilobytesOf(info, "MemFree").value_or(0) +
                      kilobytesOf(info, "Buffers").value_or(0) +
                      kilobytesOf(info, "Cached").value_or(0);
    }
    m.swapTotal = kilobytesOf(info, "SwapTotal").value_or(0);
    m.swapFree = kilobytesOf(info, "SwapFree").value_or(0);
    // A zero total is taken as the sign that the meminfo text gave nothing.
    if (m.total == 0) {
        // No /proc: the page counts every POSIX system of ours gives through sysconf.
        const long page = sysconf(_SC_PAGESIZE);
        const long pages = sysconf(_SC_PHYS_PAGES);
        // sysconf answers -1 for a value it can't give, which the unsigned cast would turn into a
        // huge number. Pages of 4096 bytes, 2000000 of them, give 8000000 kB.
        if (page > 0 && pages > 0)
            m.total = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page) / 1024;
#ifdef _SC_AVPHYS_PAGES
        const long free = sysconf(_SC_AVPHYS_PAGES);
        if (page > 0 && free > 0)
            m.available =
                static_cast<std::uint64_t>(free) * static_cast<std::uint64_t>(page) / 1024;
#endif
    }
    return m;
}

// The address-space limit in kB, when there is one.
std::optional<std::uint64_t> addressSpaceLimit() {
    rlimit limit{};
    // Only the soft limit counts. "Unlimited" has to become nullopt here, or callers would treat
    // its numeric value as a real cap.
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return static_cast<std::uint64_t>(limit.rlim_cur) / 1024;
}

struct ProcessMemory {
    std::uint64_t size = 0;      // VmSize, kB
    std::uint64_t resident = 0;  // VmRSS, kB
};

ProcessMemory processMemory() {
    const std::string status = fileText("/proc/self/status");
    return {kilobytesOf(status, "VmSize").value_or(0), kilobytesOf(status, "VmRSS").value_or(0)};
}

}  // namespace

std::optional<std::uint64_t> kilobytesOf(std::string_view text, std::string_view key) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        // The key must start the line and be followed directly by the colon, so "Cached" matches
        // neither "SwapCached:" nor a longer key that begins with it.
        if (line.size() > key.size() && line.substr(0, key.size()) == key &&
            line[key.size()] == ':') {
            std::uint64_t value = 0;
            bool digits = false;
            for (std::size_t i = key.size() + 1; i < line.size(); ++i) {
                const char c = line[i];
                if (c >= '0' && c <= '9') {
                    value = value * 10 + static_cast<std::uint64_t>(c - '0');
                    // Once a digit was seen, the next other character ends the number: "VmRSS:
                    // 1234 kB" skips the blanks, collects 1234 and stops at the blank before "kB".
                    digits = true;
                } else if (digits || (c != ' ' && c != '\t')) {
                    break;
                }
            }
            if (digits) return value;
            return std::nullopt;
        }
        at = end + 1;
    }
    return std::nullopt;
}

std::uint64_t openFileHandles() {
    if (DIR* dir = opendir("/proc/self/fd")) {
        // opendir itself holds a handle that shows up in the listing; its number is needed to
        // leave it out of the count.
        const int own = dirfd(dir);
        std::uint64_t count = 0;
        while (const dirent* entry = readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (name == std::to_string(own)) continue;  // the directory being read
            ++count;
        }
        closedir(dir);
        return count;
    }
    // Without /proc: ask each handle number up to the limit (at most 65536 of them).
    rlimit limit{};
    const rlim_t top = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                           ? std::min<rlim_t>(limit.rlim_cur, 65536)
                           : 65536;
    std::uint64_t count = 0;
    // Just EBADF means that the number is not open; a failure for another reason still counts as
    // an open handle.
    for (rlim_t fd = 0; fd < top; ++fd)
        if (fcntl(static_cast<int>(fd), F_GETFD) != -1 || errno != EBADF) ++count;
    return count;
}

double memory(std::int64_t n) {
    switch (n) {
        case 2: {
            const MachineMemory m = machineMemory();
            std::uint64_t total = m.total + m.swapTotal;
            if (const auto limit = addressSpaceLimit()) total = std::min(total, *limit);
            return static_cast<double>(total);
        }
        case 0: {
            const MachineMemory m = machineMemory();
            std::uint64_t avail = m.available + m.swapFree;
            if (const auto limit = addressSpaceLimit()) {
                const std::uint64_t used = processMemory().size;
                // The subtraction is unsigned, so a process already at or over its limit must give
                // 0 instead of wrapping round. With a limit of 4000000 kB and 1500000 kB used, at
                // most 2500000 kB is answered.
                avail = std::min(avail, *limit > used ? *limit - used : 0);
            }
            return static_cast<double>(avail);
        }
        case 4:
            return static_cast<double>(machineMemory().total);
        case 3:
            return static_cast<double>(machineMemory().available);
        case 102:
            return static_cast<double>(processMemory().size);
        case 100: {
            const ProcessMemory p = processMemory();
            // Both figures come from one reading of the status text, so they belong to the same
            // moment.
            return static_cast<double>(p.size > p.resident ? p.size - p.resident : 0);
        }
        case 5:
            return static_cast<double>(openFileHandles());
        default:
            return 0;
    }
}

}  // namespace tvx::env
