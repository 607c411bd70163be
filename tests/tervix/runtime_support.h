// Helpers for the runtime's unit tests: a temporary working directory, and a program run in
// process with its output captured.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tervix/program.h"
#include "tervix/runtime.h"

namespace tvx::test {

// A fresh directory that is the working directory while the object lives.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tervix-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
        previous_ = std::filesystem::current_path().string();
        std::filesystem::current_path(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string write(const std::string& name, const std::string& text) const {
        const std::string full = path_ + "/" + name;
        std::ofstream(full, std::ios::binary) << text;
        return full;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path_ + "/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
    std::string previous_;
};

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::vector<Diagnostic> errors;
};

// Compiles and runs one source text in process (output captured).
inline RunResult runSource(const std::string& source, bool stress = false) {
    RunResult r;
    Runtime rt;
    rt.capture = &r.out;
    rt.heap.setStress(stress);
    if (stress) rt.attention = true;
    r.errors = loadTexts(rt, {{"test.tvx", source}});
    if (!r.errors.empty()) return r;
    r.exitCode = runProgram(rt, {});
    return r;
}

// Runs a shell command, answering its exit code and standard output.
inline int shell(const std::string& command, std::string* out = nullptr) {
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("tervix-shell-" + std::to_string(::getpid()) + ".out"))
                                 .string();
    const int status = std::system((command + " > " + file + " 2>&1").c_str());
    if (out) {
        std::ifstream in(file, std::ios::binary);
        *out = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::remove(file.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tvx::test
