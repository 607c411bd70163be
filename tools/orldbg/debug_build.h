// Turning a program the user names into an executable the debug kernel can start: a .tvx
// source is built with debug information into a temporary executable (removed when the
// DebugBuild is destroyed); anything else is taken as an executable as it is.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orldbg {

class DebugBuild {
public:
    // Builds (or takes) `program`. On failure answers nullopt and sets `error` to one line, the
    // compiler's messages included.
    static std::optional<DebugBuild> make(const std::string& program, std::string& error);

    DebugBuild(DebugBuild&& other) noexcept;
    DebugBuild& operator=(DebugBuild&& other) noexcept;
    DebugBuild(const DebugBuild&) = delete;
    DebugBuild& operator=(const DebugBuild&) = delete;
    ~DebugBuild();

    // The executable to load.
    const std::string& executable() const { return executable_; }
    // The source files the program was built from (empty for an executable taken as it is).
    const std::vector<std::string>& sources() const { return sources_; }

private:
    DebugBuild() = default;
    std::string executable_;
    std::string temporaryDir_;  // removed with everything in it; "" when nothing was built
    std::vector<std::string> sources_;
};

// The tervix command used to build: beside this executable, then the build tree's, then PATH.
std::string tervixCommand();

// Removes the temporary folders of every DebugBuild that holds one, at once: for a signal
// that ends the debugger without its destructors. May be called from any thread. A build that
// runs is killed first, and from then on DebugBuild::make builds nothing (a command that goes
// on meanwhile must not make a folder that outlives the debugger).
void removeTemporaryBuilds();

}  // namespace orldbg
