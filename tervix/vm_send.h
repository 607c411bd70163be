// Message sends: instance variables, methods, casts to a super class, class objects
// (new, class methods, class variables, classDescribe) and blocks (eval).
#pragma once

#include <cstdint>

#include "tervix/runtime.h"

namespace tvx {

// What a send resolved to. When proto is null the answer is already in the receiver's slot;
// otherwise the caller runs proto with its arguments after the receiver.
struct PreparedCall {
    Proto* proto = nullptr;
    Value self;
    BlockObj* block = nullptr;
    bool answerSelf = false;
};

PreparedCall prepareSend(Thread& th, Value* recv, std::uint32_t argc, Symbol* message,
                         SendCache& cache);

// `recv:name := value`: answers value.
Value sendAssign(Thread& th, const Value& recv, Symbol* message, const Value& value,
                 SendCache& cache);

// The class object's classDescribe answer: {name, level} per base class.
Value classDescribe(Runtime& rt, const ClassInfo* c);

}  // namespace tvx
