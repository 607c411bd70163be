// DBGCallstackItem: one frame of the debuggee's call stack, with its frame number, line,
// procedure and source file as the call-stack list gives them.
#pragma once

#include "orldapi/items/dbg_item.h"

namespace orl {

class ORLDAPI_API DBGCallstackItem : public DBGItem {
public:
    DBGCallstackItem() = default;

    // Empty file and procedure, line and frame 0.
    void init(std::shared_ptr<DebugAPI> owner = nullptr) override;
    // The setters store the value as given; the list stores texts.
    virtual Value getFile() const;
    virtual bool setFile(const Value& file);
    virtual Value getProc() const;
    virtual bool setProc(const Value& procedure);
    virtual Value getLine() const;
    virtual bool setLine(const Value& line);
    virtual Value getFrame() const;
    virtual bool setFrame(const Value& frame);
    // {file, procedure, line text, frame text, "", ""}.
    Value getAsArray() const override;

    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;

private:
    Value cFile = "";
    Value cProc = "";
    Value nLine = 0;
    Value nFrame = 0;
};

using CallstackItemPtr = std::shared_ptr<DBGCallstackItem>;

ORLDAPI_API const ClassOf<DBGCallstackItem>& DBGCALLSTACKITEM();

}  // namespace orl
