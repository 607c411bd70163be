// The state of a running Tervix program.
//
// Runtime holds what every thread shares: the heap, the symbols (functions, publics, class
// names), the statics, the classes, the settings and the loaded program. Thread holds one
// thread's execution state: its value stack, frames, privates and recovery handlers. The
// virtual machine (vm.h) runs a Thread; the debugger's reads of frames (frames.h) walk one
// from outside the loop.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tervix/chunk.h"
#include "tervix/environment/settings.h"
#include "tervix/heap.h"
#include "tervix/value.h"

namespace tvx {

class Runtime;
struct Thread;
struct ProgramEnvironment;
class NativeContext;
using NativeFn = Value (*)(NativeContext&);
struct ThreadSystem;  // threads.h: the interpreter lock and the started threads
void destroyThreadSystem(ThreadSystem* ts);
struct ThreadSystemDeleter {
    void operator()(ThreadSystem* ts) const { destroyThreadSystem(ts); }
};

// An interned name (upper case): a function, a public variable, a class, a message.
struct Symbol {
    std::string name;
    Proto* routine = nullptr;  // a procedure or function of the program
    NativeFn native = nullptr;
    ClassInfo* cls = nullptr;  // `Name()` answers this class object
    CellObj* publicCell = nullptr;
    // A PRIVATE or PUBLIC name as its first declaration spells it, for the debugger ("" when
    // no declaration names it); the image keeps it.
    std::string spelling;
};

// One member a class answers to, found by the lookup order of its class.
struct Member {
    enum Kind : std::uint8_t { Var, ClassVar, Method, ClassMethod } kind = Var;
    std::uint32_t index = 0;     // Var: slot in the declaring class's own variables
    std::uint32_t absolute = 0;  // Var: slot in an instance of the class whose table this is
    ClassInfo* owner = nullptr;  // the declaring class
    CellObj* cell = nullptr;     // ClassVar
    Proto* method = nullptr;     // Method, ClassMethod
};

struct ClassInfo {
    std::string name;                  // upper case
    std::string spelling;              // as declared
    std::uint32_t id = 0;              // index in Runtime::classes
    std::vector<ClassInfo*> supers;    // direct, in declaration order
    std::vector<ClassInfo*> lineage;   // this class, then every base depth-first, each once
    std::vector<std::string> ownVars;  // spellings
    std::vector<std::pair<ClassInfo*, std::uint32_t>> offsets;  // slot offset per lineage class
    std::uint32_t slotCount = 0;
    std::vector<std::string> slotNames;  // per instance slot
    Proto* varInit = nullptr;  // sets this class's own variables' initial values (or none)
    std::unordered_map<Symbol*, Member> members;              // by lookup order: first found wins
    std::vector<std::pair<std::string, CellObj*>> classVars;  // declared here
    bool builtin = false;
    // Built-in classes only: methods written in C++, called with the receiver as argument 1.
    std::unordered_map<Symbol*, NativeFn> nativeMethods;

    const Member* find(Symbol* s) const {
        auto it = members.find(s);
        return it == members.end() ? nullptr : &it->second;
    }
    std::uint32_t offsetOf(const ClassInfo* c) const {
        for (auto& [k, off] : offsets)
            if (k == c) return off;
        return 0;
    }
    bool derivesFrom(const ClassInfo* c) const {
        for (const ClassInfo* k : lineage)
            if (k == c) return true;
        return false;
    }
};

struct Frame {
    Proto* proto = nullptr;
    BlockObj* block = nullptr;          // the running block, for blocks
    Value* base = nullptr;              // slot 0
    const std::uint32_t* ip = nullptr;  // saved while this frame calls another
    Value self;
    std::uint32_t line = 0;         // the line of the statement running in this frame
    std::uint32_t privateBase = 0;  // privates declared by this call start here
    std::uint32_t argc = 0;         // arguments actually passed
    std::uint32_t resultSlot = 0;   // where the caller wants the answer (stack index)
    bool nativeBoundary = false;    // a native called into the VM here: return to it
    bool answerSelf = false;        // `new` running `init`: the call answers the object
    // Which call of its thread this frame is (Thread::frameSerial when it was entered): the
    // debugger tells a frame from a later one at the same depth by it.
    std::uint32_t serial = 0;
};

struct PrivateVar {
    Symbol* sym;
    CellObj* cell;
};

struct Handler {
    std::uint32_t frameCount;  // frames alive when the sequence began
    std::uint32_t stackIndex;  // stack height to restore
    std::uint32_t privateCount;
    const std::uint32_t* recover;  // where RECOVER starts
};

// Resolves `\$HANDLE0000001A` in debugger texts to the variable it stands for.
class HandleResolver {
public:
    virtual ~HandleResolver() = default;
    // The variable's location, or nullptr when the handle is unknown. It must stay valid
    // during the evaluation; it may hold a reference (Type::Ref), which is followed.
    virtual Value* locate(std::uint32_t handle) = 0;
    // A variable without a slot (a field of a work area's record), for a handle that locate()
    // does not know: reads or assigns it and answers true, or answers false when the handle
    // names no such variable. May raise an error in `th` (a field's type or width).
    virtual bool read(Thread& th, std::uint32_t handle, Value& out) {
        (void)th, (void)handle, (void)out;
        return false;
    }
    virtual bool write(Thread& th, std::uint32_t handle, const Value& value) {
        (void)th, (void)handle, (void)value;
        return false;
    }
};

inline constexpr std::uint32_t kMaxFrames = 20000;
inline constexpr std::uint32_t kStackValues = 1u << 19;
inline constexpr std::uint32_t kMaxNativeDepth = 200;  // nested VM entries from native code
inline constexpr std::uint32_t kMaxTextLength = 1u << 28;
inline constexpr std::uint32_t kMaxArrayLength = 1u << 24;

struct Thread {
    explicit Thread(Runtime& r);
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // The value stack comes zeroed from calloc (zero bytes are NIL; Value is an
    // implicit-lifetime type), so its pages are touched only as deep as the program goes.
    struct FreeDeleter {
        void operator()(Value* p) const { std::free(p); }
    };

    Runtime& rt;
    std::unique_ptr<Value[], FreeDeleter> stack;
    Value* stackEnd = nullptr;
    Value* sp = nullptr;  // first free slot; exact whenever the collector may run
    std::vector<Frame> frames;
    std::vector<PrivateVar> privates;
    std::vector<Handler> handlers;
    std::uint32_t nativeDepth = 0;
    std::uint32_t id = 1;
    std::uint32_t frameSerial = 0;  // frames entered so far (Frame::serial)
    HandleResolver* resolver = nullptr;  // set during a debugger evaluation
    std::uint64_t budget = 0;  // instructions left (statements and block entries); 0 = no limit
    bool budgetOn = false;
    Value object;  // this thread's Thread object (NIL for the main thread)
    // The debugger keeps this thread from running (threads.h, setThreadDisabled).
    std::atomic<bool> disabled{false};

    void trace(Tracer& t) const;
    std::uint32_t stackIndex(const Value* p) const {
        return static_cast<std::uint32_t>(p - stack.get());
    }
};

// The settings table Set() reads and writes (entries 1..50): numbers, names and defaults are
// the environment's (environment/settings.h).
using env::kSettingCount;
using env::kSetExact;
using env::kSetDecimals;
using env::kSetDateFormat;
using env::kSetEpoch;
using env::kSetDefault;
using env::kSetDeleted;
using env::kSetCentury;

struct SourceFileInfo {
    std::string path;  // as given (absolute with debug information)
};

class Runtime {
public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Symbol* intern(std::string_view name);  // any case; stored upper case
    Symbol* find(std::string_view name) const;

    Value makeText(std::string_view s);
    Value makeArray(std::size_t n = 0);
    CellObj* makeCell(const Value& v = Value());

    // Collects now, tracing every thread and the shared roots.
    void collect();

    Heap heap;
    // The statement hook's flag: collection wanted, a budget, (later) a debugger request from
    // another thread. Atomic, so that thread may raise it; the hook reads it relaxed.
    std::atomic<bool> attention{false};
    std::unordered_map<std::string, std::unique_ptr<Symbol>> symbols;
    std::vector<CellObj*> statics;
    std::vector<std::uint8_t> staticsDone;  // per routine with statics: initialised yet
    std::vector<std::unique_ptr<ClassInfo>> classes;
    std::vector<Symbol*> publicOrder;  // publics in the order they were declared
    std::array<Value, kSettingCount + 1> settings{};
    std::vector<SourceFileInfo> files;
    std::vector<Proto*> routines;     // every compiled routine of the program
    std::vector<Proto*> fileStatics;  // per file, the initialisers of its statics (or null)
    std::vector<Proto*> initProcs, exitProcs;
    Proto* entry = nullptr;
    std::vector<std::unique_ptr<Thread>> threads;
    Thread* main = nullptr;
    ClassInfo* errorClass = nullptr;
    int errorLevel = 0;
    std::size_t maxText = kMaxTextLength;    // longest text a program may make
    std::size_t maxArray = kMaxArrayLength;  // longest array
    bool debugMode = false;                  // IsDebug(53086035) switched it on
    bool debugImage = false;                 // built with -g
    std::string outputBuffer;        // ? and ?? write here; flushed when large and at the end
    std::string* capture = nullptr;  // tests: output goes here instead of standard output
    std::vector<std::string> commandArgs;
    // The work areas and locale entries, made at their first use (builtins/environment_state.h).
    std::unique_ptr<ProgramEnvironment> environment;
    ClassInfo* threadClass = nullptr;
    // The interpreter lock and the started threads (threads.h); last, so it goes first.
    std::unique_ptr<ThreadSystem, ThreadSystemDeleter> threading;

    void writeOut(std::string_view s);
    void flushOut();

    // Symbols used for messages the runtime itself sends.
    Symbol* symInit = nullptr;
    Symbol* symNew = nullptr;
    Symbol* symEval = nullptr;
};

}  // namespace tvx
