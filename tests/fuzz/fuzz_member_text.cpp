// Fuzz target: member texts. An object variable reads its members from the kernel's answers
// to _DBGGETMEMBER (the later pieces of the input, in call order); the first piece, when it
// reads as an array, is the object's path, so the object is first copied into a container.
// The members are then exploded into a list that the remaining pieces refresh.
#include <string>
#include <vector>

#include "fuzz_kernel.h"
#include "fuzz_support.h"
#include "list_checks.h"
#include "orldapi/core/value_text.h"
#include "orldapi/items/variable_list.h"
#include "orldapi/variables/object_variable.h"
#include "orldapi/variables/records.h"
#include "orldapi/variables/system_data.h"

namespace {

using namespace orl;
using namespace orl::fuzz;

constexpr int kObjectHandle = 26;
constexpr int kMemberStorage = 64;

std::shared_ptr<DBGObjVariable> objectVariable(const std::shared_ptr<DebugAPI>& session,
                                               const Value& path) {
    Value data = Value::newArray(SD_LENGTH);
    data.set(SD_NAME, "oCust");
    data.set(SD_VALUE_TEXT, "Customer");
    data.set(SD_TYPE, "O");
    data.set(SD_STORAGE_TYPE, 1);
    data.set(SD_CHANGED, 0);
    data.set(SD_VALID, true);
    data.set(SD_HANDLE, kObjectHandle);
    data.set(SD_HANDLE_TEXT, HANDLETOSTR(kObjectHandle));
    data.set(SD_CONTEXT, Value::array({1, 2, 3}));
    if (path.isArray()) data.set(SD_PATH, path);
    auto object =
        std::dynamic_pointer_cast<DBGObjVariable>(DBGVariable::createVar("O", session, data));
    FUZZ_CHECK(object != nullptr, "createVar makes an object variable for \"O\"");
    object->setAppHandle(1);
    return object;
}

// The lines of all member texts the kernel gave that could describe a member.
std::size_t memberLines(const std::vector<Value>& answers, std::size_t from) {
    std::size_t lines = 0;
    for (std::size_t i = from; i < answers.size(); ++i)
        for (const std::string& line : splitAt(answers[i].asString(), '\n'))
            if (contains(line, ";")) ++lines;
    return lines;
}

void checkElements(DBGObjVariable& object, FuzzKernel& kernel, bool hasPath) {
    const std::size_t firstCall = kernel.memberAnswers.size();
    const int containersBefore = kernel.containersMade;
    const std::optional<VariableVector> members = object.getElements();

    FUZZ_CHECK(kernel.containersMade == kernel.containersReleased, "every container released");
    if (kernel.memberAnswers.size() == firstCall) {
        // Only a container that could not be made reads nothing.
        FUZZ_CHECK(hasPath && kernel.containersMade == containersBefore, "no member text read");
        return;
    }
    const Value first = kernel.memberAnswers[firstCall];
    FUZZ_CHECK(members.has_value() == (first.isString() && !first.asString().empty()),
               "NIL exactly for an empty member text: " + show(first));
    FUZZ_CHECK(kernel.memberLevels[firstCall] == Value(1), "own members at level 1");
    for (std::size_t i = firstCall + 1; i < kernel.memberLevels.size(); ++i)
        FUZZ_CHECK(kernel.memberLevels[i].asNumber() >= 2, "super classes below level 1");
    const Value expectedHandle = hasPath ? Value(FuzzKernel::kContainer) : Value(kObjectHandle);
    FUZZ_CHECK(kernel.memberHandles[firstCall] == expectedHandle,
               "members of " + show(kernel.memberHandles[firstCall]));
    if (!members) return;

    FUZZ_CHECK(members->size() <= memberLines(kernel.memberAnswers, firstCall),
               "more members than member lines");
    for (const VariablePtr& member : *members) {
        FUZZ_CHECK(member != nullptr, "a variable for every member");
        const Value sysData = member->getSysData();
        FUZZ_CHECK(member->getStorageType() == Value(kMemberStorage), "storage type member");
        FUZZ_CHECK(sysData.at(SD_PARENT) == object.getSysData(), "the object's own record");
        FUZZ_CHECK(sameValue(member->getContext(), object.getContext()), "the object's context");
        FUZZ_CHECK(sysData.at(SD_HANDLE_TEXT) == Value(HANDLETOSTR(member->getHandle())),
                   "handle text " + show(sysData.at(SD_HANDLE_TEXT)));
        const std::string name = member->getName().asString();
        FUZZ_CHECK(name == trim(name) && !contains(name, "\n"), "name " + name);
        FUZZ_CHECK(member->getDataType().asString().size() <= 1,
                   "letter " + show(member->getDataType()));
        FUZZ_CHECK(member->getOwner() == object.getOwner(), "the object's owner");
        member->getValueStr();
        member->getAsArray();
    }
}

// A kernel whose every member text is the same: a class that names itself among its super
// classes, as a garbled or cyclic answer may. Reading must still end.
class SameMembersKernel : public FuzzKernel {
public:
    explicit SameMembersKernel(std::string text) : FuzzKernel({}), text_(std::move(text)) {}
    Value _DBGGETMEMBER(const Value&, const Value&) override {
        ++calls;
        return text_;
    }
    long calls = 0;

private:
    std::string text_;
};

void checkSameMembers(const std::string& text) {
    const auto kernel = std::make_shared<SameMembersKernel>(text);
    kernel->fixedEvaluation = "N: 2";
    const auto previous = debugKernel();
    setDebugKernel(kernel);
    const auto session = loadedSession();
    const auto object = objectVariable(session, Value());
    const auto members = object->getElements();
    FUZZ_CHECK(members.has_value() == !text.empty(), "NIL exactly for an empty member text");
    setDebugKernel(previous);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> pieces = splitAt(inputText(data, size), kPieceSeparator);
    const Value path = textToValue(pieces.front(), "A");
    pieces.erase(pieces.begin());
    FuzzScope scope(pieces);
    FuzzKernel& kernel = scope.kernel();
    // Evaluations (the container's assignment, array members' lengths) answer a number;
    // the pieces are for the member texts and the refreshes.
    kernel.fixedEvaluation = "N: 2";
    const auto session = loadedSession();
    const auto object = objectVariable(session, path);

    checkElements(*object, kernel, path.isArray());
    if (!pieces.empty()) checkSameMembers(pieces.front());
    if (kernel.piecesLeft() == 0) return 0;
    const auto list = object->explode();
    FUZZ_CHECK(list != nullptr, "explode gives a list");
    checkVariableListViews(*list);
    for (int round = 0; kernel.piecesLeft() > 0 && round < 8; ++round) {
        Value changes;
        if (round % 2 == 1) changes = Value::array();
        checkVariableListRefresh(*list, changes);
    }
    return 0;
}
