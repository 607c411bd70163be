// DBGCallstackList: building frame items from the resolved call stack and rebuilding them
// when the call stack changed.
#include "orldapi/context/call_stack_list.h"

#include <utility>

#include "orldapi/context/call_stack_reader.h"
#include "orldapi/core/value_text.h"
#include "orldapi/platform/platform.h"
#include "orldapi/session/debug_api.h"
#include "orldapi/session/kernel.h"

namespace orl {

ORL_CLASS_FUNCTION(DBGCALLSTACKLIST, DBGCallstackList, "DBGCallstackList")

namespace {

// The text before the first ":" and the text after it; the whole text and nothing when
// it holds no ":".
std::pair<std::string, std::string> cutAtColon(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return {text, ""};
    return {text.substr(0, colon), text.substr(colon + 1)};
}

}  // namespace

void DBGCallstackList::init(std::shared_ptr<DebugAPI> owner) {
    DBGList::init(std::move(owner));
    aSysData.clear();
}

int DBGCallstackList::refresh(Value&) {
    if (count() == 0) {
        initCallstack();
        saveCurrFrame();
        return 2;
    }
    // While the kernel reports being inside the call stack the items are kept.
    if (debugKernel()->_DBGGETINCALLSTACK().isTrue()) return 0;
    if (!currFrameChanged()) return 0;
    for (const ItemPtr& item : getItems())
        if (item) item->setValid(false);
    clear();
    initCallstack();
    saveCurrFrame();
    return 2;
}

bool DBGCallstackList::initCallstack() {
    const std::vector<CallStackEntry> entries =
        oOwner ? readCallStack(*oOwner, apphandle) : std::vector<CallStackEntry>{};
    std::size_t dropped = 0;
    for (const CallStackEntry& entry : entries) {
        auto [frame, rest] = cutAtColon(entry.text);
        // A frame that was not resolved to a file has no line, procedure and file to
        // show (a method name's ":" must not pass for them); it is left out and the
        // frames after it move up.
        if (!entry.resolved || rest.find(':') == std::string::npos) {
            ++dropped;
            continue;
        }
        if (dropped > 0) frame = numberToText(parseNumber(frame) - static_cast<double>(dropped));
        const CallstackItemPtr item = DBGCALLSTACKITEM().New(oOwner);
        item->setFrame(frame);

        auto [line, afterLine] = cutAtColon(rest);
        item->setLine(line);
        auto [procedure, afterProcedure] = cutAtColon(afterLine);
        rest = afterProcedure;
        // A method name holds a ":" of its own: until the rest is a full file name (as the
        // host writes one) one more piece belongs to the procedure.
        if (!platform().conventions().isAbsolute(rest) && rest.find(':') != std::string::npos) {
            auto [methodPart, afterMethod] = cutAtColon(rest);
            procedure += ":" + methodPart;
            rest = afterMethod;
        }
        item->setProc(procedure);
        item->setFile(rest);
        item->setValid(true);
        add(item);
    }
    saveCurrFrame();
    return true;
}

bool DBGCallstackList::saveCurrFrame() {
    aSysData = oOwner ? oOwner->getCallStack() : std::vector<std::string>{};
    return true;
}

bool DBGCallstackList::currFrameChanged() {
    const std::vector<std::string> now =
        oOwner ? oOwner->getCallStack() : std::vector<std::string>{};
    return now != aSysData;
}

std::string DBGCallstackList::className() const { return "DBGCallstackList"; }

std::shared_ptr<Object> DBGCallstackList::deepCopy() const { return deepCopyOf(*this); }

}  // namespace orl
