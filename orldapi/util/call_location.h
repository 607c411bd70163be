// Call-stack entry texts ("prefix:procedure line") taken apart into their pieces.
#pragma once

#include "orldapi/core/value.h"

namespace orl {

// Splits an entry into the text before its first ":" (prefix, kept as it stands), the next
// word (procedure) and the rest (line), all texts. A piece the entry does not hold leaves its
// variable as it was; line always receives what remains. A code-block marker "(B)" in the
// procedure name is removed. An entry that is no text is read as "". The result is NIL.
ORLDAPI_API Value EXTRACTPROCNAMEANDLINE(const Value& entry, Value& procedure, Value& line,
                                         Value& prefix);

}  // namespace orl
