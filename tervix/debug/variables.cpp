// The agent's reads of variables: record texts of locals, statics, privates and publics,
// system-data records of variable lists and their refresh, members of objects, array
// elements, and evaluations in the current frame.
#include <algorithm>
#include <cstdint>

#include "tervix/builtins/environment_state.h"
#include "tervix/debug/agent_state.h"
#include "tervix/debug/value_texts.h"
#include "tervix/errors.h"
#include "tervix/evaluate.h"
#include "tervix/fields.h"
#include "tervix/object.h"

namespace tvx::debug {
namespace {

// Statements an evaluation may run before it is ended with an error (a loop that hangs).
constexpr std::uint64_t kEvaluationBudget = 20'000'000;

// Storage-type codes of the kernel interface.
constexpr int kLocal = 1, kFileStatic = 2, kRoutineStatic = 4, kPrivate = 8, kPublic = 16,
              kField = 32, kMember = 64;
// This bit lies just above the 14 bits that refresh reads as the storage (0x3FFF), so both travel
// in one number: 16385 is auto-load plus locals (16384 + 1).
constexpr long long kAutoLoad = 16384;

// A snapshot of one variable: value is what was read when the list was built, while handle goes
// into the records so that a later read can find the value again.
struct Variable {
    std::string name;
    int storage = 0;
    std::uint32_t handle = 0;
    Value value;
};

// Reads of fields may raise a table error: it is the read's failure, never a stop of the
// program (the agent is serving a stop already).
struct QuietErrors {
    Agent& a;
    bool was;
    // The earlier flag is saved and put back, not simply cleared, so a guard used inside another
    // quiet stretch leaves that stretch quiet.
    explicit QuietErrors(Agent& agent) : a(agent), was(agent.evaluating) { a.evaluating = true; }
    ~QuietErrors() { a.evaluating = was; }
};

// Returns false with out untouched when the area has no alias or loadField raises. variablesOf
// then leaves the field out, and refresh marks its record invalid.
bool readField(Agent& a, std::uint32_t area, const std::string& name, Value& out) {
    const QuietErrors quiet(a);
    // By the area's alias: the table in that area now (none when it was closed).
    const std::string alias = programEnvironment(a.rt).areas.alias(area);
    if (alias.empty()) return false;
    try {
        out = loadField(a.reported(), a.rt.makeText(alias), name);
        return true;
    } catch (RaisedError&) {
        return false;
    }
}

// Handle texts in an evaluation: slots by their location; a field (no slot) is read and
// assigned through its area's alias, so "\$HANDLE...:=value" changes the record.
class Resolver : public HandleResolver {
public:
    explicit Resolver(Agent& a) : a_(a) {}
    Value* locate(std::uint32_t handle) override { return a_.handles.locate(handle); }
    // False means that the handle is no field. Unlike in readField, an error raised by loadField
    // is not caught here but passes on to the evaluation that asked.
    bool read(Thread& th, std::uint32_t handle, Value& out) override {
        const HandleEntry* e = field(handle);
        if (!e) return false;
        out = loadField(th, aliasOf(th, *e), e->field);
        return true;
    }
    bool write(Thread& th, std::uint32_t handle, const Value& value) override {
        const HandleEntry* e = field(handle);
        if (!e) return false;
        storeField(th, aliasOf(th, *e), e->field, value);
        return true;
    }

private:
    const HandleEntry* field(std::uint32_t handle) const {
        const HandleEntry* e = a_.handles.find(handle);
        return e && e->kind == HandleEntry::Kind::Field ? e : nullptr;
    }
    // The area's alias now; a closed area raises the error of a missing alias.
    Value aliasOf(Thread& th, const HandleEntry& e) const {
        // A field's entry keeps its area number in slot. For a closed area 3 the text "(area 3)"
        // takes the place of the alias.
        const std::string alias = programEnvironment(th.rt).areas.alias(e.slot);
        return th.rt.makeText(alias.empty() ? "(area " + std::to_string(e.slot) + ")" : alias);
    }
    Agent& a_;
};

// The value a handle names now.
bool readHandle(Agent& a, std::uint32_t handle, Value& out) {
    // Fields have no slot that locate could point at, so they are sorted out first and read
    // through their area. For the other kinds the caller gets a copy of the value.
    if (const HandleEntry* e = a.handles.find(handle); e && e->kind == HandleEntry::Kind::Field)
        return readField(a, e->slot, e->field, out);
    const Value* at = a.handles.locate(handle);
    if (!at) return false;
    out = *at;
    return true;
}

// Only ASCII letters change, whatever the locale. Comparisons apply it to both sides, so names
// match without regard to case.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A private's or public's name as its declaration spells it.
const std::string& spellingOf(const Symbol& s) { return s.spelling.empty() ? s.name : s.spelling; }

// The variables of the context frame by storage class, each with its handle.
std::vector<Variable> variablesOf(Agent& a, int storage) {
    std::vector<Variable> out;
    Thread& th = a.reported();
    const std::size_t fi = a.contextFrame();
    const auto add = [&](std::string name, int cls, const HandleEntry& e) {
        Variable v;
        v.name = std::move(name);
        v.storage = cls;
        v.handle = a.handles.handleFor(e);
        // Read back through the handle just made, so the list shows what a later read by that
        // handle starts from.
        if (const Value* at = a.handles.locate(v.handle)) v.value = *at;
        out.push_back(std::move(v));
    };
    // contextFrame may answer SIZE_MAX (evaluate tests for it). Locals and statics are then left
    // out, while privates, publics and fields are still listed.
    if (fi < th.frames.size()) {
        const Frame& f = th.frames[fi];
        const Proto* p = f.proto;
        if (storage & kLocal) {
            // A slot without a name gets no record, but i still counts it, because the handle
            // needs the real slot number.
            for (std::uint32_t i = 0; i < p->numSlots && i < p->localNames.size(); ++i)
                if (!p->localNames[i].empty())
                    add(p->localNames[i], kLocal,
                        HandleEntry::of(HandleEntry::Kind::Local, th, fi, i));
            // The frame of a block also lists the variables it captured, as locals. Here i counts
            // upvalues, not slots, and the kind Captured keeps the two numberings apart.
            if (f.block)
                for (std::uint32_t i = 0; i < p->upvals.size() && i < f.block->upvals.size(); ++i)
                    add(p->upvals[i].name, kLocal,
                        HandleEntry::of(HandleEntry::Kind::Captured, th, fi, i));
        }
        if (storage & (kFileStatic | kRoutineStatic)) {
            // Runs from the last static to the first. File-wide and routine statics are mixed in
            // one list, so each is sorted by its own flag and added only when its class was asked
            // for.
            for (auto it = p->statics.rbegin(); it != p->statics.rend(); ++it) {
                if (it->name.empty() || it->name[0] == '\x01' || it->index >= a.rt.statics.size())
                    continue;
                const int cls = it->fileWide ? kFileStatic : kRoutineStatic;
                if (storage & cls)
                    add(it->name, cls,
                        HandleEntry::ofCell(HandleEntry::Kind::Cell, a.rt.statics[it->index]));
            }
        }
    }
    if (storage & kPrivate) {
        std::vector<const Symbol*> seen;
        // Walking backwards meets the latest private of each symbol first; earlier ones with the
        // same symbol are hidden by it and skipped. With x, y, x on the stack the list gives the
        // last x, then y.
        for (auto it = th.privates.rbegin(); it != th.privates.rend(); ++it) {
            if (std::find(seen.begin(), seen.end(), it->sym) != seen.end()) continue;
            seen.push_back(it->sym);
            HandleEntry e = HandleEntry::ofCell(HandleEntry::Kind::Private, it->cell);
            // Privates are taken from one thread's stack, so the handle names that thread as well
            // as the cell.
            e.threadId = th.id;
            add(spellingOf(*it->sym), kPrivate, e);
        }
    }
    if (storage & kPublic)
        for (Symbol* s : a.rt.publicOrder)
            if (s->publicCell)
                add(spellingOf(*s), kPublic,
                    HandleEntry::ofCell(HandleEntry::Kind::Cell, s->publicCell));
    if (storage & kField) {
        // The fields of the current work area's record.
        const tables::WorkAreas& areas = programEnvironment(a.rt).areas;
        if (const tables::Table* table = areas.currentTable()) {
            for (const tables::FieldSpec& field : table->fields()) {
                Variable v;
                v.name = field.name;
                v.storage = kField;
                // A field that cannot be read is dropped before a handle is made for it.
                if (!readField(a, areas.current(), field.name, v.value)) continue;
                HandleEntry e;
                // The handle keeps the area number and the field name but no record number, so a
                // later read follows the area to wherever it stands then.
                e.kind = HandleEntry::Kind::Field;
                e.slot = areas.current();
                e.field = field.name;
                v.handle = a.handles.handleFor(e);
                out.push_back(std::move(v));
            }
        }
    }
    return out;
}

// A local nCount of 5 with handle 26, token L and ordinal 1 becomes "\$HANDLE0000001A L1 nCount N:
// 5".
std::string recordText(Agent& a, const Variable& v, char token, std::size_t ordinal) {
    return handleText(v.handle) + " " + token + std::to_string(ordinal) + " " + v.name + " " +
           letterOf(v.value) + ": " + recordSafe(valueText(a.rt, v.value));
}

// The value a handle and a path of positions and member names lead to.
bool resolvePath(Agent& a, std::uint32_t handle, const Message& path, Value& out) {
    Value v;
    if (!readHandle(a, handle, v)) return false;
    if (!path.isArray()) {
        out = v;
        return true;
    }
    // Each step goes one level down: a number picks an array element, counted from 1, and a text
    // picks an object's member. From {1, {7, 8}} the path {2, 1} leads to 7. A step that does not
    // fit the value reached so far ends the walk with false, and out stays untouched.
    for (std::size_t i = 1; i <= path.len(); ++i) {
        const Message step = path.at(i);
        if (step.isNumber() && v.isArray()) {
            const long long pos = step.asInteger();
            const auto& items = v.asArray()->items;
            if (pos < 1 || static_cast<std::size_t>(pos) > items.size()) return false;
            v = items[static_cast<std::size_t>(pos) - 1];
        } else if (step.isString() && v.isObject()) {
            const InstanceObj* o = v.asInstance();
            const std::string name = upper(step.asString());
            bool found = false;
            for (std::size_t s = 0; s < o->cls->slotNames.size() && s < o->slots.size(); ++s)
                if (upper(o->cls->slotNames[s]) == name) {
                    v = o->slots[s];
                    found = true;
                    break;
                }
            if (!found) return false;
        } else {
            return false;
        }
        // An element or member may be held in a reference cell. Unwrapping it here lets the next
        // step test the type of the value itself.
        if (v.isRef()) v = v.asCell()->value;
    }
    out = v;
    return true;
}

// The positions are a contract with refresh and elements, which read them by number: 1 name, 2
// value text, 3 type letter, 4 storage, 5 change flags, 6 valid, 7 handle, 10 the context it was
// read in, 11 a path below the handle. A new record starts valid, with no flags and no path.
Message systemData(Agent& a, const Variable& v) {
    return Message::array({v.name, valueText(a.rt, v.value), std::string(1, letterOf(v.value)),
                           v.storage, 0, true, static_cast<double>(v.handle), Message(), Message(),
                           a.context(a.contextFrame()), Message(), Message()});
}

}  // namespace

// The list goes out through records and its length is the return value. File-wide and routine
// statics share one numbering under the token S.
Message Agent::localRecords(bool statics, Message& records) {
    const std::vector<Variable> vars =
        variablesOf(*this, statics ? (kFileStatic | kRoutineStatic) : kLocal);
    Message list = Message::array();
    std::size_t ordinal = 0;
    for (const Variable& v : vars)
        list.append(recordText(*this, v, statics ? 'S' : 'L', ++ordinal));
    records = list;
    return static_cast<double>(vars.size());
}

std::string Agent::recordList(int selector) {
    // 1 publics, 2 privates, 3 the fields of the current work area's record.
    static const int classes[] = {kPublic, kPrivate, kField};
    static const char tokens[] = {'G', 'P', 'F'};
    if (selector < 1 || selector > 3) return "";
    const std::vector<Variable> vars = variablesOf(*this, classes[selector - 1]);
    std::string text;
    std::size_t ordinal = 0;
    for (const Variable& v : vars) {
        // Tested before the ordinal is raised, so names that are skipped leave no gap in the
        // numbers.
        if (v.name.find("@PARA") != std::string::npos) continue;
        text += recordText(*this, v, tokens[selector - 1], ++ordinal) + " ";
    }
    return text;
}

Message Agent::varList(const Message& name, const Message& storage) {
    const long long code = storage.isNumber() ? storage.asInteger() : 0;
    // Code 0 asks for all classes but members. Otherwise the low six bits choose: 3 lists locals
    // and file-wide statics, while 64 alone masks to 0 and lists nothing.
    const int classes = code == 0
                            ? (kLocal | kFileStatic | kRoutineStatic | kPrivate | kPublic | kField)
                            : static_cast<int>(code & 0x3F);
    const std::string wanted = name.isString() ? upper(name.asString()) : "*";
    Message list = Message::array();
    for (const Variable& v : variablesOf(*this, classes)) {
        if (wanted != "*" && upper(v.name) != wanted) continue;
        if (v.name.find("@PARA") != std::string::npos) continue;
        list.append(systemData(*this, v));
    }
    // No match is answered with an empty Message instead of an empty array; refresh turns that
    // back into an array before it uses the items.
    if (list.len() == 0) return Message();
    return list;
}

// Brings records up to date and answers 2 when the whole list was replaced, else 0. Without a
// rebuild each record keeps its place, and its elements 2, 3, 5 and 6 tell what became of the
// variable.
Message Agent::refresh(Message& records, const Message& refreshType) {
    const long long type = refreshType.isNumber() ? refreshType.asInteger() : 0;
    const long long storage = type & 0x3FFF;
    if (!records.isArray()) return 0;
    if ((type & kAutoLoad) && storage != kMember) {
        // A list that follows the current procedure is rebuilt when the procedure changed.
        const Message now = context(contextFrame());
        // The first record speaks for the list, since varList gives all its records the same
        // context. An empty list has no call to compare and counts as changed.
        const Message first = records.at(1).at(10);
        // The same call of the same thread (a later call at the same depth is another).
        const bool same = records.len() > 0 && first.at(1) == now.at(1) &&
                          first.at(2) == now.at(2) && first.at(3) == now.at(3) &&
                          first.at(5) == now.at(5);
        if (!same) {
            Message fresh = varList("*", static_cast<double>(storage));
            if (!fresh.isArray()) fresh = Message::array();
            // Empty before and empty now is no change, so the caller is not told to redraw.
            if (records.len() == 0 && fresh.len() == 0) return 0;
            // Only the items are exchanged, so the caller's array stays the same array. The new
            // records were read a moment ago and need no comparison, hence the early return.
            records.asArray()->items() = fresh.asArray()->items();
            return 2;
        }
    }
    for (std::size_t i = 1; i <= records.len(); ++i) {
        Message r = records.at(i);
        if (!r.isArray() || r.len() < 7) continue;
        Value v;
        bool valid = false;
        const long long h = r.at(7).asInteger();
        if (h > 0 && h <= 0xFFFFFFFFLL) {
            // The range was tested before this cast, which would otherwise wrap a larger number
            // onto some other handle. The path in element 11 leads from the handle to the part
            // shown.
            valid = resolvePath(*this, static_cast<std::uint32_t>(h), r.at(11), v);
        } else {
            // Without a usable handle the variable is looked up again by name, in the storage
            // classes of element 4. The first match wins, which for privates is the visible one.
            for (const Variable& var : variablesOf(*this, static_cast<int>(r.at(4).asInteger())))
                if (upper(var.name) == upper(r.at(1).asString())) {
                    v = var.value;
                    valid = true;
                    break;
                }
        }
        // Anything but a logical in element 6 counts as having been valid.
        const bool wasValid = !r.at(6).isLogical() || r.at(6).asLogical();
        // Bit 1 means a new text, 2 a new type, 4 a change of validity. A value going from 5 to
        // .T. gives 3. One that can no longer be read gives 4 once, then 0, and keeps its last
        // text and letter.
        int flags = 0;
        if (valid) {
            const std::string text = valueText(rt, v);
            const std::string letter(1, letterOf(v));
            if (r.at(2) != Message(text)) flags |= 1;
            if (r.at(3) != Message(letter)) flags |= 2;
            r.set(2, text);
            r.set(3, letter);
        }
        if (valid != wasValid) flags |= 4;
        r.set(5, flags);
        r.set(6, valid);
    }
    return 0;
}

// Accepts the handle as a number or as a handle text. A ClassView handle stands for an object seen
// as one of its classes; other handles must lead to an object. Whatever leads to neither gives an
// empty text.
std::string Agent::memberText(const Message& objectHandle) {
    std::uint32_t h = 0;
    if (objectHandle.isNumber() && objectHandle.asNumber() > 0 &&
        objectHandle.asNumber() <= 4294967295.0)
        h = static_cast<std::uint32_t>(objectHandle.asInteger());
    else if (objectHandle.isString())
        h = handleOfText(objectHandle.asString());
    if (h == 0) return "";
    InstanceObj* object = nullptr;
    ClassInfo* cls = nullptr;
    if (const HandleEntry* e = handles.find(h); e && e->kind == HandleEntry::Kind::ClassView) {
        object = e->object;
        cls = e->cls;
    } else if (const Value* at = handles.locate(h); at && at->isObject()) {
        object = at->asInstance();
        // A nonzero aux is a position in rt.classes plus one and picks the class to start from;
        // otherwise the listing starts at the object's own class.
        cls = at->aux > 0 && at->aux - 1 < rt.classes.size() ? rt.classes[at->aux - 1].get()
                                                             : object->cls;
    }
    if (!object || !cls) return "";
    // Each level lists only what its class declares; its super classes are the next level.
    std::vector<std::string> lines;
    // The place where the variables declared by cls begin among the object's slots. With offset 3
    // and two own variables, slots 3 and 4 are listed. The object's own class is asked, because
    // the slots are laid out for that class.
    const std::uint32_t offset = object->cls->offsetOf(cls);
    for (std::uint32_t i = 0; i < cls->ownVars.size(); ++i) {
        const std::uint32_t slot = offset + i;
        if (slot >= object->slots.size()) break;
        const std::uint32_t mh = handles.handleFor(
            HandleEntry::ofObject(HandleEntry::Kind::Member, object, slot, nullptr));
        const Value& v = object->slots[slot];
        lines.push_back(handleText(mh) + ";" + cls->ownVars[i] + " " + letterOf(v) + ": " +
                        recordSafe(valueText(rt, v)));
    }
    if (!cls->supers.empty()) {
        lines.push_back("Super Classes:");
        for (ClassInfo* s : cls->supers) {
            // This handle joins the same object with its super class. Given back to memberText, it
            // lists that level, so a hierarchy is opened one level per call.
            const std::uint32_t sh = handles.handleFor(
                HandleEntry::ofObject(HandleEntry::Kind::ClassView, object, 0, s));
            lines.push_back(handleText(sh) + ";" + s->name);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

Message Agent::elements(const Message& sysData, const Message& start, const Message& count) {
    Message list = Message::array();
    const long long h = sysData.at(7).asInteger();
    Value v;
    // A missing handle, a path that leads nowhere and a value that is no array all give an empty
    // list.
    if (h <= 0 || h > 0xFFFFFFFFLL ||
        !resolvePath(*this, static_cast<std::uint32_t>(h), sysData.at(11), v) || !v.isArray())
        return list;
    const auto& items = v.asArray()->items;
    const long long from = std::max<long long>(1, start.asInteger());
    const long long n = count.asInteger();
    // A negative count runs to the end. With ten items, start 3 and count 2 give min(10, 4), so
    // elements 3 and 4; count 0 gives last = 2 and an empty list.
    const long long last =
        n < 0 ? static_cast<long long>(items.size())
              : std::min<long long>(static_cast<long long>(items.size()), from + n - 1);
    for (long long i = from; i <= last; ++i) {
        const Value& e = items[static_cast<std::size_t>(i) - 1];
        list.append(Message::array({"[" + std::to_string(i) + "]", valueText(rt, e),
                                    std::string(1, letterOf(e)), sysData.at(4), 0, true,
                                    static_cast<double>(h), Message(), Message(), Message(),
                                    Message(), Message()}));
    }
    return list;
}

std::string Agent::evaluate(const std::string& text) {
    Resolver resolver(*this);
    EvaluationOptions options;
    options.resolver = &resolver;
    options.budget = kEvaluationBudget;
    evaluating = true;
    // In the reported thread's frame, on its own stack (when it is not the stopped thread it
    // waits at a safe point or in a wait, with its stack height saved).
    Thread& th = reported();
    const std::size_t fi = contextFrame();
    // Without a context frame the index passed is the number of frames, one past the last.
    Evaluation result = evaluateInFrame(th, fi == SIZE_MAX ? th.frames.size() : fi, text, options);
    evaluating = false;
    // A stop asked for before this point is dropped, whether the evaluation succeeded or failed;
    // claimStop refuses until there is a new request.
    stopRequested = false;
    if (result.ok) {
        // The pin holds the result on the heap while its text is built.
        Heap::Pin keep(rt.heap, result.value);
        return typedText(rt, result.value);
    }
    std::string description = result.description;
    const Value op = errorField(rt, result.error, "operation");
    if (op.isText() && op.textLength() > 0) description += ": " + std::string(op.text());
    return "oError:description : " + recordSafe(description);
}

}  // namespace tvx::debug
