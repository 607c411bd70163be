// Reading and resolving call-stack entries: the kernel's text is cut into entries, and each
// entry's procedure is looked up among the procedures of the program's files.
#include "orldapi/context/call_stack_reader.h"

#include <optional>

#include "orldapi/core/value_text.h"
#include "orldapi/session/debug_api.h"
#include "orldapi/session/kernel.h"
#include "orldapi/util/call_location.h"

namespace orl {

namespace {

// The program's files and their procedures as the session gives them, read when first
// needed and then kept for the rest of one resolution, so that the kernel is asked once
// per file however many frames the call stack has.
class ProcedureIndex {
public:
    explicit ProcedureIndex(DebugAPI& session) : session_(session) {}

    // The name of the first file holding a procedure of that name (compared in upper case)
    // whose first line is not after the line; nothing when no file has one.
    std::optional<std::string> fileOf(const std::string& procedure, double line) {
        const std::string wanted = upper(procedure);
        for (File& file : files()) {
            for (Procedure& candidate : proceduresOf(file)) {
                if (candidate.upperName != wanted) continue;
                // A frame before the procedure's first line lies in another procedure of
                // the same name; the search goes on.
                if (line < firstLineOf(file, candidate)) continue;
                return file.name;
            }
        }
        return std::nullopt;
    }

private:
    struct Procedure {
        std::string name;
        std::string upperName;
        std::optional<double> firstLine;
    };
    struct File {
        std::string name;
        bool proceduresRead = false;
        std::vector<Procedure> procedures;
    };

    std::vector<File>& files() {
        if (!filesRead_) {
            filesRead_ = true;
            const Value names = session_.getFiles();
            for (std::size_t i = 1; i <= names.len(); ++i)
                if (names.at(i).isString()) files_.push_back({names.at(i).asString(), false, {}});
        }
        return files_;
    }

    std::vector<Procedure>& proceduresOf(File& file) {
        if (!file.proceduresRead) {
            file.proceduresRead = true;
            const Value names = session_.getProceduresOfFile(file.name);
            for (std::size_t i = 1; i <= names.len(); ++i) {
                const Value name = names.at(i);
                if (name.isString())
                    file.procedures.push_back({name.asString(), upper(name.asString()), {}});
            }
        }
        return file.procedures;
    }

    double firstLineOf(const File& file, Procedure& procedure) {
        if (!procedure.firstLine)
            procedure.firstLine =
                session_.getFirstLineOfProcedure(file.name, procedure.name).asNumber();
        return *procedure.firstLine;
    }

    DebugAPI& session_;
    bool filesRead_ = false;
    std::vector<File> files_;
};

}  // namespace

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
    ProcedureIndex index(session);
    for (CallStackEntry& entry : entries) {
        EXTRACTPROCNAMEANDLINE(entry.text, procedure, lineText, prefix);
        const std::string& name = procedure.asString();
        if (name.empty()) continue;
        const auto file = index.fileOf(name, parseNumber(lineText.asString()));
        if (!file) continue;
        entry.text = prefix.asString() + ":" + lineText.asString() + ":" + name + ":" + *file;
        entry.resolved = true;
    }
    return entries;
}

}  // namespace orl
