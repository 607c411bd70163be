// The breakpoint message files a session opened itself, by descriptor. Records hold the
// descriptor in element 12, where the front end can change it; the session writes to and
// closes only descriptors it finds here, so a number it did not open is never touched.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace orl {

class MessageFiles {
public:
    MessageFiles() = default;
    // Ends every file still open, as at the end of a run.
    ~MessageFiles();
    MessageFiles(const MessageFiles&) = delete;
    MessageFiles& operator=(const MessageFiles&) = delete;

    // Opens the file for writing (creating it when missing); its descriptor, or none.
    std::optional<long> open(const std::string& path);
    // True for a descriptor this session opened and has not closed.
    bool owns(long handle) const;
    // Appends the text at the end of an own file; false for any other descriptor.
    bool append(long handle, const std::string& text);
    // Closes an own file, writing nothing; other descriptors are left alone.
    void close(long handle);
    // Writes the closing line end into an own file and closes it.
    void finish(long handle);
    // Finishes every own file still open.
    void finishAll();

private:
    std::set<long> open_;
};

}  // namespace orl
