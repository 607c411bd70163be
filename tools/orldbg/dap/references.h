// The numbers the client uses to ask for the children of a scope, a variable or a group of
// inherited members. They hold only until the program runs again (the client is told to
// forget them by every stopped event), so the table is simply cleared then.
#pragma once

#include <string>
#include <vector>

#include "orldapi/orldapi.h"

namespace orldbg::dap {

enum class ScopeKind { Locals, Statics, Privates, Publics, Fields, WorkAreas, Settings };

struct Reference {
    enum class Kind { Scope, Variable, SuperClass };
    Kind kind = Kind::Scope;
    ScopeKind scope = ScopeKind::Locals;
    long frame = 0;  // the frame id (thread and call-stack level) the scope belongs to
    // The variable whose elements or members are the children; for a super-class group the
    // object seen as that class.
    orl::VariablePtr variable;
    std::string evaluateName;  // how the program's source names the variable ("" unknown)
    bool hex = false;          // the children are shown in hexadecimal where a type offers it
};

class References {
public:
    // Answers the number for the reference (from 1 on).
    int add(Reference reference) {
        entries_.push_back(std::move(reference));
        return static_cast<int>(entries_.size());
    }
    const Reference* find(long long number) const {
        if (number < 1 || number > static_cast<long long>(entries_.size())) return nullptr;
        return &entries_[static_cast<std::size_t>(number - 1)];
    }
    void clear() { entries_.clear(); }

private:
    std::vector<Reference> entries_;
};

}  // namespace orldbg::dap
