// The texts the agent writes for the debugger's kernel interface (orldapi/session/kernel.h):
// a value's type letter and value text, handle texts, and the one-line form values take in
// variable records and member lines.
#pragma once

#include <cstdint>
#include <string>

#include "tervix/runtime.h"

namespace tvx::debug {

// "U" NIL, "L" .T./.F., "N" plain digits, "D" yyyymmdd (eight blanks for the empty date),
// "C" the characters, "A" {1, "two", .T.} (nested arrays in braces, one holding itself as
// {...}), "O" the class name, "B" the block's source.
std::string valueText(Runtime& rt, const Value& v);
char letterOf(const Value& v);
// "C: abc": the answer of an evaluation.
std::string typedText(Runtime& rt, const Value& v);

// "\$HANDLE0000001A".
std::string handleText(std::uint32_t handle);
// The handle of a handle text (trailing text allowed); 0 when it is none.
std::uint32_t handleOfText(const std::string& text);

// A value text made fit for one line of a record: control characters become blanks and a
// "\$HANDLE" inside becomes "/$HANDLE", so that the record is read as one.
std::string recordSafe(std::string text);

}  // namespace tvx::debug
