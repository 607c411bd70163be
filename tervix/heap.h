// The heap and its tracing collector (mark and sweep).
//
// The heap owns every object. Collection runs only at safe points the virtual machine
// chooses (the statement hook, block entry), when every live value is reachable from a root:
// the value stacks and frames of the threads, the statics, privates, publics, class
// variables, compiled routines, and the values native code pinned (Heap::Pin). Allocation
// itself never collects: it only raises the "collection wanted" flag the hook tests.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "tervix/object.h"

namespace tvx {

class Tracer {
public:
    void mark(GcObject* o) {
        if (o && !o->marked) {
            o->marked = true;
            gray_.push_back(o);
        }
    }
    void mark(const Value& v) {
        if (v.isHeap()) mark(v.gc);
    }
    void drain() {
        while (!gray_.empty()) {
            GcObject* o = gray_.back();
            gray_.pop_back();
            o->trace(*this);
        }
    }

private:
    std::vector<GcObject*> gray_;
};

class Heap {
public:
    Heap() = default;
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    template <class T, class... A>
    T* make(A&&... args) {
        auto owned = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = owned.get();
        objects_.push_back(std::move(owned));
        account(sizeof(T) + raw->extraBytes());
        return raw;
    }

    // Counts bytes an object grew by (a text appended in place, an array grown).
    void account(std::size_t bytes) {
        debt_ += bytes;
        if (debt_ > threshold_ && wanted_) wanted_->store(true, std::memory_order_relaxed);
    }

    // Where to raise the "collection wanted" flag (the attention flag of the VM).
    void setWantedFlag(std::atomic<bool>* flag) { wanted_ = flag; }

    // Marks from the roots the caller traces, then frees every unmarked object.
    template <class RootFn>
    void collect(RootFn&& traceRoots) {
        Tracer t;
        for (const Value& v : pinned_) t.mark(v);
        traceRoots(t);
        t.drain();
        sweep();
    }

    std::size_t objectCount() const { return objects_.size(); }
    std::size_t collections() const { return collections_; }
    bool collectionDue() const { return debt_ > threshold_; }

    // While a Pin lives, its value is a root (native code holding a value across a call
    // back into Tervix code).
    class Pin {
    public:
        Pin(Heap& h, const Value& v) : heap_(h) { heap_.pinned_.push_back(v); }
        ~Pin() { heap_.pinned_.pop_back(); }
        Pin(const Pin&) = delete;
        Pin& operator=(const Pin&) = delete;

    private:
        Heap& heap_;
    };

    // Stress mode for tests: every safe point collects.
    void setStress(bool on) { stress_ = on; }
    bool stress() const { return stress_; }

private:
    void sweep();

    std::vector<std::unique_ptr<GcObject>> objects_;
    std::vector<Value> pinned_;
    std::size_t debt_ = 0;
    std::size_t threshold_ = 8u << 20;
    std::size_t collections_ = 0;
    std::atomic<bool>* wanted_ = nullptr;
    bool stress_ = false;
};

}  // namespace tvx
