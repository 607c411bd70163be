// Program file, arguments and environment of a debuggee.
#include "orldapi/kernel/launch_arguments.h"

#include <sys/stat.h>
#include <unistd.h>

#include "orldapi/core/value_text.h"
#include "orldapi/kernel/protocol.h"

// Turns launch settings into what a new process needs: an existing file, its arguments and a full
// list of NAME=value entries. The steps do not depend on each other's results. A zero byte, where
// a C string ends, makes a file name fail, drops an override and cuts an argument short. environ
// is read without a lock, so no other thread may change the environment meanwhile.
extern char** environ;

namespace orl::kernel {
namespace {

bool isFile(const std::string& name) {
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool endsWithExe(const std::string& name) {
    // Longer than four, so that a bare ".exe" does not match and cutting the suffix never leaves
    // an empty name.
    return name.size() > 4 && upper(name.substr(name.size() - 4)) == ".EXE";
}

std::string nameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// Replaces the first entry of the same name in place, so the last setting wins. Case counts: Path
// and PATH stay separate.
void setEntry(std::vector<std::string>& environment, const std::string& entry) {
    const std::string name = nameOf(entry);
    for (std::string& existing : environment) {
        if (nameOf(existing) == name) {
            existing = entry;
            return;
        }
    }
    environment.push_back(entry);
}

void addOverride(std::vector<std::string>& environment, const Value& entry) {
    // Only "NAME=value" with a name counts; anything else would make no variable.
    if (!entry.isString()) return;
    const std::string& text = entry.asString();
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) return;
    if (text.find('\0') != std::string::npos) return;
    setEntry(environment, text);
}

// Quotes switch blanks between separator and text and are dropped; a backslash is an ordinary
// character. The line a"b c"d "" gives two parts, ab cd and an empty one, which inPart keeps.
std::vector<std::string> splitCommandLine(const std::string& line) {
    std::vector<std::string> parts;
    std::string part;
    bool inPart = false;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inPart = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inPart) parts.push_back(part);
            part.clear();
            inPart = false;
        } else {
            part += c;
            inPart = true;
        }
    }
    if (inPart) parts.push_back(part);
    return parts;
}

// An argument with a zero byte cannot reach a program; it is cut there.
std::string asArgument(std::string text) {
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

}  // namespace

std::optional<std::string> resolveProgramFile(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    if (isFile(name)) return name;
    // The suffix is tried both ways: app.EXE falls back to app, and app to app.exe.
    if (endsWithExe(name)) {
        const std::string bare = name.substr(0, name.size() - 4);
        if (isFile(bare)) return bare;
    } else if (isFile(name + ".exe")) {
        return name + ".exe";
    }
    return std::nullopt;
}

std::vector<std::string> programArguments(const Value& arguments) {
    std::vector<std::string> result;
    if (arguments.isString()) {
        for (std::string& part : splitCommandLine(arguments.asString()))
            result.push_back(asArgument(std::move(part)));
    } else if (arguments.isArray()) {
        // Elements are not split: blanks and quotes inside one stay in a single argument.
        for (const Value& element : arguments.asArray()->items())
            if (!element.isNil()) result.push_back(asArgument(valueToText(element)));
    } else if (!arguments.isNil()) {
        result.push_back(asArgument(valueToText(arguments)));
    }
    return result;
}

std::vector<std::string> debuggeeEnvironment(const Value& overrides, int channelFd) {
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) environment.emplace_back(*entry);
    if (overrides.isArray()) {
        for (const Value& entry : overrides.asArray()->items()) addOverride(environment, entry);
    } else {
        addOverride(environment, overrides);
    }
    // Set last, so that neither an inherited entry nor an override decides the channel's number.
    setEntry(environment, std::string(kDebugFdVariable) + "=" + std::to_string(channelFd));
    return environment;
}

}  // namespace orl::kernel
