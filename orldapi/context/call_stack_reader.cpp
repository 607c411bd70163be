// Reading and resolving call-stack entries: the kernel's text is cut into entries, and each
// entry's procedure is looked up among the procedures of the program's files.
#include "orldapi/context/call_stack_reader.h"

#include <algorithm>
#include <memory>
#include <mutex>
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
//
// Only what the kernel answered is kept. A read it refused (the file names, a file's
// procedures, a procedure's first line) is not asked again in the same resolution, but the
// next resolution asks it again, so one refusal does not leave frames unresolved for the
// rest of the stop. A file whose procedures were refused is passed over in the search meanwhile.
class CallStackNames {
public:
    CallStackNames(DebugAPI& session, Value appHandle)
        : session_(session), appHandle_(std::move(appHandle)) {}

    // The names the session keeps for the current stop; new ones when there are none yet or
    // they were read for another application handle.
    static std::shared_ptr<CallStackNames> of(DebugAPI& session, const Value& appHandle) {
        const std::lock_guard<std::mutex> lock(session.callStackNamesMutex_);
        std::shared_ptr<CallStackNames>& kept = session.callStackNames_;
        if (!kept || kept->appHandle_ != appHandle)
            kept = std::make_shared<CallStackNames>(session, appHandle);
        return kept;
    }

    // Starts the resolution of one call-stack text: the reads refused before are asked again.
    void beginResolution() {
        ++resolution_;
        fileNamesRefused_ = false;
        std::vector<std::size_t> refused;
        refused.swap(refusedFiles_);
        for (const std::size_t file : refused) readProcedures(file);
    }

    // The name of the first file holding a procedure of that name (compared in upper case)
    // whose first line is not after the line; nothing when no file has one. Files and
    // procedures are searched in the order the session gives them.
    std::optional<std::string> fileOf(const std::string& procedure, double line) {
        const std::vector<Candidate>& candidates = byName_[upper(procedure)];
        for (std::size_t i = 0;; ++i) {
            // Candidates stay in file order: files read during a search come after every
            // file indexed so far, and refused files are read again only between searches.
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
        std::size_t refusedIn = 0;  // the resolution whose first-line read was refused
    };
    struct File {
        std::string name;
        std::vector<Procedure> procedures;
    };
    struct Candidate {
        std::size_t file;
        std::size_t procedure;
        bool operator<(const Candidate& other) const {
            return file != other.file ? file < other.file : procedure < other.procedure;
        }
    };

    // Reads the procedures of the next file and indexes them; false when every file is read
    // or the file names cannot be read in this resolution.
    bool readNextFile() {
        if (!filesRead_ && !readFileNames()) return false;
        if (nextFile_ >= files_.size()) return false;
        readProcedures(nextFile_++);
        return true;
    }

    bool readFileNames() {
        if (fileNamesRefused_) return false;
        Value names = Value::array();
        if (!debugKernel()->_DBGGETFILENAMES(session_.handle, names).isTrue() || !names.isArray()) {
            fileNamesRefused_ = true;
            return false;
        }
        filesRead_ = true;
        for (std::size_t i = 1; i <= names.len(); ++i)
            if (names.at(i).isString()) files_.push_back({names.at(i).asString(), {}});
        return true;
    }

    // Indexes the procedures of the file, in the readable form the session's navigation
    // gives them (getProceduresOfFile); a refused read is noted for the next resolution.
    void readProcedures(std::size_t file) {
        Value names = Value::array();
        if (!debugKernel()
                 ->_DBGGETMODULEPROCEDURES(session_.handle, Value(files_[file].name), names)
                 .isTrue() ||
            !names.isArray()) {
            refusedFiles_.push_back(file);
            return;
        }
        for (std::size_t i = 1; i <= names.len(); ++i) {
            if (!names.at(i).isString()) continue;
            const std::string name = session_.demangle(names.at(i).asString());
            files_[file].procedures.push_back({name, {}, 0});
            std::vector<Candidate>& candidates = byName_[upper(name)];
            const Candidate candidate{file, files_[file].procedures.size() - 1};
            candidates.insert(std::upper_bound(candidates.begin(), candidates.end(), candidate),
                              candidate);
        }
    }

    // A first line the kernel does not give as a number counts as 0 for this resolution (the
    // procedure may hold the frame) and is asked again by the next one.
    double firstLineOf(const Candidate& candidate) {
        const File& file = files_[candidate.file];
        Procedure& procedure = files_[candidate.file].procedures[candidate.procedure];
        if (procedure.firstLine) return *procedure.firstLine;
        if (procedure.refusedIn == resolution_) return 0;
        const Value answer = session_.getFirstLineOfProcedure(file.name, procedure.name);
        if (!answer.isNumber()) {
            procedure.refusedIn = resolution_;
            return 0;
        }
        procedure.firstLine = answer.asNumber();
        return *procedure.firstLine;
    }

    DebugAPI& session_;
    const Value appHandle_;
    std::size_t resolution_ = 0;
    bool filesRead_ = false;
    bool fileNamesRefused_ = false;  // in this resolution
    std::size_t nextFile_ = 0;       // files before this one have been asked for procedures
    std::vector<std::size_t> refusedFiles_;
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
    names->beginResolution();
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
