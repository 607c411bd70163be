// The fuzz kernel's answers, each read from the next piece of the input.
#include "fuzz_kernel.h"

#include "fuzz_support.h"
#include "orldapi/core/deep_copy.h"
#include "orldapi/core/value_text.h"

namespace orl::fuzz {
namespace {

// Answers the debug kernel's calls from a queue of input pieces, so that the fuzz input decides
// what the library reads. The reading calls take their pieces through nextPiece, directly or by
// way of textAnswer, linesAnswer and readRecords, and share one cursor, so the order in which the
// library asks decides which call gets which piece. With the pieces used up, a read fails or gives
// a default answer. Calls log their names, and several also keep what they were asked or
// delivered, for targets to compare. FuzzScope installs such a kernel together with a platform for
// one input.
bool isRefusal(const std::string& piece) { return !piece.empty() && piece.front() == kRefusal; }

// Marks a record-count line of a records piece: "#<count>" as its first line.
constexpr char kCountMarker = '#';

}  // namespace

FuzzKernel::FuzzKernel(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}

std::optional<std::string> FuzzKernel::nextPiece() {
    if (next_ >= pieces_.size()) return std::nullopt;
    return pieces_[next_++];
}

std::optional<std::string> FuzzKernel::peekPiece() const {
    if (next_ >= pieces_.size()) return std::nullopt;
    return pieces_[next_];
}

Value FuzzKernel::textAnswer(const std::string& fallback) {
    const auto piece = nextPiece();
    if (!piece) return fallback;
    // The refusal byte alone answers NIL; with more behind it the rest is read as a number, so the
    // byte followed by "12" answers 12. An empty piece is no refusal and answers an empty text.
    if (isRefusal(*piece)) {
        if (piece->size() == 1) return {};
        return parseNumber(piece->substr(1));
    }
    return *piece;
}

std::optional<Value> FuzzKernel::linesAnswer() {
    const auto piece = nextPiece();
    if (!piece || isRefusal(*piece)) return std::nullopt;
    Value lines = Value::array();
    // Even an empty piece gives one line, so the array has at least one entry, which readRecords
    // relies on.
    for (const std::string& line : splitAt(*piece, '\n'))
        lines.append(line == std::string(1, kRefusal) ? Value() : Value(line));
    return lines;
}

Value FuzzKernel::readRecords(Value& records, Value& count) {
    const auto lines = linesAnswer();
    // A failed read leaves the caller's records and count untouched.
    if (!lines) return false;
    // The first entry is a text and not NIL here, because linesAnswer turns away a piece that
    // begins with the refusal byte.
    Value texts = *lines;
    count = static_cast<double>(texts.len());
    // A first line "#n" gives a count of its own, which need not match the records.
    const std::string first = texts.at(1).asString();
    if (!first.empty() && first.front() == kCountMarker) {
        // The lines "#5", "x", "y" give a count of 5 with two records; without the marker line the
        // count would be 2.
        count = parseNumber(first.substr(1));
        texts.asArray()->remove(1);
    }
    records = texts;
    return true;
}

Value FuzzKernel::_DBGLOADAPPLICATION(const Value&, const Value&, const Value&, const Value&) {
    calls.push_back("_DBGLOADAPPLICATION");
    return 1;
}

Value FuzzKernel::_DBGDELETEAPPLICATION(const Value&) {
    calls.push_back("_DBGDELETEAPPLICATION");
    return true;
}

Value FuzzKernel::_DBGSETUSERBREAKPOINT(const Value&, const Value&, const Value&) {
    calls.push_back("_DBGSETUSERBREAKPOINT");
    return true;
}

Value FuzzKernel::_DBGRESETUSERBREAKPOINT(const Value&, const Value&, const Value&) {
    calls.push_back("_DBGRESETUSERBREAKPOINT");
    return true;
}

Value FuzzKernel::_DBGGETCURRENTFILEANDLINE(const Value&, Value& file, Value& line) {
    calls.push_back("_DBGGETCURRENTFILEANDLINE");
    file = currentFile;
    line = currentLine;
    return true;
}

Value FuzzKernel::_DBGGETFILENAMES(const Value&, Value& names) {
    calls.push_back("_DBGGETFILENAMES");
    // Hands out a deep copy, so that nothing a caller does to the names can change files and with
    // it later answers.
    names = deepCopy(files);
    return true;
}

Value FuzzKernel::_DBGGETMODULEPROCEDURES(const Value&, const Value& file, Value& names) {
    calls.push_back("_DBGGETMODULEPROCEDURES");
    const auto found = procedures.find(file.asString());
    names = found == procedures.end() ? Value::array() : deepCopy(found->second);
    return true;
}

Value FuzzKernel::_DBGGETFIRSTPROCEDURELINE(const Value&, const Value& file,
                                            const Value& procedure) {
    calls.push_back("_DBGGETFIRSTPROCEDURELINE");
    const auto found = firstLines.find(file.asString() + "#" + procedure.asString());
    return found == firstLines.end() ? Value(1) : found->second;
}

Value FuzzKernel::_DBGGETCONTEXT(const Value&, Value& a, Value& b, Value& c) {
    calls.push_back("_DBGGETCONTEXT");
    a = 1;
    b = 2;
    c = 3;
    return true;
}

Value FuzzKernel::_DBGEXECUTEMACRO(const Value& text) {
    calls.push_back("_DBGEXECUTEMACRO");
    // Logged before the fixed answer is considered, so macroTexts holds the text of each
    // evaluation either way.
    macroTexts.push_back(text.asString());
    if (fixedEvaluation) return *fixedEvaluation;
    return textAnswer(std::string(kErrorPrefix) + "no answer");
}

Value FuzzKernel::_DBGREADLOCALS(const Value&, Value& records, Value& count) {
    calls.push_back("_DBGREADLOCALS");
    return readRecords(records, count);
}

Value FuzzKernel::_DBGREADSTATICS(const Value&, Value& records, Value& count) {
    calls.push_back("_DBGREADSTATICS");
    return readRecords(records, count);
}

Value FuzzKernel::_DBGREADPRIVATEPUBLIC(const Value&, Value& text, const Value&) {
    calls.push_back("_DBGREADPRIVATEPUBLIC");
    const auto piece = nextPiece();
    if (!piece || isRefusal(*piece)) return false;
    text = *piece;
    return true;
}

Value FuzzKernel::_DBGGETVARLIST(const Value&, const Value&, const Value&) {
    calls.push_back("_DBGGETVARLIST");
    const auto piece = nextPiece();
    // NIL is logged too when the pieces have run out, which keeps one entry in varLists per call.
    varLists.push_back(piece ? textToValue(*piece, "A") : Value());
    return varLists.back();
}

Value FuzzKernel::_DBGREFRESHVARLIST(const Value&, Value& records, const Value&) {
    calls.push_back("_DBGREFRESHVARLIST");
    const auto piece = nextPiece();
    if (!piece) return 0;
    // {status, update 1, update 2, ...}: an array update is written into the record at its
    // position element by element (the kernel updates in place); anything else replaces it.
    const Value answer = textToValue(*piece, "A");
    // Entry i updates record i - 1: {2, {NIL, 5}, 7} sets field 2 of record 1 to 5, leaves its
    // field 1 alone and replaces record 2 with 7.
    for (std::size_t i = 2; i <= answer.len(); ++i) {
        const std::size_t position = i - 1;
        const Value update = answer.at(i);
        Value record = records.at(position);
        if (record.isArray() && update.isArray()) {
            // A NIL field means no change, so an update cannot set a field to NIL this way.
            // Nothing is stored back into records afterwards: the write relies on record sharing
            // its array with the entry.
            for (std::size_t field = 1; field <= update.len(); ++field)
                if (!update.at(field).isNil()) record.set(field, update.at(field));
        } else if (position <= records.len()) {
            // Positions rise by one, so an update past the end is exactly one beyond it and the
            // append below leaves no gap. If records is not an array, the update is dropped.
            records.set(position, update);
        } else if (records.isArray()) {
            records.append(update);
        }
    }
    return answer.at(1);
}

Value FuzzKernel::_DBGGETMEMBER(const Value& objectHandle, const Value& level) {
    calls.push_back("_DBGGETMEMBER");
    // The three member logs grow together, so the same index in each belongs to the same call.
    memberHandles.push_back(objectHandle);
    memberLevels.push_back(level);
    memberAnswers.push_back(textAnswer(""));
    return memberAnswers.back();
}

Value FuzzKernel::_DBGCONNEWNIL() {
    calls.push_back("_DBGCONNEWNIL");
    // Containers all get the same handle text, so only the two counters can show whether releases
    // match creations.
    ++containersMade;
    return kContainer;
}

Value FuzzKernel::_DBGCONRELEASE(const Value&) {
    calls.push_back("_DBGCONRELEASE");
    ++containersReleased;
    return true;
}

Value FuzzKernel::_DBGGETELEMENTS(const Value&, const Value&, const Value&, const Value&) {
    calls.push_back("_DBGGETELEMENTS");
    const auto piece = nextPiece();
    if (!piece) return {};
    return textToValue(*piece, "A");
}

Value FuzzKernel::_DBGREADCALLSTACK(const Value&, Value& text) {
    calls.push_back("_DBGREADCALLSTACK");
    const auto piece = nextPiece();
    if (!piece || isRefusal(*piece)) return false;
    text = *piece;
    // Only delivered texts are logged; a refused read appears in calls but not here.
    callStackTexts.push_back(*piece);
    return true;
}

Value FuzzKernel::_DBGGETINCALLSTACK() {
    calls.push_back("_DBGGETINCALLSTACK");
    return inCallStack;
}

Value FuzzKernel::_DBGGETALLTHREADS(const Value&, Value& records) {
    calls.push_back("_DBGGETALLTHREADS");
    const auto lines = linesAnswer();
    if (!lines) return false;
    records = *lines;
    threadReads.push_back(records.len());
    return true;
}

Value FuzzKernel::_DBGGETCURRENTTHREAD(const Value&) {
    calls.push_back("_DBGGETCURRENTTHREAD");
    return 1;
}

std::shared_ptr<DebugAPI> loadedSession() {
    auto session = DEBUGAPI().New();
    // Sets the handle directly, with the number _DBGLOADAPPLICATION answers here, instead of
    // loading a program.
    session->handle = 1;
    return session;
}

FuzzScope::FuzzScope(std::vector<std::string> pieces)
    : kernel_(std::make_shared<FuzzKernel>(std::move(pieces))),
      platform_(std::make_shared<FuzzPlatform>()) {
    // The scope keeps its own shared pointers, so the logs stay readable through kernel() and
    // host() until it ends. Scopes must not overlap, since the end of one removes the kernel of
    // the other.
    setDebugKernel(kernel_);
    setPlatform(platform_);
}

FuzzScope::~FuzzScope() {
    setDebugKernel(nullptr);
    setPlatform(nullptr);
}

}  // namespace orl::fuzz
