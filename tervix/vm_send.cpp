/*
 * Resolves a message to a variable, a routine or a built-in answer. prepareSend branches on the
 * receiver's type and either writes the answer over the receiver's slot, leaving proto null, or
 * returns the routine for the caller to run. Native methods and variable initialisers are the
 * exception: they run before it returns. An object may be seen as one of its super classes; lookup
 * then starts at that view, while the variables still live in the object's own slots. Sends and
 * assignments to objects share these view, lookup and slot steps, with a cache the caller
 * supplies.
 */
#include "tervix/vm_send.h"

#include <algorithm>

#include "tervix/builtins/builtins.h"
#include "tervix/errors.h"
#include "tervix/vm.h"

namespace tvx {
namespace {

// The error carries the receiver alone; the arguments of the message are not included.
[[noreturn]] void noMethod(Thread& th, const Value& recv, Symbol* message) {
    ErrorSpec e;
    e.code = ErrorCode::NoMethod;
    e.description = "no exported method";
    e.operation = message->name;
    e.args = th.rt.makeArray(1);
    e.args.asArray()->items[0] = recv;
    raise(th, e);
}

// An aux of 0 means the object's own class; otherwise it is the class id plus one, so that id 0
// can be told from no cast. An aux of 5 picks classes[4].
const ClassInfo* viewOf(Runtime& rt, const Value& v) {
    return v.aux ? rt.classes[v.aux - 1].get() : v.asInstance()->cls;
}

// A one-entry cache keyed by class. The symbol is not checked, so a cache must always be used with
// the same message. A failed search is kept too, as null.
const Member* lookup(const ClassInfo* c, Symbol* s, SendCache& cache) {
    if (cache.cls == c) return static_cast<const Member*>(cache.member);
    const Member* m = c->find(s);
    cache.cls = c;
    cache.member = m;
    return m;
}

// The absolute slot fits the layout of the view itself. Under a cast the same variable may lie
// elsewhere in the real object, so its place is worked out from where the owner's part starts:
// offset 3 and index 1 give slot 4.
std::uint32_t slotOf(const InstanceObj* o, const ClassInfo* view, const Member* m) {
    return view == o->cls ? m->absolute : o->cls->offsetOf(m->owner) + m->index;
}

Value newInstance(Thread& th, ClassInfo* c, Value* recv) {
    InstanceObj* o = th.rt.heap.make<InstanceObj>(c, c->slotCount);
    th.rt.heap.account(c->slotCount * sizeof(Value));
    const Value obj = Value::heap(Type::Object, o);
    *recv = obj;  // rooted in the receiver's slot from here on
    // Walks the lineage from its end to its start, so an initialiser can build on variables set by
    // classes later in the lineage.
    for (auto it = c->lineage.rbegin(); it != c->lineage.rend(); ++it)
        if ((*it)->varInit) callRoutine(th, (*it)->varInit, nullptr, 0, obj);
    return obj;
}

}  // namespace

// Walks the super classes level by level, so each is listed once, at its nearest level. If D
// derives from B and C, and both derive from A, the answer is B 1, C 1, A 2. D itself is not
// listed.
Value classDescribe(Runtime& rt, const ClassInfo* c) {
    std::vector<std::pair<const ClassInfo*, int>> out;
    std::vector<const ClassInfo*> level(c->supers.begin(), c->supers.end());
    int depth = 1;
    // Starting with c in the list keeps the class out of its own answer and stops a cycle that
    // leads back to it.
    std::vector<const ClassInfo*> seen{c};
    while (!level.empty() && depth < 1000) {
        std::vector<const ClassInfo*> next;
        for (const ClassInfo* k : level) {
            if (std::find(seen.begin(), seen.end(), k) != seen.end()) continue;
            seen.push_back(k);
            out.emplace_back(k, depth);
            for (const ClassInfo* s : k->supers) next.push_back(s);
        }
        level = std::move(next);
        ++depth;
    }
    Value arr = rt.makeArray(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        Value entry = rt.makeArray(2);
        entry.asArray()->items[0] = rt.makeText(out[i].first->name);
        entry.asArray()->items[1] = Value::number(out[i].second);
        arr.asArray()->items[i] = entry;
    }
    return arr;
}

// The arguments lie right after the receiver, in recv[1] to recv[argc]. The receiver is copied
// first because the slot may be overwritten with the answer, while errors still need the original.
PreparedCall prepareSend(Thread& th, Value* recv, std::uint32_t argc, Symbol* s, SendCache& cache) {
    Runtime& rt = th.rt;
    const Value r = *recv;
    PreparedCall call;
    switch (r.type) {
        case Type::Object: {
            InstanceObj* o = r.asInstance();
            const ClassInfo* view = viewOf(rt, r);
            if (const Member* m = lookup(view, s, cache)) {
                switch (m->kind) {
                    case Member::Var:
                        // A variable takes no arguments; with some, the break leaves the inner
                        // switch and ends in noMethod.
                        if (argc) break;
                        *recv = o->slots[slotOf(o, view, m)];
                        return call;
                    case Member::ClassVar:
                        if (argc) break;
                        *recv = m->cell->value;
                        return call;
                    case Member::Method:
                    case Member::ClassMethod:
                        call.proto = m->method;
                        // Self is built without the cast, so inside the method, messages to it are
                        // looked up from the object's real class again.
                        call.self = Value::heap(Type::Object, o);
                        return call;
                }
                noMethod(th, r, s);
            }
            // A C++ method of a built-in class in the lineage (a class may derive from
            // Thread); the program's own members come first.
            for (const ClassInfo* k : view->lineage) {
                if (k->nativeMethods.empty()) continue;
                auto it = k->nativeMethods.find(s);
                if (it == k->nativeMethods.end()) continue;
                // The receiver is argument 1; the answer replaces it.
                for (std::uint32_t i = 1; i <= argc; ++i)
                    if (recv[i].isRef()) recv[i] = recv[i].asCell()->value;
                // Puts the stack top just past the last argument; with two arguments that is recv
                // + 3.
                th.sp = recv + 1 + argc;
                NativeContext ctx(th, recv, argc + 1, s->name);
                *recv = it->second(ctx);
                return call;
            }
            // A cast searches the lineage of the real class, not of the current view, so an object
            // seen as a super class can be cast back. A member of the same name wins, since it was
            // found earlier.
            if (argc == 0) {
                // `obj:Person`: the object seen as one of its classes.
                for (const ClassInfo* k : o->cls->lineage)
                    if (k->name == s->name) {
                        *recv = Value::heap(Type::Object, o, k == o->cls ? 0 : k->id + 1);
                        return call;
                    }
                // Under a cast this is the name of the view, not of the object's real class.
                if (s->name == "CLASSNAME") {
                    *recv = rt.makeText(view->name);
                    return call;
                }
            }
            noMethod(th, r, s);
        }
        case Type::Class: {
            ClassInfo* c = r.cls;
            if (s == rt.symNew) {
                const Value obj = newInstance(th, c, recv);
                const Member* init = c->find(rt.symInit);
                // The caller runs the initialiser with the arguments still in place, and
                // answerSelf makes the send answer the object instead of the routine's value.
                // Without such a method the object is already in the slot.
                if (init && init->kind == Member::Method) {
                    call.proto = init->method;
                    call.self = obj;
                    call.answerSelf = true;
                }
                return call;
            }
            if (const Member* m = c->find(s)) {
                // Class objects reach just class methods and class variables; an instance member
                // found by name falls through to the built-in names and then to the error.
                if (m->kind == Member::ClassMethod) {
                    call.proto = m->method;
                    call.self = r;
                    return call;
                }
                if (m->kind == Member::ClassVar && argc == 0) {
                    *recv = m->cell->value;
                    return call;
                }
            }
            if (s->name == "CLASSDESCRIBE") {
                *recv = classDescribe(rt, c);
                return call;
            }
            if (s->name == "CLASSNAME" || s->name == "NAME") {
                *recv = rt.makeText(c->name);
                return call;
            }
            noMethod(th, r, s);
        }
        case Type::Block:
            if (s == rt.symEval) {
                BlockObj* b = r.asBlock();
                call.proto = b->proto;
                // The block supplies its own self, so the body runs with that one and not with the
                // block as receiver.
                call.self = b->self;
                call.block = b;
                return call;
            }
            noMethod(th, r, s);
        default:
            noMethod(th, r, s);
    }
}

Value sendAssign(Thread& th, const Value& r, Symbol* s, const Value& value, SendCache& cache) {
    if (r.isObject()) {
        InstanceObj* o = r.asInstance();
        const ClassInfo* view = viewOf(th.rt, r);
        if (const Member* m = lookup(view, s, cache)) {
            if (m->kind == Member::Var) {
                // Uses the same slot rule as reading, so an assignment through a cast changes the
                // one shared object.
                o->slots[slotOf(o, view, m)] = value;
                return value;
            }
            if (m->kind == Member::ClassVar) {
                // The value sits in a cell held by the member, so it is the same one that reads
                // through objects and the class object see.
                m->cell->value = value;
                return value;
            }
        }
    } else if (r.isClass()) {
        if (const Member* m = r.cls->find(s); m && m->kind == Member::ClassVar) {
            m->cell->value = value;
            return value;
        }
    }
    // Reached for names that are methods or unknown, and for receivers that are neither objects
    // nor classes.
    noMethod(th, r, s);
}

}  // namespace tvx
