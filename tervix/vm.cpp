// The execution loop. Calls between Tervix routines, blocks run by Eval, macros and method
// sends push frames without growing the C++ stack; only built-ins that call back into
// Tervix code (and the debugger's evaluations) nest a new loop.
#include "tervix/vm.h"

#include <cmath>

#include "tervix/builtins/builtins.h"
#include "tervix/compiler.h"
#include "tervix/display.h"
#include "tervix/errors.h"
#include "tervix/fields.h"
#include "tervix/opcodes.h"
#include "tervix/vm_ops.h"
#include "tervix/vm_send.h"

namespace tvx {

// Turns a plain variable slot into a shared cell and returns the cell. The slot then holds a Ref,
// so a second call finds it boxed and returns the same cell instead of a new one. That is what
// makes two blocks over one local, or a block and an `@x` argument, see the same variable. Code
// that reads or writes a slot afterwards has to test isRef first.
CellObj* boxSlot(Runtime& rt, Value& slot) {
    if (slot.isRef()) return slot.asCell();
    CellObj* c = rt.makeCell(slot);
    slot = Value::heap(Type::Ref, c);
    return c;
}

// Captures variables by reference, not by value: the block shares the cells, so an assignment on
// either side shows on the other. Boxing changes the maker's own slots into Refs as a side effect.
// The order of p->upvals is the numbering that LoadUpval and StoreUpval use.
BlockObj* makeBlock(Thread& th, Proto* p, Frame& maker) {
    BlockObj* b = th.rt.heap.make<BlockObj>(p);
    b->upvals.reserve(p->upvals.size());
    // A variable from further out is already a cell in the maker's own block and is passed on as
    // it is. A variable of the maker itself is boxed at this moment. maker.block is read in the
    // first case only, so a plain routine as maker needs no block.
    for (const UpvalDesc& d : p->upvals) {
        if (d.fromParentUpval)
            b->upvals.push_back(maker.block->upvals[d.index]);
        else
            b->upvals.push_back(boxSlot(th.rt, maker.base[d.index]));
    }
    // The block keeps the maker's self, and Eval enters it with this value, so self inside the
    // block does not depend on who evaluates it.
    b->self = maker.self;
    return b;
}

namespace {

// The call path inlines frame entry and keeps its error paths out of line.
#if defined(__GNUC__)
#define TVX_ALWAYS_INLINE __attribute__((always_inline)) inline
#define TVX_COLD __attribute__((noinline, cold))
#else
#define TVX_ALWAYS_INLINE inline
#define TVX_COLD
#endif

[[noreturn]] TVX_COLD void stackOverflow(Thread& th) {
    ErrorSpec s;
    s.code = ErrorCode::StackOverflow;
    s.description = "stack overflow";
    raise(th, s);
}

[[noreturn]] TVX_COLD void tooManyArguments(Thread& th, Proto* p) {
    ErrorSpec s;
    s.code = ErrorCode::ArgumentCount;
    s.description = "too many arguments";
    s.operation = p->name;
    raise(th, s);
}

// Pushes a frame whose arguments are at base[0..argc).
TVX_ALWAYS_INLINE void enterFrame(Thread& th, Proto* p, Value* base, std::uint32_t argc,
                                  std::uint32_t resultSlot, BlockObj* block, const Value& self) {
    // Tested before any slot is written or a frame pushed, so an overflow leaves the caller's
    // frame on top and its stack intact. The space asked for is all slots plus the deepest operand
    // stack of the routine, with 16 values to spare; the loop relies on this and does no bounds
    // check when it pushes.
    if (th.frames.size() >= kMaxFrames || base + p->numSlots + p->maxStack + 16 > th.stackEnd)
        stackOverflow(th);
    if (argc > p->numParams && !p->variadicOk) tooManyArguments(th, p);
    // The arguments already lie in the first slots. Missing parameters and the other locals become
    // NIL, which also wipes what earlier calls left there, such as an old Ref. With 3 parameters,
    // 5 slots and 1 argument, slots 1 to 4 are cleared.
    for (std::uint32_t i = argc < p->numParams ? argc : p->numParams; i < p->numSlots; ++i)
        base[i] = Value();
    Frame& f = th.frames.emplace_back();
    f.proto = p;
    f.block = block;
    f.base = base;
    f.ip = p->code.data();
    f.self = self;
    f.line = p->firstLine;
    // Privates from this index on belong to this call; Return cuts the list back to it, and
    // DeclPrivate searches from it.
    f.privateBase = static_cast<std::uint32_t>(th.privates.size());
    f.argc = argc;
    // The place is kept as an index into the stack; Return writes the answer there, over the
    // callee or its first argument.
    f.resultSlot = resultSlot;
    f.serial = ++th.frameSerial;
    // The frame is complete by now, and th.sp is raised over the block's slots before attend is
    // called, so they count as part of the live stack.
    if (block && th.rt.attention.load(std::memory_order_relaxed)) {
        // A block's entry is a safe point too (blocks have no statements of their own).
        th.sp = base + p->numSlots;
        attend(th);
    }
}

[[noreturn]] void undefinedVariable(Thread& th, Symbol* s) {
    ErrorSpec e;
    e.code = ErrorCode::UndefinedVariable;
    e.description = "variable does not exist";
    e.operation = s->name;
    raise(th, e);
}

// Looks from the newest private to the oldest, so a private of the current call hides one of the
// same name in its callers, and any private hides the public. The answer is null if the name has
// neither; callers then try a field or raise an error.
CellObj* findMemvar(Thread& th, Symbol* s) {
    for (auto it = th.privates.rbegin(); it != th.privates.rend(); ++it)
        if (it->sym == s) return it->cell;
    return s->publicCell;
}

// Compiles the text of a macro once per context routine and use, and hands out the cached code
// afterwards. A text that does not compile raises a syntax error before anything is cached, so it
// is compiled again at the next try.
Proto* compileMacro(Thread& th, Proto* context, const Value& text, ExpressionUse use) {
    if (!text.isText()) raiseArgError(th, "&", &text, 1);
    std::string key(text.text());
    // The same text compiles to different code for reading and for assigning. The leading byte
    // keeps the two apart in the one cache: "x" to read it, "\x01x" to assign to it.
    if (use == ExpressionUse::Assign) key.insert(key.begin(), '\x01');
    auto it = context->macroCache.find(key);
    if (it != context->macroCache.end()) return it->second;
    ExpressionCompile c =
        compileExpressionText(th.rt, context, text.text(), ExpressionOrigin::Macro, use);
    if (!c.proto) {
        ErrorSpec e;
        e.code = ErrorCode::Syntax;
        e.description = "syntax error";
        e.operation = "&" + std::string(text.text());
        raise(th, e);
    }
    // A macro whose text differs at each use would otherwise grow the cache without limit. The
    // whole cache is dropped once it holds more than 256 entries, and later uses fill it again.
    if (context->macroCache.size() > 256) context->macroCache.clear();
    context->macroCache.emplace(std::move(key), c.proto);
    return c.proto;
}

// Builds the whole output first and writes it with one call. Values are separated by one space;
// with no values and newline set, only the line end is written.
void print(Thread& th, Value* values, std::uint32_t n, bool newline) {
    std::string out;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (i) out += ' ';
        out += displayText(th.rt, values[i]);
    }
    if (newline) out += '\n';
    th.rt.writeOut(out);
}

Value run(Thread& th);

}  // namespace

// The loop proper: runs until the frame marked as a native boundary returns.
namespace {

Value loop(Thread& th) {
    Runtime& rt = th.rt;
    Frame* fr = &th.frames.back();
    Proto* proto = fr->proto;
    Value* slots = fr->base;
    const std::uint32_t* ip = fr->ip;
    Value* sp = th.sp;

// Needed after any push or pop of a frame, since the locals still describe the old one. sp is left
// out on purpose: a new frame starts above its slots, while a return continues on the caller's
// operand stack.
#define TVX_RELOAD()            \
    do {                        \
        fr = &th.frames.back(); \
        proto = fr->proto;      \
        slots = fr->base;       \
        ip = fr->ip;            \
    } while (0)
// Must come before anything that may raise an error, allocate, call back into Tervix code or look
// at the stack. Such code sees only the thread's copy: values above a stale th.sp would not count
// as live, and a nested run would write over them.
#define TVX_SAVE()   \
    do {             \
        th.sp = sp;  \
        fr->ip = ip; \
    } while (0)

    for (;;) {
        // ip already points past the word here. Instructions with further operands read them with
        // `*ip++`, and jump targets are absolute indexes into the routine's code, not distances.
        const std::uint32_t w = *ip++;
        const std::uint32_t A = argOf(w);
        switch (opOf(w)) {
            case Op::Nop:
                break;
            case Op::Line:
                fr->line = A;
                // The flag is read on each statement, so the test is one relaxed load; the hook
                // and the save before it cost something only when the flag is set.
                if (rt.attention.load(std::memory_order_relaxed)) {
                    TVX_SAVE();
                    attend(th);
                }
                break;
            case Op::BreakLine:
                // A breakpoint's line: the hook runs whatever the flag says.
                fr->line = A;
                TVX_SAVE();
                attend(th);
                break;
            case Op::PushNil:
                *sp++ = Value();
                break;
            case Op::PushTrue:
                *sp++ = Value::logical(true);
                break;
            case Op::PushFalse:
                *sp++ = Value::logical(false);
                break;
            case Op::PushInt:
                *sp++ = Value::number(static_cast<double>(signedArgOf(w)));
                break;
            case Op::PushConst:
                *sp++ = proto->consts[A];
                break;
            case Op::Pop:
                --sp;
                break;
            case Op::Dup:
                *sp = sp[-1];
                ++sp;
                break;
            case Op::Dup2:
                sp[0] = sp[-2];
                sp[1] = sp[-1];
                sp += 2;
                break;
            case Op::LoadLocal: {
                const Value& v = slots[A];
                *sp++ = v.isRef() ? v.asCell()->value : v;
                break;
            }
            case Op::StoreLocal: {
                Value& s = slots[A];
                --sp;
                // A boxed slot must keep its Ref and take the value inside the cell. Overwriting
                // the Ref would cut the variable off from the blocks and references that share it.
                if (s.isRef())
                    s.asCell()->value = *sp;
                else
                    s = *sp;
                break;
            }
            case Op::LoadUpval:
                *sp++ = fr->block->upvals[A]->value;
                break;
            case Op::StoreUpval:
                fr->block->upvals[A]->value = *--sp;
                break;
            case Op::LoadStatic:
                *sp++ = rt.statics[A]->value;
                break;
            case Op::StoreStatic:
                rt.statics[A]->value = *--sp;
                break;
            case Op::LoadMemvar: {
                Symbol* s = proto->symbols[A];
                CellObj* c = findMemvar(th, s);
                if (!c) {
                    // No variable of that name: the current record's field, if there is one.
                    TVX_SAVE();
                    Value field;
                    if (!loadCurrentField(th, s->name, field)) undefinedVariable(th, s);
                    *sp++ = field;
                    break;
                }
                *sp++ = c->value;
                break;
            }
            case Op::StoreMemvar: {
                Symbol* s = proto->symbols[A];
                CellObj* c = findMemvar(th, s);
                if (!c) {
                    TVX_SAVE();
                    // The value is popped only after the field has taken it, so it stays below the
                    // saved th.sp during the call.
                    if (!storeCurrentField(th, s->name, sp[-1])) undefinedVariable(th, s);
                    --sp;
                    break;
                }
                c->value = *--sp;
                break;
            }
            case Op::LoadField: {
                // alias -> value of alias->field
                const std::string name(proto->consts[*ip++].text());
                TVX_SAVE();
                sp[-1] = loadField(th, sp[-1], name);
                break;
            }
            case Op::StoreField: {
                // alias value -> value
                const std::string name(proto->consts[*ip++].text());
                TVX_SAVE();
                storeField(th, sp[-2], name, sp[-1]);
                sp[-2] = sp[-1];
                --sp;
                break;
            }
            case Op::LoadHandle:
            case Op::StoreHandle: {
                const auto h = static_cast<std::uint32_t>(proto->consts[A].asNumber());
                // The resolver is asked for a location first. If it has none, it gets a second
                // chance to read or write the variable itself, and only when that fails too is the
                // handle unknown. Without a resolver the error follows at once.
                Value* loc = th.resolver ? th.resolver->locate(h) : nullptr;
                if (!loc) {
                    TVX_SAVE();
                    // A variable without a slot (a field): the resolver reads or assigns it.
                    if (th.resolver && opOf(w) == Op::LoadHandle) {
                        Value v;
                        if (th.resolver->read(th, h, v)) {
                            *sp++ = v;
                            break;
                        }
                    } else if (th.resolver && th.resolver->write(th, h, sp[-1])) {
                        --sp;
                        break;
                    }
                    ErrorSpec e;
                    e.code = ErrorCode::UndefinedVariable;
                    e.description = "unknown handle";
                    char buf[32];
                    std::snprintf(buf, sizeof buf, "\\$HANDLE%08X", h);
                    e.operation = buf;
                    raise(th, e);
                }
                // A located variable may be boxed like any other slot, so both directions go
                // through the cell.
                Value& target = loc->isRef() ? loc->asCell()->value : *loc;
                if (opOf(w) == Op::LoadHandle)
                    *sp++ = target;
                else
                    target = *--sp;
                break;
            }
            case Op::LoadSelf:
                *sp++ = fr->self;
                break;
            // Passing `@x` boxes the local and pushes a Ref to the same cell. If x is 5, the slot
            // now refers to a cell holding 5, and what the callee assigns to its parameter is what
            // the caller reads from x.
            case Op::RefLocal:
                *sp++ = Value::heap(Type::Ref, boxSlot(rt, slots[A]));
                break;
            case Op::RefUpval:
                *sp++ = Value::heap(Type::Ref, fr->block->upvals[A]);
                break;
            case Op::RefStatic:
                *sp++ = Value::heap(Type::Ref, rt.statics[A]);
                break;
            case Op::RefMemvar: {
                Symbol* s = proto->symbols[A];
                CellObj* c = findMemvar(th, s);
                if (!c) {
                    TVX_SAVE();
                    undefinedVariable(th, s);
                }
                *sp++ = Value::heap(Type::Ref, c);
                break;
            }
            case Op::Add:
                // Two numbers are added in place without saving any state. Two texts go to concat,
                // and every other pair to the shared slow path below.
                if (sp[-2].isNumber() && sp[-1].isNumber()) {
                    sp[-2].num += sp[-1].num;
                    --sp;
                    break;
                }
                if (sp[-2].isText() && sp[-1].isText()) {
                    TVX_SAVE();
                    sp[-2] = concat(th, sp[-2], sp[-1]);
                    --sp;
                    break;
                }
                goto slowArithmetic;
            case Op::Sub:
                if (sp[-2].isNumber() && sp[-1].isNumber()) {
                    sp[-2].num -= sp[-1].num;
                    --sp;
                    break;
                }
                goto slowArithmetic;
            case Op::Mul:
                if (sp[-2].isNumber() && sp[-1].isNumber()) {
                    sp[-2].num *= sp[-1].num;
                    --sp;
                    break;
                }
                goto slowArithmetic;
            case Op::Div:
                // A zero divisor is kept out of the fast path, so arithmetic decides what the
                // division gives. Mod does the same.
                if (sp[-2].isNumber() && sp[-1].isNumber() && sp[-1].num != 0) {
                    sp[-2].num /= sp[-1].num;
                    --sp;
                    break;
                }
                goto slowArithmetic;
            case Op::Mod:
                if (sp[-2].isNumber() && sp[-1].isNumber() && sp[-1].num != 0) {
                    sp[-2].num = modulo(sp[-2].num, sp[-1].num);
                    --sp;
                    break;
                }
                goto slowArithmetic;
            case Op::Pow:
            // The slow path for all binary operators; opOf(w) still tells which one it was. Both
            // operands stay on the stack until the result has replaced the left one, so they
            // remain reachable if the operation allocates.
            slowArithmetic:
                TVX_SAVE();
                sp[-2] = arithmetic(th, opOf(w), sp[-2], sp[-1]);
                --sp;
                break;
            case Op::Neg:
                if (!sp[-1].isNumber()) {
                    TVX_SAVE();
                    raiseArgError(th, "-", sp - 1, 1);
                }
                sp[-1].num = -sp[-1].num;
                break;
            case Op::Plus:
                if (!sp[-1].isNumber()) {
                    TVX_SAVE();
                    raiseArgError(th, "+", sp - 1, 1);
                }
                break;
            case Op::Not:
                if (!sp[-1].isLogical()) {
                    TVX_SAVE();
                    raiseArgError(th, ".NOT.", sp - 1, 1);
                }
                sp[-1].i = !sp[-1].i;
                break;
            case Op::ExactEq:
                sp[-2] = Value::logical(exactEqual(sp[-2], sp[-1]));
                --sp;
                break;
            case Op::Eq:
            case Op::Ne:
            case Op::Lt:
            case Op::Le:
            case Op::Gt:
            case Op::Ge:
                // Numbers are compared here directly. Other operands, mixed types included, fall
                // through to compare, which Contains uses for all its operands.
                if (sp[-2].isNumber() && sp[-1].isNumber()) {
                    const double x = sp[-2].num, y = sp[-1].num;
                    bool r;
                    switch (opOf(w)) {
                        case Op::Eq:
                            r = x == y;
                            break;
                        case Op::Ne:
                            r = x != y;
                            break;
                        case Op::Lt:
                            r = x < y;
                            break;
                        case Op::Le:
                            r = x <= y;
                            break;
                        case Op::Gt:
                            r = x > y;
                            break;
                        default:
                            r = x >= y;
                            break;
                    }
                    sp[-2] = Value::logical(r);
                    --sp;
                    break;
                }
                [[fallthrough]];
            case Op::Contains:
                TVX_SAVE();
                sp[-2] = Value::logical(compare(th, opOf(w), sp[-2], sp[-1]));
                --sp;
                break;
            case Op::Jump:
                ip = proto->code.data() + A;
                break;
            case Op::JumpFalse:
            case Op::JumpTrue: {
                const Value& v = *--sp;
                if (!v.isLogical()) {
                    TVX_SAVE();
                    notLogical(th, "IF", v);
                }
                // One test serves both jumps: the jump is taken if the value equals what the
                // opcode waits for. For JumpFalse with .F. both sides are false, so it jumps; with
                // .T. they differ and execution goes on.
                if ((v.i != 0) == (opOf(w) == Op::JumpTrue)) ip = proto->code.data() + A;
                break;
            }
            case Op::AndJump:
            case Op::OrJump: {
                const Value& v = sp[-1];
                if (!v.isLogical()) {
                    TVX_SAVE();
                    notLogical(th, opOf(w) == Op::AndJump ? ".AND." : ".OR.", v);
                }
                // Short-circuit evaluation. If the left side decides the answer, it stays on the
                // stack as the result and the right side is skipped: .F. for .AND., .T. for .OR.
                // Otherwise it is popped and the right side produces the result.
                if ((v.i != 0) == (opOf(w) == Op::OrJump))
                    ip = proto->code.data() + A;
                else
                    --sp;
                break;
            }
            case Op::CheckLogical:
                if (!sp[-1].isLogical()) {
                    TVX_SAVE();
                    notLogical(th, "logical", sp[-1]);
                }
                break;
            case Op::LtJumpFalse:
            case Op::LeJumpFalse:
            case Op::GtJumpFalse:
            case Op::GeJumpFalse: {
                bool ok;
                // A comparison and a JumpFalse in one instruction, so no logical is pushed in
                // between. Both operands are gone from the stack whichever way it goes.
                sp -= 2;
                if (sp[0].isNumber() && sp[1].isNumber()) {
                    const double x = sp[0].num, y = sp[1].num;
                    switch (opOf(w)) {
                        case Op::LtJumpFalse:
                            ok = x < y;
                            break;
                        case Op::LeJumpFalse:
                            ok = x <= y;
                            break;
                        case Op::GtJumpFalse:
                            ok = x > y;
                            break;
                        default:
                            ok = x >= y;
                            break;
                    }
                } else {
                    // The operands are put back under sp for the call, because compare may raise
                    // an error and the saved stack must still cover them.
                    sp += 2;
                    TVX_SAVE();
                    ok = compare(th, opOf(w), sp[-2], sp[-1]);
                    sp -= 2;
                }
                if (!ok) ip = proto->code.data() + A;
                break;
            }
            case Op::Call: {
                Symbol* s = proto->symbols[*ip++];
                // The arguments are not copied: the place where the caller pushed them becomes the
                // first slots of the callee. The answer later lands on base, so a call with 3
                // arguments leaves the stack 2 values lower, and one without arguments 1 higher.
                Value* base = sp - A;
                // The order decides who answers a name: a Tervix routine goes before a built-in,
                // and a built-in before a class.
                if (s->routine) {
                    fr->ip = ip;
                    enterFrame(th, s->routine, base, A, th.stackIndex(base), nullptr, Value());
                    TVX_RELOAD();
                    sp = slots + proto->numSlots;
                    break;
                }
                // Eval of a block pushes a frame in this same loop. The block stays in base[0] as
                // a root until the answer replaces it, and the values after it become its
                // parameters: Eval(b, 1, 2) has A = 3 and enters the block with 2 arguments.
                if (s->native == nativeEval && A >= 1 && base[0].isBlock()) {
                    fr->ip = ip;
                    BlockObj* b = base[0].asBlock();
                    th.sp = sp;
                    enterFrame(th, b->proto, base + 1, A - 1, th.stackIndex(base), b, b->self);
                    TVX_RELOAD();
                    sp = slots + proto->numSlots;
                    break;
                }
                if (s->native) {
                    // Built-ins are given the values inside `@x` arguments, not the references.
                    for (std::uint32_t i = 0; i < A; ++i)
                        if (base[i].isRef()) base[i] = base[i].asCell()->value;
                    // A built-in may call back into Tervix code, and a nested run starts writing
                    // at th.sp. Saving it above the arguments keeps them from being overwritten.
                    TVX_SAVE();
                    NativeContext ctx(th, base, A, s->name);
                    const Value r = s->native(ctx);
                    sp = base;
                    *sp++ = r;
                    break;
                }
                if (s->cls) {
                    sp = base;
                    *sp++ = Value::classObject(s->cls);
                    break;
                }
                TVX_SAVE();
                ErrorSpec e;
                e.code = ErrorCode::UndefinedFunction;
                e.description = "undefined function";
                e.operation = s->name;
                raise(th, e);
            }
            case Op::Send:
            case Op::SendSet: {
                // The second word holds two indexes: the inline cache in the upper 16 bits and the
                // message's symbol in the lower 16. 0x00030007 means cache 3 and symbol 7.
                const std::uint32_t word = *ip++;
                SendCache& cache = proto->sendCaches[word >> 16];
                {
                    // The inline cache's fast path: an instance (not a cast) of the class last
                    // seen.
                    Value* r = opOf(w) == Op::SendSet ? sp - 2 : sp - A - 1;
                    // The receiver lies below the arguments, or below the new value for an
                    // assignment. A cast object has aux set and must not use an entry found
                    // through the object's own class. Whatever the cache cannot answer, such as a
                    // variable sent with arguments, goes on to the full lookup.
                    if (r->isObject() && r->aux == 0 && cache.member &&
                        cache.cls == r->asInstance()->cls) {
                        InstanceObj* o = r->asInstance();
                        const Member* m = static_cast<const Member*>(cache.member);
                        if (m->kind == Member::Var) {
                            if (opOf(w) == Op::SendSet) {
                                o->slots[m->absolute] = sp[-1];
                                sp[-2] = sp[-1];
                                --sp;
                                break;
                            }
                            if (A == 0) {
                                *r = o->slots[m->absolute];
                                sp = r + 1;
                                break;
                            }
                        } else if (m->kind == Member::Method && opOf(w) == Op::Send) {
                            // self gets its own copy, while the receiver's slot is the place where
                            // the answer will be written. The arguments from r + 1 on are the
                            // method's first slots.
                            const Value self = *r;
                            fr->ip = ip;
                            th.sp = sp;
                            enterFrame(th, m->method, r + 1, A, th.stackIndex(r), nullptr, self);
                            TVX_RELOAD();
                            sp = slots + proto->numSlots;
                            break;
                        }
                    }
                }
                Symbol* s = proto->symbols[word & 0xffff];
                TVX_SAVE();
                if (opOf(w) == Op::SendSet) {
                    sp[-2] = sendAssign(th, sp[-2], s, sp[-1], cache);
                    --sp;
                    break;
                }
                Value* recv = sp - A - 1;
                PreparedCall call = prepareSend(th, recv, A, s, cache);
                // Without a proto the message was answered at once and only the arguments have to
                // be dropped. With one, there is Tervix code to run, and its frame is pushed here
                // rather than in a nested loop.
                if (!call.proto) {
                    sp = recv + 1;  // the answer is in *recv
                    break;
                }
                enterFrame(th, call.proto, recv + 1, A, th.stackIndex(recv), call.block, call.self);
                // Makes Return answer the receiver instead of the routine's own result.
                th.frames.back().answerSelf = call.answerSelf;
                TVX_RELOAD();
                sp = slots + proto->numSlots;
                break;
            }
            case Op::MakeArray: {
                TVX_SAVE();
                Value a = rt.makeArray(A);
                // The elements are still on the stack, below the saved th.sp, while the array is
                // allocated, and are popped only after the copy. A = 0 gives an empty array.
                Value* first = sp - A;
                std::copy(first, sp, a.asArray()->items.begin());
                sp = first;
                *sp++ = a;
                break;
            }
            case Op::Index:
                if (sp[-2].isArray() && sp[-1].isNumber()) {
                    const double d = sp[-1].num;
                    auto& items = sp[-2].asArray()->items;
                    // Indexes start at 1 and a fraction is cut off: in an array of 3, both 3 and
                    // 3.9 read the last element, while 0.5 and 4 are left to indexValue. The range
                    // is tested on the double, before the cast, because casting a number out of
                    // range is undefined.
                    if (d >= 1 && d < static_cast<double>(items.size()) + 1) {
                        sp[-2] = items[static_cast<std::size_t>(d) - 1];
                        --sp;
                        break;
                    }
                }
                TVX_SAVE();
                sp[-2] = indexValue(th, sp[-2], sp[-1]);
                --sp;
                break;
            case Op::StoreIndex:
                TVX_SAVE();
                storeIndex(th, sp[-3], sp[-2], sp[-1]);
                sp[-3] = sp[-1];
                sp -= 2;
                break;
            case Op::MakeBlock: {
                TVX_SAVE();
                BlockObj* b = makeBlock(th, proto->children[A], *fr);
                *sp++ = Value::heap(Type::Block, b);
                break;
            }
            case Op::Return:
            case Op::ReturnNil: {
                // The result is copied before the frame is popped and the stack lowered, since the
                // slots it came from are free after that.
                Value result = opOf(w) == Op::Return ? sp[-1] : Value();
                Frame& f = th.frames.back();
                if (f.answerSelf) result = f.self;
                const bool boundary = f.nativeBoundary;
                if (th.privates.size() > f.privateBase) th.privates.resize(f.privateBase);
                sp = th.stack.get() + f.resultSlot;
                th.frames.pop_back();
                // Leaving a routine from inside a sequence skips its SeqEnd, so its handlers are
                // dropped here. If the third frame returns, 2 frames remain and handlers with
                // frameCount 3 go; those of the callers stay.
                while (!th.handlers.empty() && th.handlers.back().frameCount > th.frames.size())
                    th.handlers.pop_back();
                *sp++ = result;
                // This frame was entered by runNested, so the frame below it belongs to another
                // loop in the C++ stack and must not be continued here.
                if (boundary) {
                    th.sp = sp;
                    return result;
                }
                TVX_RELOAD();
                break;
            }
            case Op::Print: {
                // The low 23 bits of A count the values and the bit above them asks for a line
                // end: 0x800002 prints 2 values and a newline.
                const std::uint32_t n = A & ((1u << 23) - 1);
                TVX_SAVE();
                print(th, sp - n, n, (A >> 23) != 0);
                sp -= n;
                break;
            }
            case Op::Quit:
                TVX_SAVE();
                throw QuitSignal{};
            case Op::SeqBegin:
                // Records how deep the frames, the stack and the privates are now, so that run can
                // cut all three back to this point before it continues at the RECOVER code.
                th.handlers.push_back(
                    {static_cast<std::uint32_t>(th.frames.size()), th.stackIndex(sp),
                     static_cast<std::uint32_t>(th.privates.size()), proto->code.data() + A});
                break;
            case Op::SeqEnd:
                if (!th.handlers.empty()) th.handlers.pop_back();
                break;
            case Op::DeclPrivate: {
                Symbol* s = proto->symbols[A];
                TVX_SAVE();
                CellObj* c = rt.makeCell(sp[-1]);
                --sp;
                // Declared again by the same call (a PRIVATE in a loop): the new variable takes
                // the old one's place, so the list does not grow with every turn.
                bool replaced = false;
                // The search starts at this call's own privates. One of the same name in a caller
                // is hidden by a new entry, not replaced, and is visible again after the return.
                for (std::size_t i = fr->privateBase; i < th.privates.size(); ++i)
                    if (th.privates[i].sym == s) {
                        th.privates[i].cell = c;
                        replaced = true;
                        break;
                    }
                if (!replaced) th.privates.push_back({s, c});
                break;
            }
            case Op::DeclPublic: {
                Symbol* s = proto->symbols[A];
                // A public that already exists keeps its cell and only takes the new value, so
                // references to it stay valid and it is not listed twice in publicOrder.
                if (!s->publicCell) {
                    TVX_SAVE();
                    s->publicCell = rt.makeCell();
                    rt.publicOrder.push_back(s);
                }
                s->publicCell->value = *--sp;
                break;
            }
            case Op::StaticsOnce: {
                const std::uint32_t flag = *ip++;
                // The flag is set before the initial values are computed, not after. If computing
                // them enters the same code again, the inner pass skips the block instead of
                // starting it a second time.
                if (rt.staticsDone[flag])
                    ip = proto->code.data() + A;
                else
                    rt.staticsDone[flag] = 1;
                break;
            }
            case Op::MacroLoad:
            case Op::MacroStore: {
                TVX_SAVE();
                const bool store = opOf(w) == Op::MacroStore;
                // For a store the stack holds the text and then the value, so the text is one
                // place lower. The value above it is already in position as the block's first
                // argument.
                Value* textSlot = sp - (store ? 2 : 1);
                Proto* p = compileMacro(th, proto, *textSlot,
                                        store ? ExpressionUse::Assign : ExpressionUse::Value);
                BlockObj* b = makeBlock(th, p, *fr);
                // The text's slot holds the block while it runs (a root), then the answer.
                *textSlot = Value::heap(Type::Block, b);
                enterFrame(th, p, textSlot + 1, store ? 1 : 0, th.stackIndex(textSlot), b, b->self);
                TVX_RELOAD();
                sp = slots + proto->numSlots;
                break;
            }
            case Op::ForInit: {
                const Value& step = slots[A + 1];
                // Slot A holds the limit and A + 1 the step. A step of zero would never reach the
                // limit, and the later loop instructions take the sign of step.num without
                // checking its type, so both cases are refused here.
                if (!step.isNumber() || step.num == 0) {
                    TVX_SAVE();
                    ErrorSpec e;
                    e.code = ErrorCode::Argument;
                    e.description = "argument error";
                    e.operation = "STEP";
                    e.args = rt.makeArray(1);
                    e.args.asArray()->items[0] = step;
                    raise(th, e);
                }
                break;
            }
            case Op::ForTest: {
                const Value& end = slots[A];
                // The sign of the step picks the direction of the test. Counting from 3 to 1 with
                // step -1 asks 3 >= 1, so the body runs; with a positive step it would not. The
                // answer replaces the loop value on the stack.
                const bool up = slots[A + 1].num > 0;
                Value& v = sp[-1];
                if (v.isNumber() && end.isNumber()) {
                    v = Value::logical(up ? v.num <= end.num : v.num >= end.num);
                } else {
                    TVX_SAVE();
                    v = Value::logical(compare(th, up ? Op::Le : Op::Ge, v, end));
                }
                break;
            }
            case Op::AddLocalSlot: {
                Value& s = slots[A];
                Value& target = s.isRef() ? s.asCell()->value : s;
                const Value& step = slots[*ip++];
                if (target.isNumber() && step.isNumber()) {
                    target.num += step.num;
                } else {
                    TVX_SAVE();
                    target = arithmetic(th, Op::Add, target, step);
                }
                break;
            }
            case Op::EachInit: {
                const Value c = *--sp;
                if (!c.isArray()) {
                    TVX_SAVE();
                    raiseArgError(th, "FOR EACH", &c, 1);
                }
                // The array is kept in a slot of its own, so assigning something else to the
                // variable it came from does not disturb the loop. The next slot counts the
                // elements handed out so far.
                slots[A] = c;
                slots[A + 1] = Value::number(0);
                break;
            }
            case Op::EachNext: {
                const std::uint32_t exit = *ip++;
                const auto& items = slots[A].asArray()->items;
                const double next = slots[A + 1].num + 1;
                // The size is read again on each turn, so elements added during the loop are
                // visited and removed ones are not read. With 3 elements the fourth turn has next
                // = 4 and leaves without pushing anything.
                if (next > static_cast<double>(items.size())) {
                    ip = proto->code.data() + exit;
                    break;
                }
                slots[A + 1].num = next;
                *sp++ = items[static_cast<std::size_t>(next) - 1];
                break;
            }
            case Op::ForBack: {
                const std::uint32_t vars = *ip++;
                const std::uint32_t line = *ip++;
                // The first word packs two slots: the loop variable in the lower 16 bits and the
                // limit in the upper 16, with the step right after the limit. 0x00050002 means
                // variable 2, limit 5 and step 6.
                Value& s = slots[vars & 0xffff];
                Value& v = s.isRef() ? s.asCell()->value : s;
                const Value* end = &slots[vars >> 16];
                const Value& step = end[1];
                // The line is set before the hook may run, so a stop here is reported at the
                // loop's line. As each turn passes this point, even a loop with an empty body can
                // be interrupted.
                fr->line = line;
                if (rt.attention.load(std::memory_order_relaxed)) {
                    TVX_SAVE();
                    attend(th);
                }
                bool again;
                if (v.isNumber() && step.isNumber() && end->isNumber()) {
                    // The step is added before the test, so after a full run the variable lies
                    // past the limit: 1 TO 3 ends with 4.
                    v.num += step.num;
                    again = step.num > 0 ? v.num <= end->num : v.num >= end->num;
                } else {
                    TVX_SAVE();
                    v = arithmetic(th, Op::Add, v, step);
                    again = compare(th, step.num > 0 ? Op::Le : Op::Ge, v, *end);
                }
                if (again) ip = proto->code.data() + A;
                break;
            }
            case Op::AddToLocal: {
                Value& s = slots[A];
                Value& target = s.isRef() ? s.asCell()->value : s;
                const Value& v = sp[-1];
                if (target.isNumber() && v.isNumber()) {
                    target.num += v.num;
                } else {
                    // The operand stays on the stack until the target has its new value and is
                    // popped afterwards, on both paths.
                    TVX_SAVE();
                    target = target.isText() && v.isText() ? concat(th, target, v)
                                                           : arithmetic(th, Op::Add, target, v);
                }
                --sp;
                break;
            }
            case Op::IncLocal:
            case Op::DecLocal: {
                Value& s = slots[A];
                Value& target = s.isRef() ? s.asCell()->value : s;
                if (target.isNumber()) {
                    // Numbers change in place; for other types arithmetic gets a 1 as the right
                    // operand and decides whether the operation is allowed.
                    target.num += opOf(w) == Op::IncLocal ? 1 : -1;
                } else {
                    TVX_SAVE();
                    target = arithmetic(th, opOf(w) == Op::IncLocal ? Op::Add : Op::Sub, target,
                                        Value::number(1));
                }
                break;
            }
            case Op::Count:
            default: {
                TVX_SAVE();
                ErrorSpec e;
                e.code = ErrorCode::Internal;
                e.description = "bad instruction";
                raise(th, e);
            }
        }
    }
#undef TVX_RELOAD
#undef TVX_SAVE
}

// Runs the loop, turning errors raised inside into jumps to the innermost RECOVER that
// belongs to this run; other errors go on to the caller.
Value run(Thread& th) {
    // The frame to run has been pushed already, so it is counted. A handler set up by that frame
    // has frameCount equal to boundary and belongs to this run; a smaller one belongs to an outer
    // run and has to be reached by throwing on through the C++ frames between.
    const std::size_t boundary = th.frames.size();
    for (;;) {
        try {
            return loop(th);
        } catch (RaisedError& e) {
            if (th.handlers.empty() || th.handlers.back().frameCount < boundary) throw;
            const Handler h = th.handlers.back();
            // The handler is removed before its RECOVER code runs, so an error raised there goes
            // to the next one out. It is copied first because the pop destroys the original.
            th.handlers.pop_back();
            th.frames.resize(h.frameCount);
            th.privates.resize(h.privateCount);
            // The stack returns to its height at SeqBegin, with the error value pushed on top for
            // the RECOVER code. The new call of loop picks up the frame, the position and sp from
            // the thread.
            th.sp = th.stack.get() + h.stackIndex;
            *th.sp++ = e.value;
            th.frames.back().ip = h.recover;
        }
    }
}

// Restores a thread's stacks when an error leaves a nested run.
struct RunGuard {
    Thread& th;
    std::size_t frames;
    Value* sp;
    std::size_t privates;
    std::size_t handlers;
    // Set when the run has returned normally. Return has then already taken back the frame, its
    // privates and its handlers, and only the depth is left to undo.
    bool done = false;
    ~RunGuard() {
        --th.nativeDepth;
        if (done) return;
        // The sizes are compared first because resize would otherwise add empty entries if a list
        // is already shorter.
        if (th.frames.size() > frames) th.frames.resize(frames);
        if (th.privates.size() > privates) th.privates.resize(privates);
        if (th.handlers.size() > handlers) th.handlers.resize(handlers);
        th.sp = sp;
    }
};

// Runs one routine or block to its end in a new loop on the same thread stacks. From th.sp on it
// lays out the callee and its arguments as a Call would, and on return th.sp is back where it was.
Value runNested(Thread& th, Proto* p, const Value* args, std::uint32_t n, const Value& self,
                BlockObj* block, const Value& callee, bool answerSelf = false) {
    // Each nested run uses C++ stack, which the frame limit does not measure, so the depth has its
    // own limit. The test comes before the increment: if it raises, no guard exists yet to count
    // back down.
    if (th.nativeDepth + 1 > kMaxNativeDepth) stackOverflow(th);
    ++th.nativeDepth;
    // Created right after the increment, so that every way out from here on, including the two
    // overflow checks below, lowers the depth again.
    RunGuard guard{th, th.frames.size(), th.sp, th.privates.size(), th.handlers.size()};
    Value* slot = th.sp;
    if (slot + n + 2 > th.stackEnd) stackOverflow(th);
    *slot = callee;  // keeps the block alive while it runs; the answer lands here
    for (std::uint32_t i = 0; i < n; ++i) slot[1 + i] = args[i];
    th.sp = slot + 1 + n;
    enterFrame(th, p, slot + 1, n, th.stackIndex(slot), block, self);
    // Marks the frame at which loop must return to C++. It has to be set before run starts;
    // without it Return would carry on with the frame below, inside the wrong loop.
    th.frames.back().nativeBoundary = true;
    th.frames.back().answerSelf = answerSelf;
    // loop takes its operand stack from th.sp, so it must start above the slots; otherwise the
    // first push would overwrite a local.
    th.sp = th.frames.back().base + p->numSlots;
    const Value r = run(th);
    // Takes the answer off the stack again. From here it exists only in the returned copy, so a
    // caller that goes on to allocate has to keep it reachable itself.
    th.sp = slot;
    guard.done = true;
    return r;
}

}  // namespace

Value callRoutine(Thread& th, Proto* p, const Value* args, std::uint32_t n, const Value& self,
                  BlockObj* block) {
    // The callee's place on the stack holds the block if there is one, otherwise self, so that the
    // one in use stays reachable during the run.
    return runNested(th, p, args, n, self, block, block ? Value::heap(Type::Block, block) : self);
}

Value callValue(Thread& th, const Value& callee, const Value* args, std::uint32_t n) {
    // Only blocks can be called this way; any other value, NIL included, raises an argument error
    // with the value attached.
    if (callee.isBlock()) {
        BlockObj* b = callee.asBlock();
        return runNested(th, b->proto, args, n, b->self, b, callee);
    }
    raiseArgError(th, "EVAL", &callee, 1);
}

// Sends a message from C++ code. The receiver and arguments are laid out on the stack first
// because prepareSend expects them there, as in the Send instruction.
Value sendMessage(Thread& th, const Value& recv, Symbol* message, const Value* args,
                  std::uint32_t n) {
    if (th.nativeDepth + 1 > kMaxNativeDepth) stackOverflow(th);
    Value* slot = th.sp;
    if (slot + n + 2 > th.stackEnd) stackOverflow(th);
    slot[0] = recv;
    for (std::uint32_t i = 0; i < n; ++i) slot[1 + i] = args[i];
    th.sp = slot + 1 + n;
    // There is no instruction to keep a cache for, so an empty one is used and the member is
    // looked up on each call.
    SendCache cache;
    PreparedCall call = prepareSend(th, slot, n, message, cache);
    if (!call.proto) {
        th.sp = slot;
        return slot[0];
    }
    // Read back from the stack rather than taken from recv, since prepareSend works on that slot.
    // th.sp is then lowered so that runNested lays out the same places again instead of stacking a
    // second copy on top.
    const Value receiver = slot[0];
    th.sp = slot;
    return runNested(th, call.proto, args, n, call.self, call.block, receiver, call.answerSelf);
}

}  // namespace tvx
