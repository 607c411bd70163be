// Reading and resolving call-stack entries: the kernel's text is cut into entries, and each
// entry's procedure is looked up among the procedures of the program's files.
#include "orldapi/context/call_stack_reader.h"

#include <memory>
#include <optional>
#include <unordered_map>

#include "orldapi/core/value_text.h"
#include "orldapi/session/debug_api.h"
#include "orldapi/session/kernel.h"
#include "orldapi/util/call_location.h"

namespace orl {

// The program's files and their procedures as the session gives them, read when first
// needed and then kept for the rest of the stop: later resolutions in the same stop ask the
// kernel nothing but the call-stack text. Files are read in order, and only as far as a
// frame's procedure needs; every procedure read is indexed by its upper-case name, so that
// a frame costs a few look-ups however many files and procedures the program has.
class CallStackNames {
public:
    CallStackNames(DebugAPI& session, Value appHandle)
        : session_(session), appHandle_(std::move(appHandle)) {}

    // The names the session keeps for the current stop; new ones when there are none yet or
    // they were read for another application handle.
    static std::shared_ptr<CallStackNames> of(DebugAPI& session, const Value& appHandle) {
        std::shared_ptr<CallStackNames>& kept = session.callStackNames_;
        if (!kept || kept->appHandle_ != appHandle)
            kept = std::make_shared<CallStackNames>(session, appHandle);
        return kept;
    }

    // The name of the first file holding a procedure of that name (compared in upper case)
    // whose first line is not after the line; nothing when no file has one. Files and
    // procedures are searched in the order the session gives them.
    std::optional<std::string> fileOf(const std::string& procedure, double line) {
        const std::vector<Candidate>& candidates = byName_[upper(procedure)];
        for (std::size_t i = 0;; ++i) {
            // Candidates are appended in file order as further files are read.
            while (i >= candidates.size())
                if (!readNextFile()) return std::nullopt;
            const Candidate& candidate = candidates[i];
            // A frame before the procedure's first line lies in another procedure of the
            // same name; the search goes on.
            if (line < firstLineOf(candidate)) continue;
            return files_[candidate.file].name;
        }
    }

private:
    struct Procedure {
        std::string name;
        std::optional<double> firstLine;
    };
    struct File {
        std::string name;
        std::vector<Procedure> procedures;
    };
    struct Candidate {
        std::size_t file;
        std::size_t procedure;
    };

    // Reads the procedures of the next file and indexes them; false when every file is read.
    bool readNextFile() {
        if (!filesRead_) {
            filesRead_ = true;
            const Value names = session_.getFiles();
            for (std::size_t i = 1; i <= names.len(); ++i)
                if (names.at(i).isString()) files_.push_back({names.at(i).asString(), {}});
        }
        if (nextFile_ >= files_.size()) return false;
        const std::size_t file = nextFile_++;
        const Value names = session_.getProceduresOfFile(files_[file].name);
        for (std::size_t i = 1; i <= names.len(); ++i) {
            const Value name = names.at(i);
            if (!name.isString()) continue;
            files_[file].procedures.push_back({name.asString(), {}});
            byName_[upper(name.asString())].push_back({file, files_[file].procedures.size() - 1});
        }
        return true;
    }

    double firstLineOf(const Candidate& candidate) {
        const File& file = files_[candidate.file];
        Procedure& procedure = files_[candidate.file].procedures[candidate.procedure];
        if (!procedure.firstLine)
            procedure.firstLine =
                session_.getFirstLineOfProcedure(file.name, procedure.name).asNumber();
        return *procedure.firstLine;
    }

    DebugAPI& session_;
    const Value appHandle_;
    bool filesRead_ = false;
    std::size_t nextFile_ = 0;  // files before this one have their procedures indexed
    std::vector<File> files_;
    // Upper-case procedure name -> where it is defined, in the order of the search.
    std::unordered_map<std::string, std::vector<Candidate>> byName_;
};

std::vector<std::string> splitCallStackText(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t feed = text.find('\n'); feed != std::string::npos;
         feed = text.find('\n', start)) {
        lines.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::vector<CallStackEntry> readCallStack(DebugAPI& session, const Value& appHandle) {
    Value text = "";
    if (!debugKernel()->_DBGREADCALLSTACK(appHandle, text).isTrue()) return {};

    std::vector<CallStackEntry> entries;
    for (const std::string& line : splitCallStackText(text.asString()))
        entries.push_back({session.demangle(trim(line)), false});

    // The pieces carry over from one entry to the next: a piece an entry lacks keeps the
    // value of the entry before (an empty text before the first entry).
    Value prefix = "";
    Value procedure = "";
    Value lineText = "";
    // Held for the whole resolution: a session method called on the way may start a new stop.
    const std::shared_ptr<CallStackNames> names = CallStackNames::of(session, appHandle);
    for (CallStackEntry& entry : entries) {
        EXTRACTPROCNAMEANDLINE(entry.text, procedure, lineText, prefix);
        const std::string& name = procedure.asString();
        if (name.empty()) continue;
        const auto file = names->fileOf(name, parseNumber(lineText.asString()));
        if (!file) continue;
        entry.text = prefix.asString() + ":" + lineText.asString() + ":" + name + ":" + *file;
        entry.resolved = true;
    }
    return entries;
}

}  // namespace orl
