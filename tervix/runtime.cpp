/*
 * Builds up and tears down the state a program runs on, and names the roots that keep heap objects
 * alive. The Runtime constructor fills the settings, registers the built-ins and creates the main
 * Thread; after that, names go through intern, and new texts, arrays and cells come from the
 * shared heap. A collection marks from the shared tables and from each Thread's own trace, so a
 * heap object reachable from none of these is not kept.
 */
#include "tervix/runtime.h"

#include <cstdio>
#include <new>

#include "tervix/builtins/builtins.h"
#include "tervix/builtins/environment_state.h"
#include "tervix/errors.h"
#include "tervix/text_util.h"
#include "tervix/threads.h"

namespace tvx {

Thread::Thread(Runtime& r) : rt(r) {
    stack.reset(static_cast<Value*>(std::calloc(kStackValues, sizeof(Value))));
    if (!stack) throw std::bad_alloc();
    stackEnd = stack.get() + kStackValues;
    sp = stack.get();
    // Reserved up front, so adding frames within this capacity does not move the vector and
    // pointers to frames stay valid.
    frames.reserve(kMaxFrames + 1);
}

void Thread::trace(Tracer& t) const {
    // Slots from sp upward are not marked. If sp lagged behind a live value, that value would be
    // missed.
    for (const Value* v = stack.get(); v < sp; ++v) t.mark(*v);
    for (const Frame& f : frames) {
        t.mark(f.proto);
        t.mark(f.block);
        t.mark(f.self);
    }
    for (const PrivateVar& p : privates) t.mark(p.cell);
    t.mark(object);
}

Runtime::Runtime() {
    // Every setting starts as the environment's table says (NIL for those the runtime keeps).
    const env::Settings defaults;
    // Settings are numbered from 1; element 0 of the array is left as it is.
    for (std::size_t n = 1; n <= kSettingCount; ++n) {
        const env::EnvValue& v = defaults.get(n);
        if (const auto* b = std::get_if<bool>(&v)) settings[n] = Value::logical(*b);
        else if (const auto* d = std::get_if<double>(&v)) settings[n] = Value::number(*d);
        else if (const auto* t = std::get_if<std::string>(&v)) settings[n] = makeText(*t);
    }
    heap.setWantedFlag(&attention);
    defineErrorClass(*this);
    registerBuiltins(*this);
    symInit = intern("INIT");
    symNew = intern("NEW");
    symEval = intern("EVAL");
    threads.push_back(std::make_unique<Thread>(*this));
    main = threads.back().get();
    threading = makeThreadSystem(*this);
    defineThreadClass(*this);
}

Runtime::~Runtime() {
    endOtherThreads(*this);  // no thread may outlive the state it runs on
    flushOut();
}

// Upper-casing the key makes `init` and `INIT` one Symbol. Each Symbol has its own allocation, so
// the pointer answered stays valid when the map grows.
Symbol* Runtime::intern(std::string_view name) {
    std::string key = upperCase(name);
    auto it = symbols.find(key);
    if (it != symbols.end()) return it->second.get();
    auto s = std::make_unique<Symbol>();
    s->name = key;
    Symbol* raw = s.get();
    symbols.emplace(std::move(key), std::move(s));
    return raw;
}

Symbol* Runtime::find(std::string_view name) const {
    auto it = symbols.find(upperCase(name));
    return it == symbols.end() ? nullptr : it->second.get();
}

Value Runtime::makeText(std::string_view s) {
    return Value::heap(Type::Text, heap.make<StringObj>(s), static_cast<std::uint32_t>(s.size()));
}

Value Runtime::makeArray(std::size_t n) { return Value::heap(Type::Array, heap.make<ArrayObj>(n)); }

CellObj* Runtime::makeCell(const Value& v) { return heap.make<CellObj>(v); }

void Runtime::collect() {
    heap.collect([this](Tracer& t) {
        for (CellObj* c : statics) t.mark(c);
        for (auto& [name, s] : symbols) {
            t.mark(s->publicCell);
            t.mark(s->routine);
        }
        for (auto& c : classes) {
            t.mark(c->varInit);
            for (auto& [n, cell] : c->classVars) t.mark(cell);
        }
        for (Proto* p : routines) t.mark(p);
        for (Proto* p : fileStatics) t.mark(p);
        for (const Value& v : settings) t.mark(v);
        for (auto& th : threads) th->trace(t);
    });
    // The heap was given this flag in the constructor; it is lowered once the collection is done.
    attention = false;
}

void Runtime::writeOut(std::string_view s) {
    if (capture) {
        capture->append(s);
        return;
    }
    outputBuffer.append(s);
    // Exactly 16384 bytes still wait in the buffer; one more byte sends them out.
    if (outputBuffer.size() > (1u << 14)) flushOut();
}

void Runtime::flushOut() {
    if (outputBuffer.empty()) return;
    std::fwrite(outputBuffer.data(), 1, outputBuffer.size(), stdout);
    std::fflush(stdout);
    outputBuffer.clear();
}

}  // namespace tvx
