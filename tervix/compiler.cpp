// The compiler: routines, statements and expressions to bytecode. See compiler.h.
#include "tervix/compiler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "tervix/opcodes.h"
#include "tervix/runtime.h"
#include "tervix/text_util.h"

namespace tvx {
namespace {

constexpr std::uint32_t kMaxOperand = (1u << 24) - 1;

struct LocalVar {
    std::string key;  // upper case
    std::uint32_t slot;
};

struct LoopInfo {
    std::vector<std::size_t> exits;
    std::vector<std::size_t> continues;
    int seqDepth = 0;
};

struct VarRef {
    enum Kind { Local, Upval, Static, Memvar } kind = Memvar;
    std::uint32_t index = 0;
};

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
    FunctionCompiler(Runtime& rt, Diagnostics& diags, std::string file, Proto* proto,
                     FunctionCompiler* parent, const Proto* frozenParent)
        : rt_(rt),
          diags_(diags),
          file_(std::move(file)),
          p_(proto),
          parent_(parent),
          frozen_(frozenParent) {}

    Proto* proto() { return p_; }

    std::uint32_t addParam(const std::string& name) {
        const std::uint32_t slot = newSlot(name);
        locals_.push_back({upperCase(name), slot});
        ++p_->numParams;
        return slot;
    }

    void routineBody(const Body& body) {
        for (const StmtPtr& s : body) statement(*s);
        emit(Op::ReturnNil, 0, 0);
    }

    // A block or expression: its expressions, answering the last one.
    void valueBody(const std::vector<const Expr*>& exprs) {
        if (exprs.empty()) {
            emit(Op::PushNil, 0, 1);
        } else {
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
        emit(Op::LoadSelf, 0, 1);
        expr(init);
        emit(Op::SendSet, 0, -1);
        word(sendWord(upperCase(name)));
        emit(Op::Pop, 0, -1);
    }

    // The body of an assignment expression: assigns parameter 0 to the target.
    void assignBody(const Expr& target) {
        const std::uint32_t valueSlot = addParam("");
        assignTo(
            target, [&] { emit(Op::LoadLocal, valueSlot, 1); }, true);
        emit(Op::Return, 0, -1);
    }

    void statement(const Stmt& s);
    void expr(const Expr& e);
    bool failed() const { return failed_; }

    // Captures every variable of the enclosing routines and blocks (for macros in a block).
    void captureEverything() {
        for (FunctionCompiler* f = parent_; f; f = f->parent_) {
            for (auto it = f->locals_.rbegin(); it != f->locals_.rend(); ++it) findUpval(it->key);
            if (!f->parent_ && f->frozen_) captureFrozen(f->frozen_);
        }
    }
    bool hasMacro_ = false;
    void error(SourcePos pos, std::string message) {
        failed_ = true;
        diags_.add(file_, pos, std::move(message));
    }

private:
    // --- emission -----------------------------------------------------------------------
    std::size_t here() const { return p_->code.size(); }
    void adjust(int delta) {
        depth_ += delta;
        if (depth_ > static_cast<int>(p_->maxStack))
            p_->maxStack = static_cast<std::uint32_t>(depth_);
    }
    void emit(Op op, std::uint32_t a, int delta) {
        if (a > kMaxOperand) {
            if (!tooLarge_) error(pos_, "routine too large");
            tooLarge_ = true;
            a = 0;
        }
        p_->code.push_back(encode(op, a));
        adjust(delta);
    }
    void word(std::uint32_t w) { p_->code.push_back(w); }
    std::size_t emitJump(Op op, int delta) {
        emit(op, 0, delta);
        return here() - 1;
    }
    void patch(std::size_t at) { patchTo(at, here()); }
    void patchTo(std::size_t at, std::size_t target) {
        p_->code[at] = encode(opOf(p_->code[at]), static_cast<std::uint32_t>(target));
    }
    void line(SourcePos pos) {
        pos_ = pos;
        p_->lines.add(static_cast<std::uint32_t>(here()), pos.line);
        emit(Op::Line, pos.line, 0);
    }

    std::uint32_t newSlot(const std::string& name) {
        p_->localNames.push_back(name);
        return p_->numSlots++;
    }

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
    std::uint32_t symbol(std::string_view name) {
        Symbol* s = rt_.intern(name);
        auto [it, fresh] = syms_.try_emplace(s, static_cast<std::uint32_t>(p_->symbols.size()));
        if (fresh) p_->symbols.push_back(s);
        return it->second;
    }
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
        if (d == std::floor(d) && std::fabs(d) < (1 << 23) && !(d == 0 && std::signbit(d)))
            emit(Op::PushInt,
                 static_cast<std::uint32_t>(static_cast<std::int32_t>(d)) & kMaxOperand, 1);
        else
            emit(Op::PushConst, constNumber(d), 1);
    }

    // --- names --------------------------------------------------------------------------
    int findLocal(const std::string& key) const {
        for (auto it = locals_.rbegin(); it != locals_.rend(); ++it)
            if (it->key == key) return static_cast<int>(it->slot);
        return -1;
    }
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
    void leaveSequences(int downTo) {
        for (int i = seqDepth_; i > downTo; --i) emit(Op::SeqEnd, 0, 0);
    }
    void workAreaStatement(const Stmt& s);

    // --- expressions --------------------------------------------------------------------
    void exprOrNil(const Expr* e) {
        if (e)
            expr(*e);
        else
            emit(Op::PushNil, 0, 1);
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
    int depth_ = 0;
    int nesting_ = 0;
    SourcePos pos_;
    bool failed_ = false;
    bool tooLarge_ = false;
    std::unordered_map<std::uint64_t, std::uint32_t> numConsts_;
    std::unordered_map<std::string, std::uint32_t> textConsts_;
    std::unordered_map<Symbol*, std::uint32_t> syms_;
};

// Whether evaluating the expression can assign any variable (no calls, sends, macros,
// assignments or increments inside it).
bool cannotAssign(const Expr& e, int depth = 0) {
    if (depth > 64) return false;
    switch (e.kind) {
        case ExprKind::Call:
        case ExprKind::Send:
        case ExprKind::Macro:
        case ExprKind::Assign:
        case ExprKind::PreIncrement:
        case ExprKind::PreDecrement:
        case ExprKind::PostIncrement:
        case ExprKind::PostDecrement:
        case ExprKind::AliasField:
        case ExprKind::Handle:
            return false;
        case ExprKind::Block:
            return true;  // making a block runs nothing
        default:
            for (const ExprPtr& a : e.args)
                if (a && !cannotAssign(*a, depth + 1)) return false;
            return true;
    }
}

Op binaryOp(const std::string& op) {
    if (op == "+") return Op::Add;
    if (op == "-") return Op::Sub;
    if (op == "*") return Op::Mul;
    if (op == "/") return Op::Div;
    if (op == "%") return Op::Mod;
    if (op == "**" || op == "^") return Op::Pow;
    if (op == "=") return Op::Eq;
    if (op == "==") return Op::ExactEq;
    if (op == "!=" || op == "<>" || op == "#") return Op::Ne;
    if (op == "<") return Op::Lt;
    if (op == "<=") return Op::Le;
    if (op == ">") return Op::Gt;
    if (op == ">=") return Op::Ge;
    if (op == "$") return Op::Contains;
    return Op::Nop;
}

Op compoundOp(const std::string& op) {
    if (op == "+=") return Op::Add;
    if (op == "-=") return Op::Sub;
    if (op == "*=") return Op::Mul;
    if (op == "/=") return Op::Div;
    if (op == "%=") return Op::Mod;
    if (op == "**=" || op == "^=") return Op::Pow;
    return Op::Nop;
}

void FunctionCompiler::statement(const Stmt& s) {
    pos_ = s.pos;
    switch (s.kind) {
        case StmtKind::Expression:
            line(s.pos);
            statementExpr(*static_cast<const ExpressionStmt&>(s).expr);
            break;
        case StmtKind::Local:
        case StmtKind::Static:
        case StmtKind::Private:
        case StmtKind::Public:
            line(s.pos);
            declare(static_cast<const DeclareStmt&>(s));
            break;
        case StmtKind::If:
        case StmtKind::DoCase: {
            const auto& st = static_cast<const IfStmt&>(s);
            std::vector<std::size_t> ends;
            // ELSEIF and CASE lines are statements of their own for the hook.
            if (s.kind == StmtKind::DoCase) line(s.pos);
            for (const IfBranch& br : st.branches) {
                line(s.kind == StmtKind::If && &br == &st.branches.front() ? s.pos : br.pos);
                std::vector<std::size_t> next;
                condJumpFalse(*br.cond, next);
                body(br.body);
                ends.push_back(emitJump(Op::Jump, 0));
                for (std::size_t j : next) patch(j);
            }
            if (st.hasElse) body(st.elseBody);
            for (std::size_t j : ends) patch(j);
            break;
        }
        case StmtKind::DoWhile: {
            const auto& st = static_cast<const WhileStmt&>(s);
            const std::size_t top = here();
            line(s.pos);
            std::vector<std::size_t> exits;
            condJumpFalse(*st.cond, exits);
            loops_.push_back({});
            loops_.back().seqDepth = seqDepth_;
            body(st.body);
            LoopInfo loop = std::move(loops_.back());
            loops_.pop_back();
            for (std::size_t j : loop.continues) patchTo(j, top);
            emit(Op::Jump, static_cast<std::uint32_t>(top), 0);
            for (std::size_t j : exits) patch(j);
            for (std::size_t j : loop.exits) patch(j);
            break;
        }
        case StmtKind::For:
            forStmt(static_cast<const ForStmt&>(s));
            break;
        case StmtKind::ForEach:
            forEachStmt(static_cast<const ForEachStmt&>(s));
            break;
        case StmtKind::Exit:
        case StmtKind::Loop:
            line(s.pos);
            if (loops_.empty()) {
                error(s.pos,
                      s.kind == StmtKind::Exit ? "EXIT outside a loop" : "LOOP outside a loop");
                break;
            }
            leaveSequences(loops_.back().seqDepth);
            (s.kind == StmtKind::Exit ? loops_.back().exits : loops_.back().continues)
                .push_back(emitJump(Op::Jump, 0));
            break;
        case StmtKind::Return: {
            line(s.pos);
            const auto& st = static_cast<const ReturnStmt&>(s);
            if (st.value) {
                expr(*st.value);
                emit(Op::Return, 0, -1);
            } else {
                emit(Op::ReturnNil, 0, 0);
            }
            break;
        }
        case StmtKind::Quit:
            line(s.pos);
            emit(Op::Quit, 0, 0);
            break;
        case StmtKind::Print: {
            line(s.pos);
            const auto& st = static_cast<const PrintStmt&>(s);
            for (const ExprPtr& v : st.values) exprOrNil(v.get());
            const auto n = static_cast<std::uint32_t>(st.values.size());
            if (n >= (1u << 23)) {
                error(s.pos, "too many values");
                break;
            }
            emit(Op::Print, n | (st.newline ? 1u << 23 : 0u), -static_cast<int>(n));
            break;
        }
        case StmtKind::Sequence:
            sequence(static_cast<const SequenceStmt&>(s));
            break;
        case StmtKind::Use:
        case StmtKind::Select:
        case StmtKind::Replace:
        case StmtKind::AppendBlank:
        case StmtKind::Delete:
        case StmtKind::Recall:
        case StmtKind::CloseAll:
            workAreaStatement(s);
            break;
    }
}

// The work-area statements are calls of the table built-ins: USE is dbUseArea(lNew, NIL,
// file, alias, NIL, lReadOnly) (USE alone dbCloseArea()), SELECT dbSelectArea, APPEND BLANK
// dbAppend, DELETE dbDelete, RECALL dbRecall, CLOSE ALL dbCloseAll, and REPLACE f WITH v
// FieldPut("f", v) (an alias->f target assigns that field).
void FunctionCompiler::workAreaStatement(const Stmt& s) {
    line(s.pos);
    auto callOf = [&](const char* name, std::uint32_t argc) {
        emit(Op::Call, argc, 1 - static_cast<int>(argc));
        word(symbol(name));
        emit(Op::Pop, 0, -1);
    };
    switch (s.kind) {
        case StmtKind::Use: {
            const auto& u = static_cast<const UseStmt&>(s);
            if (!u.file) {
                callOf("DBCLOSEAREA", 0);
                break;
            }
            emit(u.isNew ? Op::PushTrue : Op::PushFalse, 0, 1);
            emit(Op::PushNil, 0, 1);
            expr(*u.file);
            exprOrNil(u.alias.get());
            emit(Op::PushNil, 0, 1);
            emit(u.readOnly ? Op::PushTrue : Op::PushFalse, 0, 1);
            callOf("DBUSEAREA", 6);
            break;
        }
        case StmtKind::Select:
            exprOrNil(static_cast<const SelectStmt&>(s).area.get());
            callOf("DBSELECTAREA", 1);
            break;
        case StmtKind::Replace:
            for (const auto& a : static_cast<const ReplaceStmt&>(s).assignments) {
                if (a.field && a.field->kind == ExprKind::AliasField) {
                    assignTo(
                        *a.field, [&] { exprOrNil(a.value.get()); }, false);
                    continue;
                }
                emit(Op::PushConst, constText(a.field ? a.field->text : std::string()), 1);
                exprOrNil(a.value.get());
                callOf("FIELDPUT", 2);
            }
            break;
        case StmtKind::AppendBlank:
            callOf("DBAPPEND", 0);
            break;
        case StmtKind::Delete:
            callOf("DBDELETE", 0);
            break;
        case StmtKind::Recall:
            callOf("DBRECALL", 0);
            break;
        default:
            callOf("DBCLOSEALL", 0);
            break;
    }
}

// Jumps (collected in `jumps`) when the condition is false; fused compare-and-jump for the
// common `a < b` forms.
void FunctionCompiler::condJumpFalse(const Expr& cond, std::vector<std::size_t>& jumps) {
    if (cond.kind == ExprKind::Binary && cond.args.size() == 2) {
        Op fused = Op::Nop;
        if (cond.op == "<") fused = Op::LtJumpFalse;
        if (cond.op == "<=") fused = Op::LeJumpFalse;
        if (cond.op == ">") fused = Op::GtJumpFalse;
        if (cond.op == ">=") fused = Op::GeJumpFalse;
        if (fused != Op::Nop) {
            expr(*cond.args[0]);
            expr(*cond.args[1]);
            jumps.push_back(emitJump(fused, -2));
            return;
        }
    }
    if (cond.kind == ExprKind::And) {
        condJumpFalse(*cond.args[0], jumps);
        condJumpFalse(*cond.args[1], jumps);
        return;
    }
    expr(cond);
    jumps.push_back(emitJump(Op::JumpFalse, -1));
}

void FunctionCompiler::declare(const DeclareStmt& d) {
    switch (d.kind) {
        case StmtKind::Local:
            for (const Declarator& v : d.vars) {
                const std::string key = upperCase(v.name);
                std::uint32_t slot;
                // A name declared twice in one routine is one variable.
                const int old = findLocal(key);
                if (old >= 0 && static_cast<std::uint32_t>(old) >= p_->numParams) {
                    slot = static_cast<std::uint32_t>(old);
                } else {
                    slot = newSlot(v.name);
                    locals_.push_back({key, slot});
                }
                if (v.init) {
                    expr(*v.init);
                    emit(Op::StoreLocal, slot, -1);
                }
            }
            break;
        case StmtKind::Static: {
            // Initialised once, at the routine's first pass over the declaration.
            std::vector<std::pair<std::uint32_t, const Expr*>> inits;
            for (const Declarator& v : d.vars) {
                const auto index = static_cast<std::uint32_t>(rt_.statics.size());
                rt_.statics.push_back(rt_.makeCell());
                p_->statics.push_back({v.name, index, false});
                if (v.init) inits.emplace_back(index, v.init.get());
            }
            if (!inits.empty()) {
                const auto flag = static_cast<std::uint32_t>(rt_.staticsDone.size());
                rt_.staticsDone.push_back(0);
                const std::size_t skip = emitJump(Op::StaticsOnce, 0);
                word(flag);
                for (auto& [index, init] : inits) {
                    expr(*init);
                    emit(Op::StoreStatic, index, -1);
                }
                patch(skip);
            }
            break;
        }
        case StmtKind::Private:
        case StmtKind::Public:
            for (const Declarator& v : d.vars) {
                exprOrNil(v.init.get());
                emit(d.kind == StmtKind::Private ? Op::DeclPrivate : Op::DeclPublic,
                     symbol(upperCase(v.name)), -1);
            }
            break;
        default:
            break;
    }
}

void FunctionCompiler::forStmt(const ForStmt& f) {
    line(f.pos);
    if (!f.var || f.var->kind != ExprKind::Name) {
        error(f.pos, "FOR needs a variable");
        return;
    }
    const VarRef var = resolve(f.var->text);
    expr(*f.start);
    store(var);
    const std::uint32_t endSlot = newSlot("");
    const std::uint32_t stepSlot = newSlot("");
    expr(*f.end);
    emit(Op::StoreLocal, endSlot, -1);
    if (f.step)
        expr(*f.step);
    else
        emit(Op::PushInt, 1, 1);
    emit(Op::StoreLocal, stepSlot, -1);
    emit(Op::ForInit, endSlot, 0);
    const std::size_t top = here();
    line(f.pos);
    load(var);
    emit(Op::ForTest, endSlot, 0);
    const std::size_t exit = emitJump(Op::JumpFalse, -1);
    const std::size_t bodyStart = here();
    loops_.push_back({});
    loops_.back().seqDepth = seqDepth_;
    body(f.body);
    LoopInfo loop = std::move(loops_.back());
    loops_.pop_back();
    for (std::size_t j : loop.continues) patch(j);
    if (var.kind == VarRef::Local && var.index < 0xffff && endSlot < 0xffff) {
        // One instruction steps, runs the FOR line's hook, tests and jumps back.
        p_->lines.add(static_cast<std::uint32_t>(here()), f.pos.line);
        emit(Op::ForBack, static_cast<std::uint32_t>(bodyStart), 0);
        word(var.index | (endSlot << 16));
        word(f.pos.line);
    } else {
        load(var);
        emit(Op::LoadLocal, stepSlot, 1);
        emit(Op::Add, 0, -1);
        store(var);
        emit(Op::Jump, static_cast<std::uint32_t>(top), 0);
    }
    patch(exit);
    for (std::size_t j : loop.exits) patch(j);
}

void FunctionCompiler::forEachStmt(const ForEachStmt& f) {
    line(f.pos);
    if (!f.var || f.var->kind != ExprKind::Name) {
        error(f.pos, "FOR EACH needs a variable");
        return;
    }
    const VarRef var = resolve(f.var->text);
    const std::uint32_t hidden = newSlot("");
    newSlot("");
    expr(*f.collection);
    emit(Op::EachInit, hidden, -1);
    const std::size_t top = here();
    line(f.pos);
    const std::size_t next = here();
    emit(Op::EachNext, hidden, 1);
    word(0);
    store(var);
    loops_.push_back({});
    loops_.back().seqDepth = seqDepth_;
    body(f.body);
    LoopInfo loop = std::move(loops_.back());
    loops_.pop_back();
    for (std::size_t j : loop.continues) patchTo(j, top);
    emit(Op::Jump, static_cast<std::uint32_t>(top), 0);
    p_->code[next + 1] = static_cast<std::uint32_t>(here());
    for (std::size_t j : loop.exits) patch(j);
}

void FunctionCompiler::sequence(const SequenceStmt& s) {
    line(s.pos);
    const std::size_t begin = emitJump(Op::SeqBegin, 0);
    ++seqDepth_;
    body(s.body);
    --seqDepth_;
    emit(Op::SeqEnd, 0, 0);
    const std::size_t done = emitJump(Op::Jump, 0);
    patch(begin);
    adjust(1);  // the VM pushes the error (or Break's value) at RECOVER
    if (s.hasRecover) {
        line(s.recoverPos);
        if (!s.recoverVar.empty())
            store(resolve(s.recoverVar));
        else
            emit(Op::Pop, 0, -1);
        body(s.recoverBody);
    } else {
        emit(Op::Pop, 0, -1);
    }
    patch(done);
}

template <class ValueFn>
void FunctionCompiler::assignTo(const Expr& target, ValueFn&& value, bool keep) {
    switch (target.kind) {
        case ExprKind::Name: {
            const VarRef v = resolve(target.text);
            value();
            if (keep) emit(Op::Dup, 0, 1);
            store(v);
            return;
        }
        case ExprKind::Index:
            expr(*target.args[0]);
            expr(*target.args[1]);
            value();
            emit(Op::StoreIndex, 0, -2);
            break;
        case ExprKind::Send:
            expr(*target.args[0]);
            value();
            emit(Op::SendSet, 0, -1);
            word(sendWord(upperCase(target.text)));
            break;
        case ExprKind::Macro:
            hasMacro_ = true;
            if (target.args.empty())
                load(resolve(target.text));
            else
                expr(*target.args[0]);
            value();
            emit(Op::MacroStore, 0, -1);
            break;
        case ExprKind::Handle:
            value();
            if (keep) emit(Op::Dup, 0, 1);
            emit(Op::StoreHandle, constNumber(target.number), -1);
            return;
        case ExprKind::AliasField:
            if (!target.args.empty() && target.args[0])
                expr(*target.args[0]);
            else
                emit(Op::PushConst, constText(target.text), 1);
            value();
            emit(Op::StoreField, 0, -1);
            word(constText(target.name));
            break;
        default:
            error(target.pos, "cannot assign to this expression");
            value();
            if (!keep) emit(Op::Pop, 0, -1);
            return;
    }
    if (!keep) emit(Op::Pop, 0, -1);
}

void FunctionCompiler::compound(const Expr& target, Op op, const Expr* value, bool keep,
                                bool postfix) {
    auto operand = [&] {
        if (value)
            expr(*value);
        else
            emit(Op::PushInt, 1, 1);
        emit(op, 0, -1);
    };
    switch (target.kind) {
        case ExprKind::Name: {
            const VarRef v = resolve(target.text);
            if (!keep && !value && v.kind == VarRef::Local) {
                emit(op == Op::Add ? Op::IncLocal : Op::DecLocal, v.index, 0);
                return;
            }
            // `local += value` in place when computing the value cannot change the local.
            if (!keep && value && op == Op::Add && v.kind == VarRef::Local &&
                cannotAssign(*value)) {
                expr(*value);
                emit(Op::AddToLocal, v.index, -1);
                return;
            }
            load(v);
            if (postfix) {
                if (keep) emit(Op::Dup, 0, 1);
                operand();
                store(v);
                return;
            }
            operand();
            if (keep) emit(Op::Dup, 0, 1);
            store(v);
            return;
        }
        case ExprKind::Index:
        case ExprKind::Send:
        case ExprKind::Macro:
        case ExprKind::Handle:
        case ExprKind::AliasField:
            break;
        default:
            error(target.pos, "cannot assign to this expression");
            emit(Op::PushNil, 0, 1);
            if (!keep) emit(Op::Pop, 0, -1);
            return;
    }
    // The old value is kept in a hidden slot for the postfix forms.
    const std::uint32_t old = postfix && keep ? newSlot("") : 0;
    auto withOld = [&] {
        if (postfix && keep) {
            emit(Op::Dup, 0, 1);
            emit(Op::StoreLocal, old, -1);
        }
        operand();
    };
    switch (target.kind) {
        case ExprKind::Index:
            expr(*target.args[0]);
            expr(*target.args[1]);
            emit(Op::Dup2, 0, 2);
            emit(Op::Index, 0, -1);
            withOld();
            emit(Op::StoreIndex, 0, -2);
            break;
        case ExprKind::Send: {
            expr(*target.args[0]);
            emit(Op::Dup, 0, 1);
            const std::string name = upperCase(target.text);
            emit(Op::Send, 0, 0);
            word(sendWord(name));
            withOld();
            emit(Op::SendSet, 0, -1);
            word(sendWord(name));
            break;
        }
        case ExprKind::Macro:
            hasMacro_ = true;
            if (target.args.empty())
                load(resolve(target.text));
            else
                expr(*target.args[0]);
            emit(Op::Dup, 0, 1);
            emit(Op::MacroLoad, 0, 0);
            withOld();
            emit(Op::MacroStore, 0, -1);
            break;
        case ExprKind::Handle: {
            const std::uint32_t h = constNumber(target.number);
            emit(Op::LoadHandle, h, 1);
            withOld();
            emit(Op::Dup, 0, 1);
            emit(Op::StoreHandle, h, -1);
            break;
        }
        case ExprKind::AliasField: {
            auto alias = [&] {
                if (!target.args.empty() && target.args[0])
                    expr(*target.args[0]);
                else
                    emit(Op::PushConst, constText(target.text), 1);
            };
            alias();
            alias();
            emit(Op::LoadField, 0, 0);
            word(constText(target.name));
            withOld();
            emit(Op::StoreField, 0, -1);
            word(constText(target.name));
            break;
        }
        default:
            break;
    }
    if (postfix && keep) {
        emit(Op::Pop, 0, -1);
        emit(Op::LoadLocal, old, 1);
    } else if (!keep) {
        emit(Op::Pop, 0, -1);
    }
}

void FunctionCompiler::statementExpr(const Expr& e) {
    switch (e.kind) {
        case ExprKind::Assign:
            if (e.op == ":=") {
                assignTo(
                    *e.args[0], [&] { expr(*e.args[1]); }, false);
            } else {
                compound(*e.args[0], compoundOp(e.op), e.args[1].get(), false, false);
            }
            return;
        case ExprKind::PreIncrement:
        case ExprKind::PostIncrement:
            compound(*e.args[0], Op::Add, nullptr, false, false);
            return;
        case ExprKind::PreDecrement:
        case ExprKind::PostDecrement:
            compound(*e.args[0], Op::Sub, nullptr, false, false);
            return;
        default:
            expr(e);
            emit(Op::Pop, 0, -1);
    }
}

void FunctionCompiler::argument(const Expr* e) {
    if (!e) {
        emit(Op::PushNil, 0, 1);
        return;
    }
    if (e->kind == ExprKind::ByRef) {
        const VarRef v = resolve(e->text);
        static constexpr Op ops[] = {Op::RefLocal, Op::RefUpval, Op::RefStatic, Op::RefMemvar};
        emit(ops[v.kind], v.index, 1);
        return;
    }
    expr(*e);
}

void FunctionCompiler::call(const Expr& e) {
    const std::string name = upperCase(e.text);
    // IIf(c, a, b) and If(c, a, b) evaluate only the branch they answer.
    if ((name == "IIF" || name == "IF") && e.args.size() == 3 && e.args[0]) {
        std::vector<std::size_t> elses;
        condJumpFalse(*e.args[0], elses);
        exprOrNil(e.args[1].get());
        const std::size_t done = emitJump(Op::Jump, -1);
        for (std::size_t j : elses) patch(j);
        exprOrNil(e.args[2].get());
        patch(done);
        return;
    }
    for (const ExprPtr& a : e.args) argument(a.get());
    const auto n = static_cast<std::uint32_t>(e.args.size());
    emit(Op::Call, n, 1 - static_cast<int>(n));
    word(symbol(name));
}

void FunctionCompiler::send(const Expr& e) {
    expr(*e.args[0]);
    for (std::size_t i = 1; i < e.args.size(); ++i) argument(e.args[i].get());
    const auto n = static_cast<std::uint32_t>(e.args.size() - 1);
    emit(Op::Send, n, -static_cast<int>(n));
    word(sendWord(upperCase(e.text)));
}

void FunctionCompiler::block(const Expr& e) {
    Proto* child = rt_.heap.make<Proto>();
    child->kind = ProtoKind::Block;
    child->name = p_->name;  // the maker's name: the call stack shows "(B)" + it
    child->className = p_->className;
    child->methodName = p_->methodName;
    child->fileIndex = p_->fileIndex;
    child->firstLine = e.pos.line;
    child->statics = p_->statics;
    child->hasSelf = p_->hasSelf;
    child->variadicOk = true;
    child->sourceText = e.text;
    child->lines.add(0, e.pos.line);
    FunctionCompiler fc(rt_, diags_, file_, child, this, nullptr);
    for (const std::string& param : e.names) fc.addParam(param);
    fc.nesting_ = nesting_;
    std::vector<const Expr*> exprs;
    for (const ExprPtr& x : e.args) exprs.push_back(x.get());
    fc.valueBody(exprs);
    if (fc.failed()) failed_ = true;
    if (fc.hasMacro_) {
        // A macro may name any variable the block can see: capture them all, nearest first.
        hasMacro_ = true;
        fc.captureEverything();
    }
    const auto index = static_cast<std::uint32_t>(p_->children.size());
    p_->children.push_back(child);
    emit(Op::MakeBlock, index, 1);
}

void FunctionCompiler::binary(const Expr& e) {
    expr(*e.args[0]);
    expr(*e.args[1]);
    const Op op = binaryOp(e.op);
    if (op == Op::Nop) error(e.pos, "unknown operator " + e.op);
    emit(op == Op::Nop ? Op::Add : op, 0, -1);
}

void FunctionCompiler::expr(const Expr& e) {
    // The parser bounds nesting; this guards trees built by other means.
    if (++nesting_ > 2000) {
        error(e.pos, "expression nested too deeply");
        emit(Op::PushNil, 0, 1);
        --nesting_;
        return;
    }
    switch (e.kind) {
        case ExprKind::Nil:
            emit(Op::PushNil, 0, 1);
            break;
        case ExprKind::Logical:
            emit(e.flag ? Op::PushTrue : Op::PushFalse, 0, 1);
            break;
        case ExprKind::Number:
            pushNumber(e.number);
            break;
        case ExprKind::Text:
            emit(Op::PushConst, constText(e.text), 1);
            break;
        case ExprKind::ArrayLit:
            for (const ExprPtr& a : e.args) exprOrNil(a.get());
            emit(Op::MakeArray, static_cast<std::uint32_t>(e.args.size()),
                 1 - static_cast<int>(e.args.size()));
            break;
        case ExprKind::Block:
            block(e);
            break;
        case ExprKind::Name:
            load(resolve(e.text));
            break;
        case ExprKind::Handle:
            emit(Op::LoadHandle, constNumber(e.number), 1);
            break;
        case ExprKind::Self:
            emit(Op::LoadSelf, 0, 1);
            break;
        case ExprKind::ByRef:
            error(e.pos, "@ passes a variable by reference only as an argument");
            emit(Op::PushNil, 0, 1);
            break;
        case ExprKind::Unary:
            expr(*e.args[0]);
            emit(e.op == "-" ? Op::Neg : e.op == "+" ? Op::Plus : Op::Not, 0, 0);
            break;
        case ExprKind::Binary:
            binary(e);
            break;
        case ExprKind::And:
        case ExprKind::Or: {
            expr(*e.args[0]);
            const std::size_t j = emitJump(e.kind == ExprKind::And ? Op::AndJump : Op::OrJump, -1);
            expr(*e.args[1]);
            emit(Op::CheckLogical, 0, 0);
            patch(j);
            break;
        }
        case ExprKind::Assign:
            if (e.op == ":=")
                assignTo(
                    *e.args[0], [&] { expr(*e.args[1]); }, true);
            else
                compound(*e.args[0], compoundOp(e.op), e.args[1].get(), true, false);
            break;
        case ExprKind::PreIncrement:
            compound(*e.args[0], Op::Add, nullptr, true, false);
            break;
        case ExprKind::PreDecrement:
            compound(*e.args[0], Op::Sub, nullptr, true, false);
            break;
        case ExprKind::PostIncrement:
            compound(*e.args[0], Op::Add, nullptr, true, true);
            break;
        case ExprKind::PostDecrement:
            compound(*e.args[0], Op::Sub, nullptr, true, true);
            break;
        case ExprKind::Call:
            call(e);
            break;
        case ExprKind::Index:
            expr(*e.args[0]);
            expr(*e.args[1]);
            emit(Op::Index, 0, -1);
            break;
        case ExprKind::Send:
            send(e);
            break;
        case ExprKind::AliasField:
            if (!e.args.empty() && e.args[0])
                expr(*e.args[0]);
            else
                emit(Op::PushConst, constText(e.text), 1);
            emit(Op::LoadField, 0, 0);
            word(constText(e.name));
            break;
        case ExprKind::Macro:
            hasMacro_ = true;
            if (e.args.empty())
                load(resolve(e.text));
            else
                expr(*e.args[0]);
            emit(Op::MacroLoad, 0, 0);
            break;
    }
    --nesting_;
}

// --- programs ---------------------------------------------------------------------------

std::string routineName(const Routine& r) {
    switch (r.kind) {
        case RoutineKind::InitProcedure:
            return "@@INIT_" + upperCase(r.name);
        case RoutineKind::ExitProcedure:
            return "@@EXIT_" + upperCase(r.name);
        case RoutineKind::Method:
            return upperCase(r.className) + ":" + upperCase(r.name);
        default:
            return upperCase(r.name);
    }
}

ProtoKind protoKind(RoutineKind k) {
    switch (k) {
        case RoutineKind::Procedure:
            return ProtoKind::Procedure;
        case RoutineKind::Function:
            return ProtoKind::Function;
        case RoutineKind::InitProcedure:
            return ProtoKind::InitProcedure;
        case RoutineKind::ExitProcedure:
            return ProtoKind::ExitProcedure;
        case RoutineKind::Method:
            return ProtoKind::Method;
    }
    return ProtoKind::Procedure;
}

class ProgramCompiler {
public:
    ProgramCompiler(Runtime& rt, std::vector<Diagnostic>& out, bool releaseBodies)
        : rt_(rt), diags_(out), releaseBodies_(releaseBodies) {}

    void compile(const std::vector<SourceFile*>& files);

private:
    struct ClassSource {
        const ClassDecl* decl;
        std::uint32_t file;
        ClassInfo* info;
    };
    void declareClasses(const std::vector<SourceFile*>& files);
    bool buildLineage(ClassInfo* c, std::vector<ClassInfo*>& path);
    void buildMembers(ClassInfo* c);
    Proto* compileRoutine(const Routine& r, std::uint32_t file,
                          const std::vector<StaticName>& statics);

    Runtime& rt_;
    std::vector<Diagnostic>& diags_;
    bool releaseBodies_;
    Diagnostics d_{diags_};
    std::vector<ClassSource> classes_;
    // Method bodies by class and method name (upper case).
    std::unordered_map<std::string, Proto*> methodBodies_;
};

void ProgramCompiler::declareClasses(const std::vector<SourceFile*>& files) {
    std::unordered_map<std::string, ClassInfo*> byName;
    for (auto& c : rt_.classes) byName[c->name] = c.get();
    for (std::uint32_t f = 0; f < files.size(); ++f) {
        for (const ClassDecl& decl : files[f]->classes) {
            const std::string name = upperCase(decl.name);
            if (byName.count(name)) {
                d_.add(files[f]->path, decl.pos, "class " + name + " is declared twice");
                continue;
            }
            auto info = std::make_unique<ClassInfo>();
            info->name = name;
            info->spelling = decl.name;
            info->id = static_cast<std::uint32_t>(rt_.classes.size());
            for (const ClassVar& v : decl.vars)
                if (!v.isClassVar) info->ownVars.push_back(v.name);
            byName[name] = info.get();
            classes_.push_back({&decl, f, info.get()});
            rt_.classes.push_back(std::move(info));
        }
    }
    for (ClassSource& cs : classes_) {
        for (const std::string& super : cs.decl->superClasses) {
            auto it = byName.find(upperCase(super));
            if (it == byName.end()) {
                d_.add(files[cs.file]->path, cs.decl->pos,
                       "unknown super class " + upperCase(super));
                continue;
            }
            cs.info->supers.push_back(it->second);
        }
    }
}

// Depth-first, declaration order, each class once; a class that derives from itself is an
// error.
bool ProgramCompiler::buildLineage(ClassInfo* c, std::vector<ClassInfo*>& path) {
    if (!c->lineage.empty()) return true;
    if (std::find(path.begin(), path.end(), c) != path.end()) return false;
    path.push_back(c);
    std::vector<ClassInfo*> lineage{c};
    for (ClassInfo* s : c->supers) {
        if (!buildLineage(s, path)) return false;
        for (ClassInfo* k : s->lineage)
            if (std::find(lineage.begin(), lineage.end(), k) == lineage.end()) lineage.push_back(k);
    }
    path.pop_back();
    c->lineage = std::move(lineage);
    std::uint32_t offset = 0;
    for (ClassInfo* k : c->lineage) {
        c->offsets.emplace_back(k, offset);
        for (const std::string& v : k->ownVars) c->slotNames.push_back(v);
        offset += static_cast<std::uint32_t>(k->ownVars.size());
    }
    c->slotCount = offset;
    return true;
}

void ProgramCompiler::buildMembers(ClassInfo* c) {
    for (ClassInfo* k : c->lineage) {
        const std::uint32_t offset = c->offsetOf(k);
        for (std::uint32_t i = 0; i < k->ownVars.size(); ++i) {
            Member m;
            m.kind = Member::Var;
            m.index = i;
            m.absolute = offset + i;
            m.owner = k;
            c->members.try_emplace(rt_.intern(k->ownVars[i]), m);
        }
        for (auto& [name, cell] : k->classVars) {
            Member m;
            m.kind = Member::ClassVar;
            m.owner = k;
            m.cell = cell;
            c->members.try_emplace(rt_.intern(name), m);
        }
    }
    // Methods after variables of the same class would shadow nothing: a name is either.
    for (ClassInfo* k : c->lineage) {
        for (const ClassSource& cs : classes_) {
            if (cs.info != k) continue;
            for (const ClassMethod& cm : cs.decl->methods) {
                auto it = methodBodies_.find(k->name + ":" + upperCase(cm.name));
                if (it == methodBodies_.end()) continue;
                Member m;
                m.kind = cm.isClassMethod ? Member::ClassMethod : Member::Method;
                m.owner = k;
                m.method = it->second;
                c->members.try_emplace(rt_.intern(cm.name), m);
            }
        }
    }
}

Proto* ProgramCompiler::compileRoutine(const Routine& r, std::uint32_t file,
                                       const std::vector<StaticName>& statics) {
    Proto* p = rt_.heap.make<Proto>();
    rt_.routines.push_back(p);
    p->kind = protoKind(r.kind);
    p->name = routineName(r);
    if (r.kind == RoutineKind::Method) {
        p->className = upperCase(r.className);
        p->methodName = upperCase(r.name);
        p->hasSelf = true;
    }
    p->fileIndex = file;
    p->firstLine = r.pos.line;
    p->statics = statics;
    p->lines.add(0, r.pos.line);
    FunctionCompiler fc(rt_, d_, rt_.files[file].path, p, nullptr, nullptr);
    for (const std::string& param : r.params) fc.addParam(param);
    fc.routineBody(r.body);
    return p;
}

void ProgramCompiler::compile(const std::vector<SourceFile*>& files) {
    const std::uint32_t firstFile = static_cast<std::uint32_t>(rt_.files.size());
    for (const SourceFile* f : files) rt_.files.push_back({f->path});
    declareClasses(files);
    for (ClassSource& cs : classes_) {
        std::vector<ClassInfo*> path;
        if (!buildLineage(cs.info, path)) {
            d_.add(files[cs.file]->path, cs.decl->pos,
                   "class " + cs.info->name + " derives from itself");
            return;
        }
    }
    std::unordered_set<std::string> routineNames;
    for (std::uint32_t f = 0; f < files.size(); ++f) {
        const SourceFile& src = *files[f];
        const std::uint32_t fileIndex = firstFile + f;
        // File statics, and the class variables of this file's classes, get their cells and
        // one initialiser routine run before the INIT procedures.
        std::vector<StaticName> statics;
        for (const Declarator& v : src.statics) {
            statics.push_back({v.name, static_cast<std::uint32_t>(rt_.statics.size()), true});
            rt_.statics.push_back(rt_.makeCell());
        }
        Proto* init = rt_.heap.make<Proto>();
        init->kind = ProtoKind::FileStatics;
        init->name = "(STATICS)";
        init->fileIndex = fileIndex;
        init->statics = statics;
        FunctionCompiler fc(rt_, d_, src.path, init, nullptr, nullptr);
        for (std::size_t i = 0; i < src.statics.size(); ++i)
            if (src.statics[i].init)
                fc.staticInit(src.statics[i].pos, *src.statics[i].init, statics[i].index);
        for (ClassSource& cs : classes_) {
            if (cs.file != f) continue;
            for (const ClassVar& v : cs.decl->vars) {
                if (!v.isClassVar) continue;
                const auto index = static_cast<std::uint32_t>(rt_.statics.size());
                CellObj* cell = rt_.makeCell();
                rt_.statics.push_back(cell);
                cs.info->classVars.emplace_back(v.name, cell);
                if (v.init) fc.staticInit(v.pos, *v.init, index);
            }
        }
        fc.routineBody({});
        rt_.fileStatics.push_back(init);

        for (Routine& r : files[f]->routines) {
            Proto* p = compileRoutine(r, fileIndex, statics);
            if (releaseBodies_) Body().swap(r.body);
            const std::string name = routineName(r);
            switch (r.kind) {
                case RoutineKind::InitProcedure:
                    rt_.initProcs.push_back(p);
                    break;
                case RoutineKind::ExitProcedure:
                    rt_.exitProcs.push_back(p);
                    break;
                case RoutineKind::Method: {
                    if (methodBodies_.count(name)) {
                        d_.add(src.path, r.pos, "method " + name + " has two bodies");
                        break;
                    }
                    methodBodies_[name] = p;
                    break;
                }
                default: {
                    if (!routineNames.insert(name).second) {
                        d_.add(src.path, r.pos, "routine " + name + " is declared twice");
                        break;
                    }
                    Symbol* s = rt_.intern(name);
                    s->routine = p;
                    if (!rt_.entry) rt_.entry = p;
                    break;
                }
            }
        }
        // Instance variable initialisers of this file's classes, run by `new`.
        for (ClassSource& cs : classes_) {
            if (cs.file != f) continue;
            bool any = false;
            for (const ClassVar& v : cs.decl->vars) any = any || (!v.isClassVar && v.init);
            if (!any) continue;
            Proto* p = rt_.heap.make<Proto>();
            rt_.routines.push_back(p);
            p->kind = ProtoKind::Method;
            p->name = cs.info->name + ":(INIT VARS)";
            p->className = cs.info->name;
            p->hasSelf = true;
            p->fileIndex = fileIndex;
            p->firstLine = cs.decl->pos.line;
            p->statics = statics;
            FunctionCompiler vc(rt_, d_, src.path, p, nullptr, nullptr);
            for (const ClassVar& v : cs.decl->vars)
                if (!v.isClassVar && v.init) vc.selfVarInit(v.pos, v.name, *v.init);
            vc.routineBody({});
            cs.info->varInit = p;
        }
    }
    // Every declared method needs a body and every body a declaration.
    std::unordered_set<std::string> declared;
    for (ClassSource& cs : classes_) {
        for (const ClassMethod& m : cs.decl->methods) {
            const std::string key = cs.info->name + ":" + upperCase(m.name);
            declared.insert(key);
            if (!methodBodies_.count(key))
                d_.add(files[cs.file]->path, m.pos, "method " + key + " has no body");
        }
    }
    for (std::uint32_t f = 0; f < files.size(); ++f)
        for (const Routine& r : files[f]->routines)
            if (r.kind == RoutineKind::Method && !declared.count(routineName(r)))
                d_.add(files[f]->path, r.pos,
                       "method " + routineName(r) + " is not declared in its class");
    for (ClassSource& cs : classes_) {
        buildMembers(cs.info);
        Symbol* s = rt_.intern(cs.info->name);
        if (s->routine)
            d_.add(files[cs.file]->path, cs.decl->pos,
                   "class " + cs.info->name + " has the name of a routine");
        s->cls = cs.info;
    }
    if (!rt_.entry && !files.empty())
        d_.add(files[0]->path, SourcePos{1, 1}, "no procedure to start the program");
}

}  // namespace

std::vector<Diagnostic> compileProgram(Runtime& rt, const std::vector<SourceFile*>& files,
                                       bool releaseBodies) {
    std::vector<Diagnostic> out;
    ProgramCompiler pc(rt, out, releaseBodies);
    pc.compile(files);
    std::stable_sort(out.begin(), out.end(), [](const Diagnostic& a, const Diagnostic& b) {
        if (a.file != b.file) return false;
        return a.pos.line != b.pos.line ? a.pos.line < b.pos.line : a.pos.column < b.pos.column;
    });
    return out;
}

ExpressionCompile compileExpression(Runtime& rt, const Proto* context, const Expr& expr,
                                    ExpressionUse use) {
    std::vector<Diagnostic> out;
    Diagnostics d(out);
    Proto* p = rt.heap.make<Proto>();
    p->kind = ProtoKind::Expression;
    if (context) {
        p->name = context->name;
        p->className = context->className;
        p->methodName = context->methodName;
        p->fileIndex = context->fileIndex;
        p->statics = context->statics;
        p->hasSelf = context->hasSelf;
    }
    p->variadicOk = true;
    FunctionCompiler fc(rt, d, "", p, nullptr, context);
    if (use == ExpressionUse::Assign) {
        fc.assignBody(expr);
    } else {
        fc.valueBody({&expr});
    }
    ExpressionCompile result;
    if (fc.failed()) {
        result.error = out.empty() ? "syntax error" : out.front().message;
        return result;
    }
    result.proto = p;
    return result;
}

ExpressionCompile compileExpressionText(Runtime& rt, const Proto* context, std::string_view text,
                                        ExpressionOrigin origin, ExpressionUse use) {
    ExpressionParse parsed = parseExpression(text, origin);
    if (!parsed.expr) {
        ExpressionCompile r;
        r.error = parsed.errors.empty() ? "syntax error" : parsed.errors.front().message;
        return r;
    }
    return compileExpression(rt, context, *parsed.expr, use);
}

}  // namespace tvx
