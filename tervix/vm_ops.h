// The operators of the language on values: arithmetic, comparison, equality, indexing.
// The VM calls these on its slow paths (its fast paths handle two numbers inline).
#pragma once

#include "tervix/opcodes.h"
#include "tervix/runtime.h"

namespace tvx {

// a op b for + - * / % ** (raises "argument error: op" or "zero divide").
Value arithmetic(Thread& th, Op op, const Value& a, const Value& b);
// a + b where a is a text: appends in place when a sees its whole string.
Value concat(Thread& th, const Value& a, const Value& b);
// Comparisons: Eq (=), Ne, Lt, Le, Gt, Ge, Contains ($); ExactEq never fails.
bool compare(Thread& th, Op op, const Value& a, const Value& b);
bool exactEqual(const Value& a, const Value& b);
const char* opSymbol(Op op);

Value indexValue(Thread& th, const Value& a, const Value& i);
void storeIndex(Thread& th, const Value& a, const Value& i, const Value& v);

// Answers the text form of a logical test failure ("argument error" for a non-logical).
[[noreturn]] void notLogical(Thread& th, const char* op, const Value& v);

}  // namespace tvx
