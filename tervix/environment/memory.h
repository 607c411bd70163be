// Memory(n): the machine's and the process's memory in kilobytes, and the process's open file
// handles, read from the operating system each time.
//
//   2  total virtual memory      RAM and swap together (MemTotal + SwapTotal of /proc/meminfo),
//                                or the process's address-space limit (RLIMIT_AS) when lower
//   0  available virtual memory  MemAvailable + SwapFree, or what the address-space limit leaves
//                                beside the process's size (VmSize) when that is lower
//   4  total RAM                 MemTotal
//   3  available RAM             MemAvailable (MemFree + Buffers + Cached on kernels without it)
// 102  reserved memory           the process's address space (VmSize of /proc/self/status)
// 100  available reserved memory the part of it not resident in RAM (VmSize - VmRSS), so that
//                                Memory(102) - Memory(100), the debugger's "committed memory",
//                                is the resident memory the process uses (VmRSS)
//   5  open file handles         the entries of /proc/self/fd
// Any other number answers 0, as does a reading the system does not give.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tvx::env {

double memory(std::int64_t n);

// The value of a "Key:   1234 kB" line of /proc/meminfo or /proc/self/status.
std::optional<std::uint64_t> kilobytesOf(std::string_view text, std::string_view key);

// The number of the process's open file handles.
std::uint64_t openFileHandles();

}  // namespace tvx::env
