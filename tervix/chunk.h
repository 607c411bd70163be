// A compiled routine (procedure, function, method, code block or evaluated expression): its
// code, constants, nested blocks, line table and the names of its variables. The names and
// the line table are what the debugger reads of a frame.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tervix/object.h"

namespace tvx {

struct Symbol;

enum class ProtoKind : std::uint8_t {
    Procedure,
    Function,
    InitProcedure,
    ExitProcedure,
    Method,
    Block,
    Expression,  // a macro or a debugger evaluation compiled in a frame's context
    FileStatics  // the initialisers of a file's statics
};

// Maps code positions to source lines: one entry per statement start, in code order.
class LineTable {
public:
    struct Entry {
        std::uint32_t pc;
        std::uint32_t line;
    };
    void add(std::uint32_t pc, std::uint32_t line) {
        if (!entries_.empty() && entries_.back().pc == pc) {
            entries_.back().line = line;
            return;
        }
        entries_.push_back({pc, line});
    }
    // The line of the statement the instruction at pc belongs to (0 when none).
    std::uint32_t lineAt(std::uint32_t pc) const;
    // The first code position of a line, or -1 when no statement starts there.
    std::int64_t pcOfLine(std::uint32_t line) const;
    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<Entry>& entries() { return entries_; }

private:
    std::vector<Entry> entries_;
};

// How a block reaches a captured variable of the routine (or block) that makes it.
struct UpvalDesc {
    bool fromParentUpval = false;  // the maker's own upvalue, else the maker's local slot
    std::uint32_t index = 0;
    std::string name;
};

struct StaticName {
    std::string name;         // spelling of the declaration
    std::uint32_t index = 0;  // into the runtime's statics
    bool fileWide = false;
};

// The inline cache of one send site: the class last seen there and what it found.
struct SendCache {
    const ClassInfo* cls = nullptr;
    const void* member = nullptr;  // const Member* (runtime.h)
};

struct Proto : GcObject {
    Proto() : GcObject(GcKind::Proto) {}
    void trace(Tracer& t) override;
    std::size_t extraBytes() const override {
        return code.capacity() * 4 + consts.capacity() * sizeof(Value);
    }

    ProtoKind kind = ProtoKind::Procedure;
    std::string name;       // upper case: "MAIN", "@@INIT_SETUP", "CUSTOMER:SHOW", maker for blocks
    std::string className;  // methods: upper case class name
    std::string methodName;  // methods: upper case method name
    std::uint32_t fileIndex = 0;
    std::uint32_t firstLine = 0;
    std::vector<std::uint32_t> code;
    std::vector<Value> consts;
    std::vector<Proto*> children;       // blocks made by MakeBlock
    std::vector<Symbol*> symbols;       // names of called functions, sent messages and memvars
    std::vector<SendCache> sendCaches;  // one per send site
    LineTable lines;
    std::vector<std::string> localNames;  // per slot, parameters first; "" for hidden slots
    std::vector<UpvalDesc> upvals;
    std::vector<StaticName> statics;  // visible statics: the routine's, then the file's
    std::uint32_t numParams = 0;
    std::uint32_t numSlots = 0;     // parameters + locals + hidden temporaries
    std::uint32_t maxStack = 0;     // expression stack depth above the slots
    std::int32_t staticsFlag = -1;  // index of this routine's "statics initialised" flag
    bool hasSelf = false;           // a method, or a block/expression made in one
    bool variadicOk = false;        // blocks and expressions ignore extra arguments
    std::string sourceText;         // blocks: "{|a| a + 1}" as written
    std::unordered_map<std::string, Proto*> macroCache;  // macros compiled in this routine
};

}  // namespace tvx
