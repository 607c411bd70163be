// Kernel variable records, handle texts, the evaluation wrapper and the array and argument-list
// texts: how the library reads the kernel's descriptions of values and hands it source text.
#pragma once

#include <optional>
#include <string>

#include "orldapi/variables/dbg_variable.h"

namespace orl {

// The handle text "\$HANDLE" + eight hexadecimal digits.
ORLDAPI_API std::string HANDLETOSTR(const Value& handle);
// The handle of a handle text; 0 when the text after the marker is not one to eight
// hexadecimal digits (a garbled text names no handle).
ORLDAPI_API Value _DBGSTRHANDLETONUM(const Value& handleText);

// Reads one variable record text; true (and var set) when it was a record. The variable is of
// the class createVar picks for its type letter and holds the name, the value text (in its
// system data, converted in its value) and the handle. A record without "\$HANDLE" or without
// a type letter is not read.
ORLDAPI_API bool STRINGTODBGVARIABLE(const Value& recordText, VariablePtr& var);
// One variable per readable record among the first count, with the application handle.
ORLDAPI_API VariableVector STRINGARRAYTODBGVARARRAY(const Value& records, const Value& count,
                                                    const Value& appHandle);

// Evaluates the text in the stopped debuggee and writes value text, type letter, change
// flags and validity into sysData; on failure error receives an error object. An expression
// that is not a text and an empty or non-text answer of the kernel are failures as well.
ORLDAPI_API bool _DBGEXECUTEMACROSTR(const Value& text, Value& sysData, Value& error);
ORLDAPI_API bool _DBGEXECUTEMACROSTR(const Value& text, Value& sysData);

// The array a text form "{...}" stands for; NIL without an opening brace. Text elements stand
// in double quotes, single quotes or square brackets; adjacent delimited pieces join.
ORLDAPI_API Value CHARA2VAR(const Value& text, const Value& letter = {}, const Value& target = {});
// Adds one element read by CHARA2VAR at the depth the level counters give.
ORLDAPI_API Value CHARA2VARADDELEM(Value& elementText, Value& elementType, Value& result, Value& levels);
// Argument source texts joined by ","; "" for anything that is not an array. An element that
// is no text is written as its literal (toSourceLiteral), NIL when it has none.
ORLDAPI_API std::string ARRAYPARAM2STR(const Value& arguments);

// The source text that makes the debuggee build exactly this value: character values as a
// concatenation of quoted pieces (control characters as Chr(n)), numbers in plain decimal
// digits, .T./.F., SToD("yyyymmdd"), NIL, and arrays of these in braces. Nothing a value
// holds can leave its literal. No text for values without a literal (objects, code blocks,
// numbers that are not finite, arrays that hold themselves or such values).
ORLDAPI_API std::optional<std::string> toSourceLiteral(const Value& value);

}  // namespace orl
