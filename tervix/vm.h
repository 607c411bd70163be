// The virtual machine: runs compiled routines on a Thread.
#pragma once

#include <cstdint>

#include "tervix/runtime.h"

namespace tvx {

// Calls a code block (or, given a class object, nothing else) with arguments and runs it to
// its end, answering its value. Errors propagate as RaisedError. Used by built-ins and by
// the debugger's evaluations: it may nest (bounded by kMaxNativeDepth).
Value callValue(Thread& th, const Value& callee, const Value* args, std::uint32_t n);

// Calls a routine (a method when self is an object) and runs it to its end.
Value callRoutine(Thread& th, Proto* p, const Value* args, std::uint32_t n, const Value& self,
                  BlockObj* block = nullptr);

// Sends a message from native code: `recv:name(args)`.
Value sendMessage(Thread& th, const Value& recv, Symbol* message, const Value* args,
                  std::uint32_t n);

// Makes a block of `p` (a block or an expression proto) capturing from `maker`.
BlockObj* makeBlock(Thread& th, Proto* p, Frame& maker);

// A variable slot's cell: boxes the slot's value the first time (locals captured by blocks
// or passed by reference).
CellObj* boxSlot(Runtime& rt, Value& slot);

// The attention path of the statement hook (hook.cpp): collection, budgets, (later) the
// debugger and thread switches.
void attend(Thread& th);

}  // namespace tvx
