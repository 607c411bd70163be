// Fuzz target: thread records. The first piece of the input is read as thread records (one
// per line) through STRINGARRAYTODBGTHREADARRAY; the later pieces are the kernel's answers to
// _DBGGETALLTHREADS while a thread list is refreshed and the session is asked for its threads.
#include <cmath>
#include <string>

#include "fuzz_kernel.h"
#include "fuzz_support.h"
#include "orldapi/context/thread.h"
#include "orldapi/context/thread_list.h"
#include "orldapi/core/value_text.h"

namespace {

using namespace orl;
using namespace orl::fuzz;

struct ThreadState {
    double xid, handle, id;
    bool running, enabled, focus;
    bool operator==(const ThreadState&) const = default;
};

ThreadState stateOf(const DBGThread& thread) {
    return {thread.getXid(),    thread.getHandle(), thread.getId(),
            thread.isRunning(), thread.isEnabled(), thread.hasFocus()};
}

// One record read into a fresh thread, with what must hold for every text.
ThreadState checkRecord(const std::string& record) {
    const auto thread = DBGTHREAD().New(nullptr);
    FUZZ_CHECK(STRINGTODBGTHREAD(record, *thread), "a text always reads: " + record);
    const ThreadState state = stateOf(*thread);
    FUZZ_CHECK(std::isfinite(state.xid) && std::isfinite(state.handle) && std::isfinite(state.id),
               "numbers are finite: " + record);
    // The state words are looked for in a part of the record, so a record without a word
    // cannot have its state.
    FUZZ_CHECK(state.running || contains(record, "SUSPENDED"), record);
    FUZZ_CHECK(state.enabled || contains(record, "DISABLED"), record);
    FUZZ_CHECK(state.focus || contains(record, "NOFOCUS"), record);
    // The marker carries nothing.
    if (record.empty() || record.front() != '*') {
        const auto marked = DBGTHREAD().New(nullptr);
        STRINGTODBGTHREAD("*" + record, *marked);
        FUZZ_CHECK(stateOf(*marked) == state, "a leading * changes the reading: " + record);
    }
    // The display row: id, xid, handle, running, enabled, focus as value texts.
    const Value row = thread->getAsArray();
    FUZZ_CHECK(sameValue(row, Value::array({valueToText(state.id), valueToText(state.xid),
                                            valueToText(state.handle), valueToText(state.running),
                                            valueToText(state.enabled), valueToText(state.focus)})),
               show(row));
    return state;
}

void checkRecordArray(const Value& records) {
    std::size_t readable = 0;
    for (std::size_t i = 1; i <= records.len(); ++i) {
        if (!records.at(i).isString()) continue;
        checkRecord(records.at(i).asString());
        ++readable;
    }
    const auto threads = STRINGARRAYTODBGTHREADARRAY(records, records.len(), nullptr);
    FUZZ_CHECK(threads.size() == readable, "one thread per text record");
    // A count beyond the array reads no more threads.
    FUZZ_CHECK(STRINGARRAYTODBGTHREADARRAY(records, records.len() + 3, nullptr).size() == readable,
               "positions beyond the array give no threads");
}

void checkRefresh(DBGThreadList& list, FuzzKernel& kernel, Value changes) {
    const bool wasEmpty = list.count() == 0;
    const auto before = list.getItems();
    const std::size_t entriesBefore = changes.isArray() ? changes.len() : 0;
    const std::size_t readsBefore = kernel.threadReads.size();

    const int result = list.refresh(changes);
    FUZZ_CHECK(result == 0 || result == 1 || result == 2, std::to_string(result));
    if (wasEmpty) FUZZ_CHECK(result == 2, "an empty list is filled");
    if (result == 0) {
        FUZZ_CHECK(list.getItems() == before, "an unchanged refresh keeps the items");
        FUZZ_CHECK(changes.isArray() && changes.len() == entriesBefore, show(changes));
    }
    if (result == 1) {
        // One {i, 1} per changed position, increasing, inside the records read.
        FUZZ_CHECK(kernel.threadReads.size() > readsBefore, "a change needs a read");
        const std::size_t records = kernel.threadReads[readsBefore];
        FUZZ_CHECK(changes.isArray() && changes.len() > entriesBefore, show(changes));
        std::size_t last = 0;
        for (std::size_t i = entriesBefore + 1; i <= changes.len(); ++i) {
            const Value entry = changes.at(i);
            const long long position = entry.at(1).asInteger();
            FUZZ_CHECK(entry.len() == 2 && entry.at(2) == Value(1), show(entry));
            FUZZ_CHECK(position >= 1 && static_cast<std::size_t>(position) <= records &&
                           static_cast<std::size_t>(position) > last,
                       show(changes));
            last = static_cast<std::size_t>(position);
        }
    }
    for (const ItemPtr& item : list.getItems()) {
        const auto thread = std::dynamic_pointer_cast<DBGThread>(item);
        FUZZ_CHECK(thread != nullptr, "the list holds threads only");
        if (result != 0) FUZZ_CHECK(thread->getValid(), "rebuilt items are valid");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> pieces = splitAt(inputText(data, size), kPieceSeparator);
    Value records = Value::array();
    for (const std::string& line : splitAt(pieces.front(), '\n')) records.append(line);
    checkRecordArray(records);

    pieces.erase(pieces.begin());
    FuzzScope scope(pieces);
    const auto session = loadedSession();
    const auto list = DBGTHREADLIST().New(session);
    // Each refresh takes one or two answers; the kinds of change array a caller may pass
    // take turns.
    for (int round = 0; scope.kernel().piecesLeft() > 0 && round < 32; ++round) {
        Value changes;
        if (round % 3 == 1) changes = Value::array();
        if (round % 3 == 2) changes = Value::array({Value::array({9, 4})});
        checkRefresh(*list, scope.kernel(), changes);
    }
    const auto current = session->getCurrentThread();
    FUZZ_CHECK(!current || current->isRunning(), "the current thread runs");
    return 0;
}
