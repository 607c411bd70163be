/*
 * Stores a compiled program behind a copy of the runtime binary and loads it back from there.
 * writeExecutable joins the runtime, the bytes from serializeProgram and a 16-byte tail; hasImage
 * and loadImage start from that tail at the end of the file. serializeProgram and
 * deserializeProgram must handle the same fields in the same order, since nothing in the bytes
 * names a field. Routines, classes and statics refer to each other by index, so the reader creates
 * the objects first and links them by number. Code is checked by verifyProto once everything is
 * read, before loading reports success.
 */
#include "tervix/image.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "tervix/opcodes.h"
#include "tervix/runtime.h"
#include "tervix/safe_write.h"

namespace tvx {
namespace {

// The array also holds a terminating NUL; the tail carries just the first 8 bytes, hence the
// literal 8 in the memcpy and memcmp calls.
constexpr char kMagic[] = "TVXIMG01";
// The reader accepts this number alone, so a change to the layout or to the meaning of an
// instruction needs a new one.
constexpr std::uint32_t kFormat = 1;

// Appends values to a byte string in a fixed form: integers go out lowest byte first whatever the
// host's byte order, so 0x01020304 becomes 04 03 02 01.
class Writer {
public:
    void u8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // The bit pattern is copied, not a decimal text, so a number constant comes back exactly as it
    // was.
    void f64(double d) {
        std::uint64_t b;
        std::memcpy(&b, &d, 8);
        u64(b);
    }
    // The length goes in front and no terminator follows, so a text may contain NUL bytes.
    void str(std::string_view s) {
        u32(static_cast<std::uint32_t>(s.size()));
        out_.append(s);
    }
    std::string& bytes() { return out_; }

private:
    std::string out_;
};

// Reads what Writer wrote. A failure is sticky: ok_ never turns true again, and a read past the
// end gives 0 or an empty text. Callers can therefore read several fields in a row and test ok()
// afterwards. It keeps a reference, so the byte string must outlive it.
class Reader {
public:
    explicit Reader(const std::string& in) : in_(in) {}
    bool ok() const { return ok_; }
    std::uint8_t u8() {
        if (pos_ >= in_.size()) {
            ok_ = false;
            return 0;
        }
        return static_cast<std::uint8_t>(in_[pos_++]);
    }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        return v;
    }
    std::uint64_t u64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(u8()) << (8 * i);
        return v;
    }
    double f64() {
        const std::uint64_t b = u64();
        double d;
        std::memcpy(&d, &b, 8);
        return d;
    }
    std::string str() {
        const std::uint32_t n = u32();
        // pos_ never passes in_.size(), so the subtraction cannot wrap, and a huge n is refused
        // before anything is copied.
        if (!ok_ || n > in_.size() - pos_) {
            ok_ = false;
            return {};
        }
        std::string s = in_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    // A count that cannot exceed what is left (each element takes at least one byte).
    std::uint32_t count() {
        const std::uint32_t n = u32();
        // With 10 bytes left, a count of 11 fails and answers 0, so the caller's loop does not run
        // and a reserve asks for nothing. The count can be used before ok() is tested.
        if (n > in_.size() - pos_) ok_ = false;
        return ok_ ? n : 0;
    }

private:
    const std::string& in_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Numbers routines depth first, a parent before its blocks: a routine with two plain blocks gets
// 0, 1 and 2. The id is the position in order, so it must be taken before the push_back. A routine
// already numbered is skipped, which writes a shared one once and ends a cycle.
void collectProtos(Proto* p, std::unordered_map<const Proto*, std::uint32_t>& ids,
                   std::vector<Proto*>& order) {
    if (!p || ids.count(p)) return;
    ids.emplace(p, static_cast<std::uint32_t>(order.size()));
    order.push_back(p);
    for (Proto* c : p->children) collectProtos(c, ids, order);
}

// Written where there is no routine or no cell. As an index it is beyond any table the reader can
// build, so its range checks turn it into nullptr.
constexpr std::uint32_t kNone = 0xffffffffu;

// Checks a routine read from an image before anything runs it: every instruction is known,
// its operands name existing constants, symbols, slots, upvalues, statics, blocks and code
// positions, and the expression stack never goes below empty or above the routine's maxStack
// on any path. A damaged image is refused instead of running off its tables.
bool verifyProto(const Proto& p, std::size_t statics, std::size_t flags, std::size_t& at) {
    // Follows the code from position 0 with a work list. depth holds the stack depth on entry to
    // each position, -1 while it is unreached. A position enters the list once, when first
    // reached, so loops in the code end the walk. Words no path reaches are not examined.
    const std::size_t n = p.code.size();
    // localNames must have one entry per slot, and parameters occupy slots, so there cannot be
    // more of them. The cap of 1048576 bounds what a routine can ask for in slots or stack.
    if (p.numParams > p.numSlots || p.localNames.size() != p.numSlots || p.maxStack > (1u << 20) ||
        p.numSlots > (1u << 20))
        return false;
    std::vector<std::int64_t> depth(n + 1, -1);
    std::vector<std::size_t> work{0};
    if (n == 0) return false;
    depth[0] = 0;
    // Records that control can arrive at pc with depth d. It refuses a position outside the code,
    // a depth outside 0 to maxStack, and a second path that arrives with a different depth than
    // the first.
    auto reach = [&](std::size_t pc, std::int64_t d) {
        if (pc >= n || d < 0 || d > static_cast<std::int64_t>(p.maxStack)) return false;
        if (depth[pc] == -1) {
            depth[pc] = d;
            work.push_back(pc);
            return true;
        }
        return depth[pc] == d;
    };
    auto slot = [&](std::uint32_t a) { return a < p.numSlots; };
    while (!work.empty()) {
        const std::size_t pc = work.back();
        work.pop_back();
        // On a refusal the caller reports this position; it stays 0 when the routine's header is
        // refused.
        at = pc;
        const std::int64_t d = depth[pc];
        const std::uint32_t w = p.code[pc];
        // The opcode byte is compared with Op::Count first, so opOf and instructionLength are
        // given known opcodes only.
        if ((w & 0xff) >= static_cast<std::uint32_t>(Op::Count)) return false;
        const Op op = opOf(w);
        const std::uint32_t a = argOf(w);
        const int len = instructionLength(op);
        // A two-word instruction at the last position is refused here, before its second word is
        // read: with n = 5 and pc = 4, 4 + 2 is more than 5.
        if (pc + static_cast<std::size_t>(len) > n) return false;
        const std::uint32_t w2 = len > 1 ? p.code[pc + 1] : 0;
        const std::size_t next = pc + static_cast<std::size_t>(len);
        // delta is the net change of the stack depth on the way to the next instruction; falls
        // turns false where control never goes there. Jump targets get their own depth through
        // reach.
        std::int64_t delta = 0;
        bool falls = true;
        switch (op) {
            case Op::Nop:
            case Op::Line:
            case Op::LoadSelf:
            case Op::SeqEnd:
            case Op::CheckLogical:
            case Op::Neg:
            case Op::Plus:
            case Op::Not:
            case Op::MacroLoad:
                delta = op == Op::LoadSelf ? 1 : 0;
                break;
            case Op::PushNil:
            case Op::PushTrue:
            case Op::PushFalse:
            case Op::PushInt:
            case Op::Dup:
                delta = 1;
                break;
            case Op::PushConst:
                if (a >= p.consts.size()) return false;
                delta = 1;
                break;
            case Op::Pop:
                delta = -1;
                break;
            case Op::Dup2:
                delta = 2;
                break;
            case Op::LoadLocal:
            case Op::RefLocal:
                if (!slot(a)) return false;
                delta = 1;
                break;
            case Op::StoreLocal:
            case Op::AddToLocal:
                if (!slot(a)) return false;
                delta = -1;
                break;
            case Op::IncLocal:
            case Op::DecLocal:
                if (!slot(a)) return false;
                break;
            case Op::LoadUpval:
            case Op::RefUpval:
                if (a >= p.upvals.size()) return false;
                delta = 1;
                break;
            case Op::StoreUpval:
                if (a >= p.upvals.size()) return false;
                delta = -1;
                break;
            case Op::LoadStatic:
            case Op::RefStatic:
                if (a >= statics) return false;
                delta = 1;
                break;
            case Op::StoreStatic:
                if (a >= statics) return false;
                delta = -1;
                break;
            case Op::LoadMemvar:
            case Op::RefMemvar:
                if (a >= p.symbols.size()) return false;
                delta = 1;
                break;
            case Op::StoreMemvar:
            case Op::DeclPrivate:
            case Op::DeclPublic:
                if (a >= p.symbols.size()) return false;
                delta = -1;
                break;
            case Op::LoadField:
                if (w2 >= p.consts.size() || !p.consts[w2].isText()) return false;
                break;
            case Op::StoreField:
                if (w2 >= p.consts.size() || !p.consts[w2].isText()) return false;
                delta = -1;
                break;
            case Op::LoadHandle:
            case Op::StoreHandle:
                if (a >= p.consts.size() || !p.consts[a].isNumber()) return false;
                delta = op == Op::LoadHandle ? 1 : -1;
                break;
            case Op::Add:
            case Op::Sub:
            case Op::Mul:
            case Op::Div:
            case Op::Mod:
            case Op::Pow:
            case Op::ExactEq:
            case Op::Eq:
            case Op::Ne:
            case Op::Lt:
            case Op::Le:
            case Op::Gt:
            case Op::Ge:
            case Op::Contains:
            case Op::Index:
            case Op::MacroStore:
            case Op::ForTest:
                // ForTest uses slot a and the one after it, so with numSlots 4 the highest a is 2.
                // ForInit, EachInit and EachNext have the same rule.
                if (op == Op::ForTest && !(a + 1 < p.numSlots)) return false;
                delta = op == Op::ForTest ? 0 : -1;
                break;
            case Op::StoreIndex:
                delta = -2;
                break;
            case Op::Jump:
                if (!reach(a, d)) return false;
                falls = false;
                break;
            case Op::JumpFalse:
            case Op::JumpTrue:
                // The condition is gone on both paths, so the target is entered one value lower,
                // just like the next instruction.
                if (!reach(a, d - 1)) return false;
                delta = -1;
                break;
            case Op::AndJump:
            case Op::OrJump:
                // The value stays on the stack when the jump is taken and is dropped otherwise:
                // from depth 1 the target sees 1 and the next instruction 0.
                if (!reach(a, d)) return false;
                delta = -1;
                break;
            case Op::LtJumpFalse:
            case Op::LeJumpFalse:
            case Op::GtJumpFalse:
            case Op::GeJumpFalse:
                // Comparison and jump in one instruction: both operands are gone on either path,
                // so depth 3 becomes 1 at the target and at the next instruction.
                if (!reach(a, d - 2)) return false;
                delta = -2;
                break;
            case Op::Call:
                if (w2 >= p.symbols.size()) return false;
                // The a arguments give way to one result: no arguments adds one value, three
                // arguments take away two.
                delta = 1 - static_cast<std::int64_t>(a);
                break;
            case Op::Send:
            case Op::SendSet:
                // The second word packs two indexes, the symbol in the low 16 bits and the send
                // cache in the high 16. For Send the receiver and a arguments become one result,
                // so depth 3 with two arguments ends at 1.
                if ((w2 & 0xffff) >= p.symbols.size() || (w2 >> 16) >= p.sendCaches.size())
                    return false;
                delta = op == Op::Send ? -static_cast<std::int64_t>(a) : -1;
                break;
            case Op::MakeArray:
                delta = 1 - static_cast<std::int64_t>(a);
                break;
            case Op::MakeBlock:
                if (a >= p.children.size()) return false;
                delta = 1;
                break;
            case Op::Return:
            case Op::ReturnNil:
            case Op::Quit:
                if (op == Op::Return && d < 1) return false;
                falls = false;
                break;
            case Op::Print:
                // The number of values taken is in the low 23 bits of the operand; higher bits
                // must be masked off or the depth would be wrong.
                delta = -static_cast<std::int64_t>(a & ((1u << 23) - 1));
                break;
            case Op::SeqBegin:
                // The target is entered one value deeper than the body that follows, which leaves
                // room for the value that was raised.
                if (!reach(a, d + 1)) return false;
                break;
            case Op::StaticsOnce:
                // w2 is an index into staticsDone, and a is the place to go on from when the
                // initialisation is skipped, at an unchanged depth.
                if (w2 >= flags || !reach(a, d)) return false;
                break;
            case Op::ForInit:
                if (!(a + 1 < p.numSlots)) return false;
                break;
            case Op::EachInit:
                if (!(a + 1 < p.numSlots)) return false;
                delta = -1;
                break;
            case Op::EachNext:
                // The body is entered with one more value on the stack, while the exit at w2 keeps
                // the depth from before the instruction.
                if (!(a + 1 < p.numSlots) || !reach(w2, d)) return false;
                delta = 1;
                break;
            case Op::AddLocalSlot:
                if (!slot(a) || !slot(w2)) return false;
                break;
            case Op::ForBack: {
                // The second word holds the loop variable's slot in the low half and the first of
                // a pair of slots in the high half: 0x00050002 means variable 2 and slots 5 and 6.
                // The operand a is the position to loop back to.
                const std::uint32_t var = w2 & 0xffff, end = w2 >> 16;
                if (!slot(var) || !(end + 1 < p.numSlots) || !reach(a, d)) return false;
                break;
            }
            case Op::BreakLine:  // a debugger's patch, never written to an image
            case Op::Count:
                return false;
        }
        // This also refuses code that runs off its end, because reach does not accept a position
        // equal to n.
        if (falls && !reach(next, d + delta)) return false;
    }
    // Only a coarse limit, since the enclosing routine is not known here; deserializeProgram
    // compares each index with the parent's tables afterwards.
    for (const UpvalDesc& u : p.upvals)
        if (u.index > (1u << 20)) return false;
    return true;
}

}  // namespace

// Writes the program's tables in the order deserializeProgram reads them. Values of statics are
// not stored, only how many there are, so a loaded program starts with new cells.
std::string serializeProgram(const Runtime& rt, bool debug) {
    std::unordered_map<const Proto*, std::uint32_t> ids;
    std::vector<Proto*> protos;
    for (Proto* p : rt.routines) collectProtos(p, ids, protos);
    for (Proto* p : rt.fileStatics) collectProtos(p, ids, protos);
    // ids.at throws for a routine that was not collected, so each one referred to later (a method,
    // a variable initialiser, an init or exit procedure, the entry) must be reachable from
    // rt.routines or rt.fileStatics.
    auto idOf = [&](const Proto* p) { return p ? ids.at(p) : kNone; };

    Writer w;
    w.u32(kFormat);
    // Comes back as rt.debugImage.
    w.u8(debug ? 1 : 0);
    w.u32(static_cast<std::uint32_t>(rt.files.size()));
    for (const SourceFileInfo& f : rt.files) w.str(f.path);
    w.u32(static_cast<std::uint32_t>(rt.statics.size()));
    w.u32(static_cast<std::uint32_t>(rt.staticsDone.size()));

    w.u32(static_cast<std::uint32_t>(protos.size()));
    for (const Proto* p : protos) {
        w.u8(static_cast<std::uint8_t>(p->kind));
        w.str(p->name);
        w.str(p->className);
        w.str(p->methodName);
        w.u32(p->fileIndex);
        w.u32(p->firstLine);
        w.u32(p->numParams);
        w.u32(p->numSlots);
        w.u32(p->maxStack);
        w.u32(static_cast<std::uint32_t>(p->staticsFlag));
        w.u8(p->hasSelf);
        w.u8(p->variadicOk);
        w.str(p->sourceText);
        w.u32(static_cast<std::uint32_t>(p->code.size()));
        for (std::uint32_t c : p->code) w.u32(c);
        w.u32(static_cast<std::uint32_t>(p->consts.size()));
        for (const Value& v : p->consts) {
            // The type goes first because it decides what follows: a length and bytes for a text,
            // 8 bytes for everything else.
            w.u8(static_cast<std::uint8_t>(v.type));
            if (v.isText())
                w.str(v.text());
            else if (v.isNumber())
                w.f64(v.asNumber());
            else
                w.u64(static_cast<std::uint64_t>(v.i));
        }
        w.u32(static_cast<std::uint32_t>(p->children.size()));
        for (const Proto* c : p->children) w.u32(idOf(c));
        w.u32(static_cast<std::uint32_t>(p->symbols.size()));
        // A declared spelling stands for the name (the reader interns it in upper case).
        for (const Symbol* s : p->symbols) w.str(s->spelling.empty() ? s->name : s->spelling);
        // Only the number of caches is stored; their contents belong to a running program and
        // begin empty after loading.
        w.u32(static_cast<std::uint32_t>(p->sendCaches.size()));
        w.u32(static_cast<std::uint32_t>(p->lines.entries().size()));
        for (const auto& e : p->lines.entries()) {
            w.u32(e.pc);
            w.u32(e.line);
        }
        w.u32(static_cast<std::uint32_t>(p->localNames.size()));
        for (const std::string& n : p->localNames) w.str(n);
        w.u32(static_cast<std::uint32_t>(p->upvals.size()));
        for (const UpvalDesc& u : p->upvals) {
            w.u8(u.fromParentUpval);
            w.u32(u.index);
            w.str(u.name);
        }
        w.u32(static_cast<std::uint32_t>(p->statics.size()));
        for (const StaticName& s : p->statics) {
            w.str(s.name);
            w.u32(s.index);
            w.u8(s.fileWide);
        }
    }

    // Classes (the built-in ERROR class is made by every runtime).
    std::vector<const ClassInfo*> classes;
    // Ids are positions in rt.classes and are written unchanged although the built-in classes are
    // left out. The loading runtime must therefore have the same built-in classes ahead of the
    // program's: with ERROR at 0, the first program class is 1 on both sides.
    for (const auto& c : rt.classes)
        if (!c->builtin) classes.push_back(c.get());
    w.u32(static_cast<std::uint32_t>(classes.size()));
    for (const ClassInfo* c : classes) {
        w.str(c->name);
        w.str(c->spelling);
        w.u32(static_cast<std::uint32_t>(c->ownVars.size()));
        for (const std::string& v : c->ownVars) w.str(v);
        w.u32(idOf(c->varInit));
        w.u32(static_cast<std::uint32_t>(c->classVars.size()));
        for (const auto& [name, cell] : c->classVars) {
            w.str(name);
            // A class variable lives in one of the program's static cells, so it is found by
            // comparing cell pointers and stored as its position in rt.statics.
            std::uint32_t index = 0;
            for (std::uint32_t i = 0; i < rt.statics.size(); ++i)
                if (rt.statics[i] == cell) index = i;
            w.u32(index);
        }
    }
    // Class structure by id, once every class exists.
    for (const ClassInfo* c : classes) {
        w.u32(static_cast<std::uint32_t>(c->supers.size()));
        for (const ClassInfo* s : c->supers) w.u32(s->id);
        // The count comes from lineage but the pairs come from offsets, so the two must list the
        // same classes in the same order. The reader rebuilds both from these pairs.
        w.u32(static_cast<std::uint32_t>(c->lineage.size()));
        for (const auto& [k, off] : c->offsets) {
            w.u32(k->id);
            w.u32(off);
        }
        w.u32(c->slotCount);
        w.u32(static_cast<std::uint32_t>(c->slotNames.size()));
        for (const std::string& n : c->slotNames) w.str(n);
        // In name order, so that one program always gives the same bytes.
        std::vector<std::pair<const Symbol*, const Member*>> members;
        for (const auto& [sym, m] : c->members) members.emplace_back(sym, &m);
        std::sort(members.begin(), members.end(),
                  [](const auto& a, const auto& b) { return a.first->name < b.first->name; });
        w.u32(static_cast<std::uint32_t>(members.size()));
        for (const auto& [sym, mp] : members) {
            const Member& m = *mp;
            w.str(sym->name);
            w.u8(m.kind);
            w.u32(m.index);
            w.u32(m.absolute);
            w.u32(m.owner->id);
            // Members without a cell, such as methods, keep kNone here.
            std::uint32_t cellIndex = kNone;
            if (m.cell)
                for (std::uint32_t i = 0; i < rt.statics.size(); ++i)
                    if (rt.statics[i] == m.cell) cellIndex = i;
            w.u32(cellIndex);
            w.u32(idOf(m.method));
        }
    }

    // Routines by name, and the program's order of things.
    std::vector<std::pair<std::string, const Proto*>> named;
    for (const auto& [name, s] : rt.symbols)
        if (s->routine) named.emplace_back(name, s->routine);
    // Sorting makes the output independent of the order in which rt.symbols is walked.
    std::sort(named.begin(), named.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    w.u32(static_cast<std::uint32_t>(named.size()));
    for (const auto& [name, p] : named) {
        w.str(name);
        w.u32(idOf(p));
    }
    // These lists keep their order, unlike the sorted names above, since the order of the routines
    // is part of the program.
    w.u32(static_cast<std::uint32_t>(rt.routines.size()));
    for (const Proto* p : rt.routines) w.u32(idOf(p));
    w.u32(static_cast<std::uint32_t>(rt.fileStatics.size()));
    for (const Proto* p : rt.fileStatics) w.u32(idOf(p));
    w.u32(static_cast<std::uint32_t>(rt.initProcs.size()));
    for (const Proto* p : rt.initProcs) w.u32(idOf(p));
    w.u32(static_cast<std::uint32_t>(rt.exitProcs.size()));
    for (const Proto* p : rt.exitProcs) w.u32(idOf(p));
    w.u32(idOf(rt.entry));
    return std::move(w.bytes());
}

// Fills rt in place and answers false with a reason in error at the first inconsistency; what was
// read up to then stays in rt. The built-in classes must already be defined, because the stored
// class ids count them.
bool deserializeProgram(Runtime& rt, const std::string& bytes, std::string& error) {
    Reader r(bytes);
    // Always answers false, so a check can set the message and leave in one statement.
    auto fail = [&](const char* why) {
        error = std::string("damaged program image: ") + why;
        return false;
    };
    if (r.u32() != kFormat) return fail("unknown format");
    rt.debugImage = r.u8() != 0;
    const std::uint32_t files = r.count();
    for (std::uint32_t i = 0; i < files && r.ok(); ++i) rt.files.push_back({r.str()});
    const std::uint32_t statics = r.u32();
    const std::uint32_t flags = r.u32();
    // Cells and flags take no bytes of their own in the image, so count() does not fit. The size
    // of the whole image serves as the limit instead, and a damaged number cannot ask for billions
    // of cells.
    if (!r.ok() || statics > bytes.size() || flags > bytes.size()) return fail("statics");
    for (std::uint32_t i = 0; i < statics; ++i) rt.statics.push_back(rt.makeCell());
    rt.staticsDone.assign(flags, 0);

    const std::uint32_t protoCount = r.count();
    std::vector<Proto*> protos;
    // All routines are created empty before any is filled, because a parent names blocks with
    // higher ids than its own. None is lost meanwhile, as allocation does not collect.
    for (std::uint32_t i = 0; i < protoCount; ++i) protos.push_back(rt.heap.make<Proto>());
    // Every routine is a root from here on (children are reached through their parents).
    auto protoAt = [&](std::uint32_t id) -> Proto* {
        // kNone and any id out of range give nullptr. Each caller decides whether that is allowed:
        // a class may lack an initialiser, but a child block must exist.
        return id < protos.size() ? protos[id] : nullptr;
    };
    for (Proto* p : protos) {
        p->kind = static_cast<ProtoKind>(r.u8());
        p->name = r.str();
        p->className = r.str();
        p->methodName = r.str();
        p->fileIndex = r.u32();
        p->firstLine = r.u32();
        p->numParams = r.u32();
        p->numSlots = r.u32();
        p->maxStack = r.u32();
        p->staticsFlag = static_cast<std::int32_t>(r.u32());
        p->hasSelf = r.u8() != 0;
        p->variadicOk = r.u8() != 0;
        p->sourceText = r.str();
        const std::uint32_t code = r.count();
        p->code.reserve(code);
        for (std::uint32_t i = 0; i < code && r.ok(); ++i) p->code.push_back(r.u32());
        const std::uint32_t consts = r.count();
        for (std::uint32_t i = 0; i < consts && r.ok(); ++i) {
            const auto t = static_cast<Type>(r.u8());
            if (t == Type::Text) {
                p->consts.push_back(rt.makeText(r.str()));
            } else if (t == Type::Number) {
                p->consts.push_back(Value::number(r.f64()));
            } else {
                Value v;
                // Any type other than a logical or a date becomes NIL, so the raw 64 bits that
                // follow are never taken for a pointer to a heap object.
                v.type = t == Type::Logical || t == Type::Date ? t : Type::Nil;
                v.i = static_cast<std::int64_t>(r.u64());
                p->consts.push_back(v);
            }
        }
        const std::uint32_t children = r.count();
        for (std::uint32_t i = 0; i < children && r.ok(); ++i) {
            Proto* c = protoAt(r.u32());
            if (!c) return fail("block");
            p->children.push_back(c);
        }
        const std::uint32_t syms = r.count();
        for (std::uint32_t i = 0; i < syms && r.ok(); ++i) {
            const std::string name = r.str();
            Symbol* s = rt.intern(name);
            // A name stored as "Customer" gives the symbol its spelling if it has none yet; the
            // first spelling wins, and a name already in upper case sets nothing.
            if (s->spelling.empty() && name != s->name) s->spelling = name;
            p->symbols.push_back(s);
        }
        const std::uint32_t caches = r.u32();
        // Send addresses a cache with 16 bits, so more than 65536 could not be used. No bytes are
        // stored per cache, which is why this is a plain number with its own limit.
        if (caches > (1u << 16)) return fail("caches");
        p->sendCaches.resize(caches);
        const std::uint32_t lines = r.count();
        for (std::uint32_t i = 0; i < lines && r.ok(); ++i) {
            // pc is read in a statement of its own because C++ does not fix the order in which
            // arguments are evaluated; two reads inside the call could swap pc and line.
            const std::uint32_t pc = r.u32();
            p->lines.add(pc, r.u32());
        }
        const std::uint32_t names = r.count();
        for (std::uint32_t i = 0; i < names && r.ok(); ++i) p->localNames.push_back(r.str());
        const std::uint32_t upvals = r.count();
        for (std::uint32_t i = 0; i < upvals && r.ok(); ++i) {
            UpvalDesc u;
            u.fromParentUpval = r.u8() != 0;
            u.index = r.u32();
            u.name = r.str();
            p->upvals.push_back(u);
        }
        const std::uint32_t staticNames = r.count();
        for (std::uint32_t i = 0; i < staticNames && r.ok(); ++i) {
            StaticName s;
            s.name = r.str();
            s.index = r.u32();
            s.fileWide = r.u8() != 0;
            if (s.index >= statics) return fail("static");
            p->statics.push_back(s);
        }
        // One test per routine is enough, since failed reads gave zeros and empty texts and
        // stopped the loops above.
        if (!r.ok()) return fail("routine");
    }

    const std::uint32_t classCount = r.count();
    // The program's classes follow those already in the runtime; the second pass finds them again
    // from this position.
    const auto firstClass = static_cast<std::uint32_t>(rt.classes.size());
    for (std::uint32_t i = 0; i < classCount && r.ok(); ++i) {
        auto c = std::make_unique<ClassInfo>();
        c->name = r.str();
        c->spelling = r.str();
        c->id = static_cast<std::uint32_t>(rt.classes.size());
        const std::uint32_t vars = r.count();
        for (std::uint32_t k = 0; k < vars && r.ok(); ++k) c->ownVars.push_back(r.str());
        c->varInit = protoAt(r.u32());
        const std::uint32_t cvars = r.count();
        for (std::uint32_t k = 0; k < cvars && r.ok(); ++k) {
            std::string name = r.str();
            const std::uint32_t index = r.u32();
            if (index >= statics) return fail("class variable");
            // The class variable and the static share one cell, so a write through either is seen
            // by both.
            c->classVars.emplace_back(std::move(name), rt.statics[index]);
        }
        rt.intern(c->name)->cls = c.get();
        rt.classes.push_back(std::move(c));
    }
    // The lookup covers built-in classes as well, so a program class can name ERROR as its super
    // class by id.
    auto classAt = [&](std::uint32_t id) -> ClassInfo* {
        return id < rt.classes.size() ? rt.classes[id].get() : nullptr;
    };
    // A second pass, because a super class or a member's owner is looked up by id and may stand
    // later in the list than the class that names it.
    for (std::uint32_t i = 0; i < classCount && r.ok(); ++i) {
        ClassInfo* c = rt.classes[firstClass + i].get();
        const std::uint32_t supers = r.count();
        for (std::uint32_t k = 0; k < supers && r.ok(); ++k) {
            ClassInfo* s = classAt(r.u32());
            if (!s) return fail("super class");
            c->supers.push_back(s);
        }
        const std::uint32_t lineage = r.count();
        for (std::uint32_t k = 0; k < lineage && r.ok(); ++k) {
            ClassInfo* s = classAt(r.u32());
            const std::uint32_t off = r.u32();
            if (!s) return fail("lineage");
            c->lineage.push_back(s);
            c->offsets.emplace_back(s, off);
        }
        c->slotCount = r.u32();
        const std::uint32_t slotNames = r.count();
        for (std::uint32_t k = 0; k < slotNames && r.ok(); ++k) c->slotNames.push_back(r.str());
        if (c->slotCount > (1u << 20)) return fail("slots");
        const std::uint32_t members = r.count();
        for (std::uint32_t k = 0; k < members && r.ok(); ++k) {
            Symbol* s = rt.intern(r.str());
            Member m;
            // The mask leaves a value from 0 to 3 whatever the byte was.
            m.kind = static_cast<Member::Kind>(r.u8() & 3);
            m.index = r.u32();
            m.absolute = r.u32();
            m.owner = classAt(r.u32());
            const std::uint32_t cell = r.u32();
            m.cell = cell < statics ? rt.statics[cell] : nullptr;
            m.method = protoAt(r.u32());
            // Relies on slotCount having been read before the members: with 3 slots, a variable's
            // absolute index may be 0 to 2.
            if (!m.owner || (m.kind == Member::Var && m.absolute >= c->slotCount))
                return fail("member");
            // A class variable without its cell, or a method without its routine, would leave a
            // null pointer for the code that uses the member, so the image is refused.
            if ((m.kind == Member::ClassVar && !m.cell) ||
                ((m.kind == Member::Method || m.kind == Member::ClassMethod) && !m.method))
                return fail("member");
            c->members.emplace(s, m);
        }
    }
    const std::uint32_t named = r.count();
    for (std::uint32_t i = 0; i < named && r.ok(); ++i) {
        Symbol* s = rt.intern(r.str());
        s->routine = protoAt(r.u32());
    }
    auto protoList = [&](std::vector<Proto*>& out) {
        const std::uint32_t n = r.count();
        for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
            Proto* p = protoAt(r.u32());
            // An id that names no routine is left out of the list rather than refused.
            if (p) out.push_back(p);
        }
    };
    protoList(rt.routines);
    protoList(rt.fileStatics);
    protoList(rt.initProcs);
    protoList(rt.exitProcs);
    rt.entry = protoAt(r.u32());
    if (!r.ok()) return fail("truncated");
    // The check waits until here because it needs each routine's constants, symbols and children
    // complete, and the sizes of the static tables.
    for (const Proto* p : protos) {
        std::size_t at = 0;
        if (!verifyProto(*p, statics, flags, at)) {
            error = "damaged program image: bad code in " + p->name + " at " + std::to_string(at);
            return false;
        }
    }
    // A block reaches its maker's slots and upvalues by index.
    for (const Proto* p : protos)
        for (const Proto* c : p->children)
            for (const UpvalDesc& u : c->upvals)
                if (u.fromParentUpval ? u.index >= p->upvals.size() : u.index >= p->numSlots)
                    return fail("bad capture");
    return true;
}

namespace {

// Reads the last 16 bytes: the payload's length in 8 bytes, lowest first, then the 8 bytes of
// kMagic. A file shorter than that, or one whose size cannot be told (tellg gives -1), has no
// image. size and payloadSize are meaningful only when the answer is true.
bool readTail(std::ifstream& in, std::uint64_t& size, std::uint64_t& payloadSize) {
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end < 16) return false;
    size = static_cast<std::uint64_t>(end);
    in.seekg(end - 16);
    char tail[16];
    if (!in.read(tail, 16)) return false;
    if (std::memcmp(tail + 8, kMagic, 8) != 0) return false;
    payloadSize = 0;
    for (int i = 0; i < 8; ++i)
        payloadSize |= static_cast<std::uint64_t>(static_cast<unsigned char>(tail[i])) << (8 * i);
    // Guarantees that size - 16 - payloadSize cannot wrap. In a file of 1000 bytes a payload of
    // 900 is accepted, being at most 984, and starts at byte 84.
    return payloadSize <= size - 16;
}

}  // namespace

// Looks at the tail only; whether the payload can be read and passes its checks is found out by
// loadImage.
bool hasImage(const std::string& executable) {
    std::ifstream in(executable, std::ios::binary);
    std::uint64_t size, payload;
    return in && readTail(in, size, payload);
}

bool loadImage(Runtime& rt, const std::string& executable, std::string& error) {
    std::ifstream in(executable, std::ios::binary);
    std::uint64_t size, payload;
    if (!in || !readTail(in, size, payload)) {
        error = "no program image";
        return false;
    }
    // readTail has limited payload to the file's own size, which bounds this allocation.
    std::string bytes(payload, '\0');
    in.seekg(static_cast<std::streamoff>(size - 16 - payload));
    if (!in.read(bytes.data(), static_cast<std::streamsize>(payload))) {
        error = "cannot read the program image";
        return false;
    }
    return deserializeProgram(rt, bytes, error);
}

// Writes output as runtime, payload and tail, in that order; the tail must come last because
// readTail looks for it at the end of the file. The debug argument changes only the flag stored in
// the payload.
bool writeExecutable(const Runtime& rt, const std::string& self, const std::string& output,
                     bool debug, std::string& error) {
    // On Linux this link leads to the binary that is running, even if it was started through a
    // relative path; self is used when the link cannot be opened.
    std::ifstream in("/proc/self/exe", std::ios::binary);
    if (!in) in.open(self, std::ios::binary);
    if (!in) {
        error = "cannot read the runtime binary";
        return false;
    }
    // Read in one piece: the runtime binary is tens of megabytes with its debug information, and
    // a character-by-character copy took seconds in the sanitizer builds.
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0) {
        error = "cannot read the runtime binary";
        return false;
    }
    in.seekg(0, std::ios::beg);
    std::string binary(static_cast<std::size_t>(length), '\0');
    if (!in.read(binary.data(), length)) {
        error = "cannot read the runtime binary";
        return false;
    }
    // A runtime that already carries a program contributes only its runtime part.
    {
        std::ifstream again("/proc/self/exe", std::ios::binary);
        std::uint64_t size, payload;
        // Cuts at the start of the old payload, so a file of 1000 bytes with a payload of 900
        // contributes 84. Otherwise the earlier program would be carried along in each new output.
        if (again && readTail(again, size, payload)) binary.resize(size - 16 - payload);
    }
    const std::string payload = serializeProgram(rt, debug);
    char tail[16];
    const std::uint64_t n = payload.size();
    // The cast keeps the low byte of the shifted length, the form readTail puts together again.
    for (int i = 0; i < 8; ++i) tail[i] = static_cast<char>(n >> (8 * i));
    std::memcpy(tail + 8, kMagic, 8);
    // The output folder may be writable by others: a link planted at the name is replaced, not
    // written through.
    return replaceFile(output, {binary, payload, std::string_view(tail, sizeof tail)}, 0755, error);
}

}  // namespace tvx
