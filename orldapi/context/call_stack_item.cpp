// DBGCallstackItem: the frame's stored pieces and its display row.
#include "orldapi/context/call_stack_item.h"

#include "orldapi/core/value_text.h"

namespace orl {

// Keeps one call-stack frame as four untyped values, which the call-stack list fills from the
// pieces of a resolved entry, and lays them out as a six-cell display row.
ORL_CLASS_FUNCTION(DBGCALLSTACKITEM, DBGCallstackItem, "DBGCallstackItem")

void DBGCallstackItem::init(std::shared_ptr<DebugAPI> owner) {
    DBGItem::init(std::move(owner));
    cFile = "";
    cProc = "";
    nLine = 0;
    nFrame = 0;
}

Value DBGCallstackItem::getFile() const { return cFile; }

bool DBGCallstackItem::setFile(const Value& file) {
    cFile = file;
    return true;
}

Value DBGCallstackItem::getProc() const { return cProc; }

bool DBGCallstackItem::setProc(const Value& procedure) {
    cProc = procedure;
    return true;
}

Value DBGCallstackItem::getLine() const { return nLine; }

bool DBGCallstackItem::setLine(const Value& line) {
    nLine = line;
    return true;
}

Value DBGCallstackItem::getFrame() const { return nFrame; }

bool DBGCallstackItem::setFrame(const Value& frame) {
    nFrame = frame;
    return true;
}

Value DBGCallstackItem::getAsArray() const {
    // Line and frame may be the number 0 from init or a text from the list, so both are converted;
    // file and procedure enter the row as stored.
    return Value::array({cFile, cProc, valueToText(nLine), valueToText(nFrame), "", ""});
}

std::string DBGCallstackItem::className() const { return "DBGCallstackItem"; }

std::shared_ptr<Object> DBGCallstackItem::deepCopy() const {
    // Copies the base part too; a subclass that does not override this is cut down to a plain
    // DBGCallstackItem.
    return std::make_shared<DBGCallstackItem>(*this);
}

}  // namespace orl
