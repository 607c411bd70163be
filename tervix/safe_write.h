// Writing files into a folder another user may write to (the current folder, a build's output
// folder): a symbolic link or a FIFO planted under the file's name is never written through.
#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace tvx {

// Opens the log `name` afresh for writing: never through a symbolic link (errno ELOOP), only a
// regular file with no other name (errno EINVAL otherwise: a FIFO, a device, a hard link), not
// inherited by child processes, and owned by this process's user (errno EPERM for another
// user's file: the log would be theirs to read); an earlier log of the name is emptied. Answers the
// descriptor, or -1 with errno set. Async-signal-safe (the fatal-signal handler uses it).
int openLogFile(const char* name) noexcept;

// Writes `text` as the whole log `name`. A log that cannot be written is said on standard error
// ("tervix: ORLERROR.LOG not written: ..."); the caller's exit code stays what it was.
void writeLogFile(const char* name, std::string_view text);

// Makes `path` a new file of the `parts` one after the other, with permissions `mode`: written
// into a file created beside it under a unique name, its mode set on the open descriptor, then
// renamed over `path`. Whatever stood at `path` (a symbolic link too) is replaced as a name, never
// opened, so what a link pointed at stays as it was. On failure the new file is removed, `path` is
// left as it was, and `error` says why.
bool replaceFile(const std::string& path, std::initializer_list<std::string_view> parts,
                 mode_t mode, std::string& error);

}  // namespace tvx
