// The host system as the library sees it: one replaceable object standing in for what the
// library takes from the operating system (module and process queries, message texts, string
// resources, files, the front end's message sink) and for the path conventions of the host.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orldapi/core/date.h"
#include "orldapi/core/value.h"

namespace orl {

// How file names and search paths are written on a host.
struct ORLDAPI_API PathConventions {
    char pathListSeparator = ':';  // between the entries of PATH
    char directorySeparator = '/';
    bool driveLetters = false;  // "C:\..." names are absolute

    static PathConventions posix();
    static PathConventions windows();

    // True when the name names a directory part (holds a directory separator).
    bool containsDirectory(const std::string& name) const;
    // True for a full path: from the root, or with a drive letter on Windows.
    bool isAbsolute(const std::string& name) const;
};

// One entry of a directory listing, with its modification date and time ("hh:mm:ss"), and the
// modification time in nanoseconds since the epoch where the host tells it (0 otherwise).
struct ORLDAPI_API DirectoryEntry {
    std::string name;
    Date modificationDate;
    std::string modificationTime;
    long long modificationNanoseconds = 0;
};

using MessageSink = std::function<void(const std::string& message, const std::string& extra)>;

class ORLDAPI_API Platform {
public:
    Platform();
    virtual ~Platform();

    // Whether the process that hosts the library has a module of that name loaded
    // (GetModuleHandleA on Windows, dlopen with RTLD_NOLOAD here).
    virtual bool hasModuleLoaded(const std::string& moduleName);
    // The host's own process id (GetCurrentProcessId on Windows).
    virtual long currentProcessId();
    // The process that owns a window; 0 when unknown (GetWindowThreadProcessId on Windows).
    virtual long windowProcessId(const Value& windowHandle);
    virtual std::string operatingSystemName();
    // The system's message text for an error number.
    virtual std::string systemMessage(long errorNumber);
    // The library's own string resources by id; "" for an unknown id.
    virtual std::string stringResource(int id);

    virtual std::optional<std::string> environmentVariable(const std::string& name);
    virtual bool fileExists(const std::string& path);
    virtual std::string currentDirectory();
    // The entries of a directory whose names end in the suffix (case-insensitive),
    // in the order the directory lists them.
    virtual std::vector<DirectoryEntry> listDirectory(const std::string& directory,
                                                      const std::string& suffix);
    virtual Date today();
    virtual std::string timeOfDay();  // "hh:mm:ss"

    // Message files as numeric handles; -1 for none.
    // Opens the file for writing when it exists, creates it otherwise.
    virtual long openForWriting(const std::string& path);
    virtual bool appendToFile(long handle, const std::string& text);  // writes at the end
    virtual bool closeFile(long handle);

    // The front end's message sink: a registered one, else a function named
    // "WBWriteMessage" offered by the host process.
    virtual bool hasMessageSink();
    virtual void writeMessage(const std::string& message, const std::string& extra);
    void registerMessageSink(MessageSink sink);

    const PathConventions& conventions() const { return conventions_; }
    void setConventions(PathConventions conventions) { conventions_ = conventions; }

private:
    PathConventions conventions_;
    MessageSink sink_;
};

// The platform the library uses now, and a way to install another (tests do).
ORLDAPI_API Platform& platform();
ORLDAPI_API std::shared_ptr<Platform> platformPtr();
ORLDAPI_API void setPlatform(std::shared_ptr<Platform> replacement);

}  // namespace orl
