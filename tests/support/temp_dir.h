// A temporary directory for tests that write real files; removed with everything in it.
#pragma once

#include <string>

namespace orl::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes a file with the content; answers its full path.
    std::string write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    // Sets the file's modification time to seconds ago.
    void age(const std::string& name, int secondsAgo) const;

private:
    std::string path_;
};

// Changes the working directory for the lifetime of the guard.
class WorkingDirectoryGuard {
public:
    explicit WorkingDirectoryGuard(const std::string& directory);
    ~WorkingDirectoryGuard();
    WorkingDirectoryGuard(const WorkingDirectoryGuard&) = delete;
    WorkingDirectoryGuard& operator=(const WorkingDirectoryGuard&) = delete;

private:
    std::string previous_;
};

}  // namespace orl::test
