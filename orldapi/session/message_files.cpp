// The message files a session opened: opened, written and closed through the platform.
#include "orldapi/session/message_files.h"

#include "orldapi/platform/platform.h"
#include "orldapi/session/breakpoint_record.h"

namespace orl {

MessageFiles::~MessageFiles() {
    try {
        finishAll();
    } catch (...) {
        // Nothing may leave a destructor; a file that cannot be finished stays as it is.
    }
}

std::optional<long> MessageFiles::open(const std::string& path) {
    const long handle = platform().openForWriting(path);
    if (handle < 0) return std::nullopt;
    open_.insert(handle);
    return handle;
}

bool MessageFiles::owns(long handle) const { return open_.count(handle) > 0; }

bool MessageFiles::append(long handle, const std::string& text) {
    return owns(handle) && platform().appendToFile(handle, text);
}

void MessageFiles::close(long handle) {
    if (open_.erase(handle) > 0) platform().closeFile(handle);
}

void MessageFiles::finish(long handle) {
    if (!owns(handle)) return;
    platform().appendToFile(handle, BP_MESSAGE_FILE_END);
    close(handle);
}

void MessageFiles::finishAll() {
    while (!open_.empty()) finish(*open_.begin());
}

}  // namespace orl
