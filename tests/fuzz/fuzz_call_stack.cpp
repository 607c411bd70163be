// Fuzz target: call-stack texts. The first piece of the input holds call-stack entries, one
// per line, taken apart with EXTRACTPROCNAMEANDLINE; the later pieces are the kernel's answers
// to _DBGREADCALLSTACK while the session reads its call stack and a call-stack list refreshes.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_kernel.h"
#include "fuzz_support.h"
#include "orldapi/context/call_stack_item.h"
#include "orldapi/context/call_stack_list.h"
#include "orldapi/core/value_text.h"
#include "orldapi/platform/platform.h"
#include "orldapi/util/call_location.h"

namespace {

using namespace orl;
using namespace orl::fuzz;

// The pieces must be parts of the entry as the entry's separators cut it; a piece that an
// entry does not have leaves its variable alone.
void checkEntry(const std::string& entry) {
    Value procedure;
    Value line;
    Value prefix;
    FUZZ_CHECK(EXTRACTPROCNAMEANDLINE(entry, procedure, line, prefix).isNil(), entry);

    std::string rest = entry;
    const std::size_t colon = entry.find(':');
    if (colon == std::string::npos) {
        FUZZ_CHECK(prefix.isNil(), "no \":\", yet a prefix: " + entry);
    } else {
        FUZZ_CHECK(prefix == Value(entry.substr(0, colon)), "prefix of " + entry);
        rest = trim(entry.substr(colon + 1));
    }
    const std::size_t blank = rest.find(' ');
    if (blank == std::string::npos) {
        FUZZ_CHECK(procedure.isNil(), "no blank, yet a procedure: " + entry);
        FUZZ_CHECK(line == Value(rest), "line of " + entry);
        return;
    }
    const std::string word = trim(rest.substr(0, blank));
    FUZZ_CHECK(procedure.isString(), entry);
    const std::string& name = procedure.asString();
    FUZZ_CHECK(name.find(' ') == std::string::npos, "a procedure with a blank: " + entry);
    // The code-block marker, when the word has one, is the only thing removed.
    const std::size_t removed = contains(word, "(B)") ? 3 : 0;
    FUZZ_CHECK(name.size() + removed == word.size(), "procedure " + name + " of " + entry);
    FUZZ_CHECK(line == Value(trim(rest.substr(blank + 1))), "line of " + entry);
}

// The program the session navigates: files with their procedures, two of the same name, one
// a method, and a first line that frames before it must not resolve to.
struct Program {
    std::vector<std::string> files;
    PathConventions conventions;
};

const Program kPrograms[] = {
    {{"/app/main.prg", "lib.prg"}, PathConventions::posix()},
    {{"C:\\APP\\MAIN.PRG", "D:\\LIB\\LIB.PRG"}, PathConventions::windows()},
};

const std::vector<std::string> kProcedures = {"MAIN", "DBGLIST@I@INIT", "helper", "X@C@NEW"};

void describe(FuzzKernel& kernel, FuzzPlatform& host, const Program& program) {
    host.setConventions(program.conventions);
    kernel.files = Value::array();
    for (const std::string& file : program.files) {
        kernel.files.append(file);
        Value names = Value::array();
        for (const std::string& name : kProcedures) names.append(name);
        kernel.procedures[file] = names;
    }
    kernel.firstLines[program.files[1] + "#helper"] = 100;
}

bool isFile(const Program& program, const Value& name) {
    return std::find(program.files.begin(), program.files.end(), name.asString()) !=
           program.files.end();
}

// The number of entries a call-stack text gives: one per line feed, one more for a
// non-empty rest.
std::size_t entriesOf(const std::string& text) {
    const std::size_t feeds = occurrences(text, "\n");
    const std::size_t rest =
        text.size() - (text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    return feeds + (rest > 0 ? 1 : 0);
}

void checkSessionCallStack(DebugAPI& session, FuzzKernel& kernel, const Program& program) {
    // The piece the session's read is about to take.
    const auto piece = kernel.peekPiece();
    if (!piece) return;
    const std::vector<std::string> entries = session.getCallStack();
    if (!piece->empty() && piece->front() == kRefusal) {
        FUZZ_CHECK(entries.empty(), "an unread call stack has no entries");
        return;
    }
    FUZZ_CHECK(entries.size() == entriesOf(*piece), "entries of " + *piece);
    const std::vector<std::string> lines = splitAt(*piece, '\n');
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string kernelForm = session.demangle(trim(lines[i]));
        if (entries[i] == kernelForm) continue;
        // A resolved entry names one of the program's files at its end.
        bool named = false;
        for (const std::string& file : program.files)
            named = named || (entries[i].size() > file.size() && entries[i].ends_with(":" + file));
        FUZZ_CHECK(named, "entry " + entries[i] + " of line " + lines[i]);
    }
}

// Whether an entry's line text holds a ":". The resolved form "prefix:line:procedure:file"
// then cannot be taken apart again, and the frame shows pieces of the line as procedure;
// the kernel writes line numbers, so only garbled texts do this.
bool lineHoldsColon(DebugAPI& session, const std::string& callStackText) {
    for (const std::string& line : splitAt(callStackText, '\n')) {
        Value procedure, lineText, prefix;
        EXTRACTPROCNAMEANDLINE(session.demangle(trim(line)), procedure, lineText, prefix);
        if (contains(lineText.asString(), ":")) return true;
    }
    return false;
}

void checkListRefresh(DebugAPI& session, DBGCallstackList& list, const Program& program,
                      const FuzzKernel& kernel) {
    const bool wasEmpty = list.count() == 0;
    const auto before = list.getItems();
    Value unused;
    const int result = list.refresh(unused);
    FUZZ_CHECK(result == 0 || result == 2, std::to_string(result));
    if (wasEmpty) FUZZ_CHECK(result == 2, "an empty list is filled");
    if (result == 0) FUZZ_CHECK(list.getItems() == before, "a kept list keeps its items");
    bool garbled = false;
    for (const std::string& text : kernel.callStackTexts)
        garbled = garbled || lineHoldsColon(session, text);
    for (const ItemPtr& item : list.getItems()) {
        const auto frame = std::dynamic_pointer_cast<DBGCallstackItem>(item);
        FUZZ_CHECK(frame != nullptr && frame->getValid(), "frames only, valid");
        FUZZ_CHECK(frame->getFrame().isString() && frame->getLine().isString(),
                   "frame and line are texts");
        if (garbled) continue;
        // Only frames resolved to a file become items, so each names a file and a procedure
        // of the program.
        FUZZ_CHECK(isFile(program, frame->getFile()), "file " + show(frame->getFile()));
        const std::string procedure = upper(frame->getProc().asString());
        bool known = false;
        for (const std::string& name : kProcedures)
            known = known || procedure == upper(session.demangle(name));
        FUZZ_CHECK(known, "procedure " + show(frame->getProc()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> pieces = splitAt(inputText(data, size), kPieceSeparator);
    for (const std::string& entry : splitAt(pieces.front(), '\n')) checkEntry(entry);

    pieces.erase(pieces.begin());
    FuzzScope scope(pieces);
    for (const Program& program : kPrograms) {
        describe(scope.kernel(), scope.host(), program);
        const auto session = loadedSession();
        checkSessionCallStack(*session, scope.kernel(), program);
        const auto list = DBGCALLSTACKLIST().New(session);
        for (int round = 0; scope.kernel().piecesLeft() > 0 && round < 8; ++round) {
            scope.kernel().inCallStack = round % 4 == 3;
            checkListRefresh(*session, *list, program, scope.kernel());
        }
    }
    return 0;
}
