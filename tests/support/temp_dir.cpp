// Temporary directories and working-directory changes for tests.
#include "temp_dir.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orl::test {

// mkdtemp fills in the six X characters in place, so path_ is taken from the pattern only after
// the call succeeded. From then on the destructor owns that directory and removes it with its
// content.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orldapi-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
    std::ofstream out(file(name), std::ios::binary);
    out << content;
    return file(name);
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void TempDir::age(const std::string& name, int secondsAgo) const {
    // Access and modification time both get this whole second; a negative secondsAgo would put
    // them in the future.
    const std::time_t then = std::time(nullptr) - secondsAgo;
    timeval times[2] = {{then, 0}, {then, 0}};
    utimes(file(name).c_str(), times);
}

WorkingDirectoryGuard::WorkingDirectoryGuard(const std::string& directory) {
    // Read before the change, since the destructor goes back to it.
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(directory);
}

WorkingDirectoryGuard::~WorkingDirectoryGuard() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

}  // namespace orl::test
