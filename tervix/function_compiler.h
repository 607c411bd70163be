// The compiler's inner parts, shared by its files: the compiler of one routine, block or
// expression (FunctionCompiler), whose statements are in compile_stmt.cpp, expressions in
// compile_expr.cpp, and programs (routines, classes, statics) in compiler.cpp.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "tervix/ast.h"
#include "tervix/chunk.h"
#include "tervix/opcodes.h"
#include "tervix/parser.h"
#include "tervix/runtime.h"
#include "tervix/text_util.h"

namespace tvx::compiler_detail {

// An operand has 24 bits, so the largest is 16777215.
constexpr std::uint32_t kMaxOperand = (1u << 24) - 1;

// Binds a name to a slot. Several entries may have the same key; findLocal takes the latest.
struct LocalVar {
    std::string key;  // upper case
    std::uint32_t slot;
};

struct LoopInfo {
    std::vector<std::size_t> exits;
    std::vector<std::size_t> continues;
    int seqDepth = 0;
};

// What index means depends on kind: a slot of the frame, a position in the routine's upvals, an
// index into the runtime's statics, or a position in the routine's symbols.
struct VarRef {
    // load and store use the kind as an index into their instruction tables, so this order and
    // those tables must agree.
    enum Kind { Local, Upval, Static, Memvar } kind = Memvar;
    std::uint32_t index = 0;
};

// Appends to a vector owned by the caller, which must outlive this object and the compilers that
// refer to it.
class Diagnostics {
public:
    explicit Diagnostics(std::vector<Diagnostic>& out) : out_(out) {}
    void add(const std::string& file, SourcePos pos, std::string message) {
        out_.push_back(Diagnostic{file, pos, std::move(message)});
    }

private:
    std::vector<Diagnostic>& out_;
};

// Compiles one routine, block or expression into its Proto.
class FunctionCompiler {
public:
    // parent is a compiler still at work, whose locals can be searched; frozenParent is the
    // finished Proto of the frame a text is compiled for. findUpval looks at the frozen one only
    // when there is no parent. The Proto is filled in here but not owned.
    FunctionCompiler(Runtime& rt, Diagnostics& diags, std::string file, Proto* proto,
                     FunctionCompiler* parent, const Proto* frozenParent)
        : rt_(rt),
          diags_(diags),
          file_(std::move(file)),
          p_(proto),
          parent_(parent),
          frozen_(frozenParent) {}

    Proto* proto() { return p_; }

    // Add the parameters before anything else takes a slot, so that they occupy slots 0 to
    // numParams - 1.
    std::uint32_t addParam(const std::string& name) {
        const std::uint32_t slot = newSlot(name);
        locals_.push_back({upperCase(name), slot});
        ++p_->numParams;
        return slot;
    }

    void routineBody(const Body& body) {
        for (const StmtPtr& s : body) statement(*s);
        // Emitted even after an explicit return, so that running off the end answers NIL.
        emit(Op::ReturnNil, 0, 0);
    }

    // A block or expression: its expressions, answering the last one.
    void valueBody(const std::vector<const Expr*>& exprs) {
        if (exprs.empty()) {
            emit(Op::PushNil, 0, 1);
        } else {
            // Each value but the last is dropped: three expressions a, b, c give a, Pop, b, Pop,
            // c, Return, and the stack never holds more than one of the results. A null expression
            // counts as NIL.
            for (std::size_t i = 0; i < exprs.size(); ++i) {
                exprOrNil(exprs[i]);
                if (i + 1 < exprs.size()) emit(Op::Pop, 0, -1);
            }
        }
        emit(Op::Return, 0, -1);
    }

    // `static := init`, as a statement of a file's static initialiser routine.
    void staticInit(SourcePos pos, const Expr& init, std::uint32_t index) {
        line(pos);
        expr(init);
        emit(Op::StoreStatic, index, -1);
    }

    // `::name := init`, as a statement of a class's variable initialiser routine.
    void selfVarInit(SourcePos pos, const std::string& name, const Expr& init) {
        line(pos);
        // The object goes below the value. SendSet takes both and leaves one result, which the
        // final Pop drops, so the stack ends level. The word with the symbol and cache must
        // directly follow SendSet.
        emit(Op::LoadSelf, 0, 1);
        expr(init);
        emit(Op::SendSet, 0, -1);
        word(sendWord(upperCase(name)));
        emit(Op::Pop, 0, -1);
    }

    // The body of an assignment expression: assigns parameter 0 to the target.
    void assignBody(const Expr& target);
    // `target := value` (value nullptr: NIL); leaves the value on the stack when `keep`.
    void assignFromExpr(const Expr& target, const Expr* value, bool keep);

    void statement(const Stmt& s);
    void expr(const Expr& e);
    bool failed() const { return failed_; }

    // Captures every variable of the enclosing routines and blocks (for macros in a block).
    void captureEverything() {
        // Goes from the nearest compiler outwards. findUpval answers the existing entry for a name
        // already captured, so a hidden outer variable is not added again. It adds to upvals and
        // not to locals_, which keeps this loop's iterators valid.
        for (FunctionCompiler* f = parent_; f; f = f->parent_) {
            for (auto it = f->locals_.rbegin(); it != f->locals_.rend(); ++it) findUpval(it->key);
            if (!f->parent_ && f->frozen_) captureFrozen(f->frozen_);
        }
    }
    // Set by macroText once this routine or block holds a macro; nothing in this class resets it.
    bool hasMacro_ = false;
    // Compiling goes on after an error, so one run can report several; test failed() before using
    // the Proto.
    void error(SourcePos pos, std::string message) {
        failed_ = true;
        diags_.add(file_, pos, std::move(message));
    }

private:
    // --- emission -----------------------------------------------------------------------
    std::size_t here() const { return p_->code.size(); }
    // Follows the height of the stack at compile time and keeps its peak in maxStack. Deltas +1,
    // +1, -1 end at depth 1 with a peak of 2. A wrong delta makes maxStack wrong for the whole
    // routine.
    void adjust(int delta) {
        depth_ += delta;
        if (depth_ > static_cast<int>(p_->maxStack))
            p_->maxStack = static_cast<std::uint32_t>(depth_);
    }
    // delta is the instruction's net effect on the stack. An operand over 24 bits is reported once
    // per routine and replaced by 0, so that compiling can continue.
    void emit(Op op, std::uint32_t a, int delta) {
        if (a > kMaxOperand) {
            if (!tooLarge_) error(pos_, "routine too large");
            tooLarge_ = true;
            a = 0;
        }
        p_->code.push_back(encode(op, a));
        adjust(delta);
    }
    // Adds a raw word that belongs to the instruction before it; it has no effect on the stack
    // height.
    void word(std::uint32_t w) { p_->code.push_back(w); }
    // Emits the jump with operand 0 and answers its position, to be handed to patch when the
    // target is known.
    std::size_t emitJump(Op op, int delta) {
        emit(op, 0, delta);
        return here() - 1;
    }
    void patch(std::size_t at) { patchTo(at, here()); }
    // Keeps the instruction and replaces its operand; the target is an absolute index into the
    // routine's code.
    void patchTo(std::size_t at, std::size_t target) {
        p_->code[at] = encode(opOf(p_->code[at]), static_cast<std::uint32_t>(target));
    }
    // Remembers the position for "routine too large" errors, which have none of their own. The
    // table entry is added before the Line instruction, so that instruction already counts as part
    // of the new line.
    void line(SourcePos pos) {
        pos_ = pos;
        p_->lines.add(static_cast<std::uint32_t>(here()), pos.line);
        emit(Op::Line, pos.line, 0);
    }

    // The name list and the slot count must grow together, as a slot number indexes both. An empty
    // name keeps a slot out of frameLocals and out of the captures from a frozen frame.
    std::uint32_t newSlot(const std::string& name) {
        p_->localNames.push_back(name);
        return p_->numSlots++;
    }

    // Constants are shared by bit pattern and not by ==, so 0.0 and -0.0 stay apart and a NaN
    // finds its earlier entry.
    std::uint32_t constNumber(double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        auto [it, fresh] =
            numConsts_.try_emplace(bits, static_cast<std::uint32_t>(p_->consts.size()));
        if (fresh) p_->consts.push_back(Value::number(d));
        return it->second;
    }
    std::uint32_t constText(const std::string& s) {
        auto [it, fresh] =
            textConsts_.try_emplace(s, static_cast<std::uint32_t>(p_->consts.size()));
        if (fresh) p_->consts.push_back(rt_.makeText(s));
        return it->second;
    }
    // Answers the position in this routine's symbol list. Interning gives a symbol per name, so
    // the pointer serves as the key.
    std::uint32_t symbol(std::string_view name) {
        Symbol* s = rt_.intern(name);
        auto [it, fresh] = syms_.try_emplace(s, static_cast<std::uint32_t>(p_->symbols.size()));
        if (fresh) p_->symbols.push_back(s);
        return it->second;
    }
    // Packs the symbol index in the low 16 bits and a cache index in the high 16: symbol 5 with
    // cache 2 gives 131077. Each send gets a cache of its own even for a repeated name, so a
    // routine can hold 65536 of them.
    std::uint32_t sendWord(std::string_view name) {
        const std::uint32_t sym = symbol(name);
        const auto cache = static_cast<std::uint32_t>(p_->sendCaches.size());
        p_->sendCaches.emplace_back();
        if (sym > 0xffff || cache > 0xffff) {
            if (!tooLarge_) error(pos_, "routine too large");
            tooLarge_ = true;
            return 0;
        }
        return sym | (cache << 16);
    }

    void pushNumber(double d) {
        // Whole numbers below 8388608 in size fit a signed 24-bit operand; -1 is stored as
        // 16777215. Fractions, larger numbers and NaN become constants, and so does -0.0, whose
        // sign an integer would lose.
        if (d == std::floor(d) && std::fabs(d) < (1 << 23) && !(d == 0 && std::signbit(d)))
            emit(Op::PushInt,
                 static_cast<std::uint32_t>(static_cast<std::int32_t>(d)) & kMaxOperand, 1);
        else
            emit(Op::PushConst, constNumber(d), 1);
    }

    // --- names --------------------------------------------------------------------------
    int findLocal(const std::string& key) const {
        // Searched from the end so that a later declaration hides an earlier one. The key must
        // already be in upper case.
        for (auto it = locals_.rbegin(); it != locals_.rend(); ++it)
            if (it->key == key) return static_cast<int>(it->slot);
        return -1;
    }
    // Answers the capture's index, adding it when needed, or -1 when no enclosing level has the
    // name. The search recurses, so each level in between captures the variable too: for a block
    // in a block of MAIN, the outer one records MAIN's slot (false) and the inner one records the
    // outer one's capture (true).
    int findUpval(const std::string& key) {
        for (std::size_t i = 0; i < p_->upvals.size(); ++i)
            if (upperCase(p_->upvals[i].name) == key) return static_cast<int>(i);
        UpvalDesc d;
        if (parent_) {
            const int slot = parent_->findLocal(key);
            if (slot >= 0) {
                d = {false, static_cast<std::uint32_t>(slot), parent_->p_->localNames[slot]};
            } else {
                const int up = parent_->findUpval(key);
                if (up < 0) return -1;
                d = {true, static_cast<std::uint32_t>(up), parent_->p_->upvals[up].name};
            }
        } else if (frozen_) {
            // The scan runs to the end and keeps the last match, so the latest declaration wins
            // here as it does in findLocal.
            int slot = -1;
            for (std::size_t i = 0; i < frozen_->localNames.size(); ++i)
                if (!frozen_->localNames[i].empty() && upperCase(frozen_->localNames[i]) == key)
                    slot = static_cast<int>(i);
            if (slot >= 0) {
                d = {false, static_cast<std::uint32_t>(slot), frozen_->localNames[slot]};
            } else {
                int up = -1;
                for (std::size_t i = 0; i < frozen_->upvals.size(); ++i)
                    if (upperCase(frozen_->upvals[i].name) == key) up = static_cast<int>(i);
                if (up < 0) return -1;
                d = {true, static_cast<std::uint32_t>(up), frozen_->upvals[up].name};
            }
        } else {
            return -1;
        }
        p_->upvals.push_back(d);
        return static_cast<int>(p_->upvals.size() - 1);
    }
    // The order is locals, captures, statics, then memory variables. An unknown name is not an
    // error here: it becomes a Memvar, looked up by symbol at run time.
    VarRef resolve(const std::string& name) {
        const std::string key = upperCase(name);
        const int slot = findLocal(key);
        if (slot >= 0) return {VarRef::Local, static_cast<std::uint32_t>(slot)};
        const int up = findUpval(key);
        if (up >= 0) return {VarRef::Upval, static_cast<std::uint32_t>(up)};
        for (auto it = p_->statics.rbegin(); it != p_->statics.rend(); ++it)
            if (upperCase(it->name) == key) return {VarRef::Static, it->index};
        return {VarRef::Memvar, symbol(key)};
    }
    void load(const VarRef& v) {
        static constexpr Op ops[] = {Op::LoadLocal, Op::LoadUpval, Op::LoadStatic, Op::LoadMemvar};
        emit(ops[v.kind], v.index, 1);
    }
    void store(const VarRef& v) {
        static constexpr Op ops[] = {Op::StoreLocal, Op::StoreUpval, Op::StoreStatic,
                                     Op::StoreMemvar};
        emit(ops[v.kind], v.index, -1);
    }

    // --- statements ---------------------------------------------------------------------
    void body(const Body& b) {
        for (const StmtPtr& s : b) statement(*s);
    }
    void condJumpFalse(const Expr& cond, std::vector<std::size_t>& jumps);
    void declare(const DeclareStmt& d);
    void forStmt(const ForStmt& f);
    void forEachStmt(const ForEachStmt& f);
    void sequence(const SequenceStmt& s);
    // Emits a SeqEnd for each sequence above downTo: from depth 3 down to 1 that is two. seqDepth_
    // itself stays, because the code that follows in the source is still inside those sequences.
    void leaveSequences(int downTo) {
        for (int i = seqDepth_; i > downTo; --i) emit(Op::SeqEnd, 0, 0);
    }
    void workAreaStatement(const Stmt& s);

    // --- expressions --------------------------------------------------------------------
    void exprOrNil(const Expr* e) {
        // Both branches push exactly one value, so a caller can count on the stack height when an
        // expression was omitted.
        if (e)
            expr(*e);
        else
            emit(Op::PushNil, 0, 1);
    }
    // Pushes the text a macro compiles: the variable of `&name`, or the expression of `&(...)`;
    // a block holding a macro captures every variable it can see, since the text may name any.
    void macroText(const Expr& macro) {
        hasMacro_ = true;
        if (macro.args.empty())
            load(resolve(macro.text));
        else
            expr(*macro.args[0]);
    }
    void argument(const Expr* e);
    void call(const Expr& e);
    void send(const Expr& e);
    void block(const Expr& e);
    void binary(const Expr& e);
    // Compiles `target := <value>`; the value's code is emitted by `value`. Leaves the value
    // on the stack when `keep`.
    template <class ValueFn>
    void assignTo(const Expr& target, ValueFn&& value, bool keep);
    // `target op= value`, `++target` (op + or -, value 1) and the postfix forms.
    void compound(const Expr& target, Op op, const Expr* value, bool keep, bool postfix);
    void statementExpr(const Expr& e);

    // The variables of the frame an expression is compiled for.
    void captureFrozen(const Proto* frozen) {
        // findUpval passes each name up through the parents, so the blocks in between capture it
        // too. Slots without a name cannot be asked for and are skipped.
        for (const std::string& n : frozen->localNames)
            if (!n.empty()) findUpval(upperCase(n));
        for (const UpvalDesc& u : frozen->upvals) findUpval(upperCase(u.name));
    }

    Runtime& rt_;
    Diagnostics& diags_;
    std::string file_;
    Proto* p_;
    FunctionCompiler* parent_;
    const Proto* frozen_;
    std::vector<LocalVar> locals_;
    std::vector<LoopInfo> loops_;
    int seqDepth_ = 0;
    // The stack height after the code emitted so far, kept by adjust.
    int depth_ = 0;
    int nesting_ = 0;
    // The position of the latest line(), used when an error arises in emit or sendWord.
    SourcePos pos_;
    bool failed_ = false;
    // Shared by emit and sendWord so that the size error is reported once for the routine.
    bool tooLarge_ = false;
    // These three maps give the index of an entry already in the Proto's consts or symbols; add
    // entries through constNumber, constText and symbol, or they will be stored twice.
    std::unordered_map<std::uint64_t, std::uint32_t> numConsts_;
    std::unordered_map<std::string, std::uint32_t> textConsts_;
    std::unordered_map<Symbol*, std::uint32_t> syms_;
};

// Whether evaluating the expression can assign any variable (no calls, sends, macros,
// assignments or increments inside it).
bool cannotAssign(const Expr& e, int depth = 0);
// The instruction of a binary operator ("+", "==", ...) and of a compound assignment ("+=").
Op binaryOp(const std::string& op);
Op compoundOp(const std::string& op);

}  // namespace tvx::compiler_detail
