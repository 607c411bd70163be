// The compiler: expressions, assignments and their targets, calls, sends and blocks.
#include "tervix/function_compiler.h"

namespace tvx::compiler_detail {

// Whether evaluating the expression can assign any variable (no calls, sends, macros,
// assignments or increments inside it).
bool cannotAssign(const Expr& e, int depth) {
    // A tree deeper than 64 levels counts as able to assign. That bounds the recursion, and the
    // wrong guess costs only speed, because compound() then takes its general path.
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
        // These two are refused as well, beyond the kinds named above, so a right side that reads
        // a field or a handle does not get the in-place form.
        case ExprKind::AliasField:
        case ExprKind::Handle:
            return false;
        case ExprKind::Block:
            return true;  // making a block runs nothing
        default:
            // Names, literals, operators and indexing land here and depend on their operands: `b +
            // c[i]` gives true, while `b + f(c)` gives false because one operand is a Call. Empty
            // entries in args are passed over.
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
    // Nop is the answer for an unknown spelling; binary() tests for it and reports the operator.
    return Op::Nop;
}

// Gives the plain operator that compound() emits after the old value and the operand, so `x *= 3`
// becomes load x, push 3, Mul, store x. The callers send `:=` to assignTo() before they get here.
Op compoundOp(const std::string& op) {
    if (op == "+=") return Op::Add;
    if (op == "-=") return Op::Sub;
    if (op == "*=") return Op::Mul;
    if (op == "/=") return Op::Div;
    if (op == "%=") return Op::Mod;
    if (op == "**=" || op == "^=") return Op::Pow;
    return Op::Nop;
}

// Emits the parts that locate the target, then calls value() to emit the right side, then the
// store, so at run time the target's parts are evaluated before the value. value() must emit code
// that leaves exactly one value. With keep one value stays on the stack as the result, without it
// nothing does.
template <class ValueFn>
void FunctionCompiler::assignTo(const Expr& target, ValueFn&& value, bool keep) {
    switch (target.kind) {
        case ExprKind::Name: {
            const VarRef v = resolve(target.text);
            value();
            // store() consumes the value, so a second copy is needed when the assignment is itself
            // used as a value.
            if (keep) emit(Op::Dup, 0, 1);
            store(v);
            return;
        }
        case ExprKind::Index:
            expr(*target.args[0]);
            expr(*target.args[1]);
            value();
            // Takes container, index and value and leaves one value, hence the net effect of -2.
            // The Pop after the switch drops that value unless keep is set.
            emit(Op::StoreIndex, 0, -2);
            break;
        case ExprKind::Send:
            expr(*target.args[0]);
            value();
            emit(Op::SendSet, 0, -1);
            word(sendWord(upperCase(target.text)));
            break;
        case ExprKind::Macro:
            macroText(target);
            value();
            emit(Op::MacroStore, 0, -1);
            break;
        case ExprKind::Handle:
            value();
            // StoreHandle leaves nothing behind, like a store to a name, so the copy is made first
            // and the case returns before the shared Pop.
            if (keep) emit(Op::Dup, 0, 1);
            emit(Op::StoreHandle, constNumber(target.number), -1);
            return;
        case ExprKind::AliasField:
            // The alias is either computed by an expression or given as fixed text; both ways
            // leave one value for StoreField to consume.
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
            // The right side is still compiled after the error, so mistakes inside it are reported
            // too and the stack count ends as it would for a valid target.
            value();
            if (!keep) emit(Op::Pop, 0, -1);
            return;
    }
    // Reached by the targets whose store instruction leaves a value: Index, Send, Macro and
    // AliasField.
    if (!keep) emit(Op::Pop, 0, -1);
}

// Reads the target, combines it with value and writes it back. A null value means the step is 1,
// as in `++` and `--`. With keep the result is the new value, or the old one when postfix is also
// set; without keep, postfix makes no difference to what is stored.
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
            // The instruction changes the slot directly and touches no stack. The increment and
            // decrement forms pass only Add or Sub, so anything but Add can be taken as a
            // decrement.
            if (!keep && !value && v.kind == VarRef::Local) {
                emit(op == Op::Add ? Op::IncLocal : Op::DecLocal, v.index, 0);
                return;
            }
            // `local += value` in place when computing the value cannot change the local.
            if (!keep && value && op == Op::Add && v.kind == VarRef::Local &&
                cannotAssign(*value)) {
                // AddToLocal reads the local after the operand has run, while the general path
                // below reads it before. With n = 5, `n += n++` must load 5, add 5 and store 10;
                // done in place it would add 5 to the already raised 6 and store 11. That is why
                // cannotAssign() has to agree first.
                expr(*value);
                emit(Op::AddToLocal, v.index, -1);
                return;
            }
            load(v);
            if (postfix) {
                // The old value is copied before the operand is applied. For `x++` with x = 5 the
                // stack goes 5, then 5 5, then 5 5 1, then 5 6; store() takes the 6 and the 5
                // remains as the result.
                if (keep) emit(Op::Dup, 0, 1);
                operand();
                store(v);
                return;
            }
            operand();
            // Here the copy is taken after the operator, so `++x` with x = 5 stores one 6 and
            // leaves the other.
            if (keep) emit(Op::Dup, 0, 1);
            store(v);
            return;
        }
        case ExprKind::Index:
        case ExprKind::Send:
        case ExprKind::Macro:
        case ExprKind::Handle:
        case ExprKind::AliasField:
            // These targets need their locating parts on the stack and are compiled by the second
            // switch; this one settles names and turns away what cannot be assigned.
            break;
        default:
            error(target.pos, "cannot assign to this expression");
            // The nil takes the place of the result, so the stack count is right for the code
            // compiled after the error.
            emit(Op::PushNil, 0, 1);
            if (!keep) emit(Op::Pop, 0, -1);
            return;
    }
    // The old value is kept in a hidden slot for the postfix forms.
    const std::uint32_t old = postfix && keep ? newSlot("") : 0;
    // Runs with the old value on top of the stack and replaces it by the new one. The net effect
    // is zero, so the container, receiver or alias below it stays in place for the store.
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
            // Container and index are evaluated once and duplicated, so `a[f()] += 1` calls f
            // once. For `a[2] += 3` where a[2] is 4 the stack goes a 2, then a 2 a 2, then a 2 4,
            // then a 2 4 3, then a 2 7, and StoreIndex reduces that to one value.
            emit(Op::Dup2, 0, 2);
            emit(Op::Index, 0, -1);
            withOld();
            emit(Op::StoreIndex, 0, -2);
            break;
        case ExprKind::Send: {
            expr(*target.args[0]);
            // One copy of the receiver is used up by the reading Send, which has no arguments; the
            // other waits below for SendSet. The receiver expression therefore runs once.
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
            macroText(target);
            // The macro text is built once and serves both the load and the store.
            emit(Op::Dup, 0, 1);
            emit(Op::MacroLoad, 0, 0);
            withOld();
            emit(Op::MacroStore, 0, -1);
            break;
        case ExprKind::Handle: {
            const std::uint32_t h = constNumber(target.number);
            emit(Op::LoadHandle, h, 1);
            withOld();
            // StoreHandle leaves nothing, unlike the other stores in this switch, so a copy is
            // made to leave the one value that the code after the switch counts on.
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
        // The store left the new value; it is dropped and the old one is fetched from the hidden
        // slot. A prefix form with keep needs neither step, since the new value is already its
        // result.
        emit(Op::Pop, 0, -1);
        emit(Op::LoadLocal, old, 1);
    } else if (!keep) {
        emit(Op::Pop, 0, -1);
    }
}

// Compiles an expression for its effect only, leaving the stack as it was. Assignments and
// increments go through with keep false, which is what opens the IncLocal and AddToLocal short
// forms in compound().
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
        // With the result unused, the prefix and postfix forms mean the same and share one
        // compilation.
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
        // An omitted argument is passed as nil, so the arguments after it keep their positions.
        emit(Op::PushNil, 0, 1);
        return;
    }
    if (e->kind == ExprKind::ByRef) {
        const VarRef v = resolve(e->text);
        // Indexed by v.kind, so the entries must stay in the order of the VarRef kind values; a
        // new kind needs an entry here as well.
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
        // Only a call with exactly three arguments and a condition gets this form; anything else
        // goes on as an ordinary call by name.
        std::vector<std::size_t> elses;
        condJumpFalse(*e.args[0], elses);
        exprOrNil(e.args[1].get());
        // The -1 is bookkeeping for the two branches: each leaves one value but only one of them
        // runs. From depth 4 the first branch counts up to 5, the jump sets the count back to 4,
        // and the second branch brings it to 5 again.
        const std::size_t done = emitJump(Op::Jump, -1);
        for (std::size_t j : elses) patch(j);
        exprOrNil(e.args[2].get());
        patch(done);
        return;
    }
    for (const ExprPtr& a : e.args) argument(a.get());
    const auto n = static_cast<std::uint32_t>(e.args.size());
    // The n arguments give way to one result: three arguments change the depth by -2, none by +1.
    emit(Op::Call, n, 1 - static_cast<int>(n));
    word(symbol(name));
}

void FunctionCompiler::send(const Expr& e) {
    expr(*e.args[0]);
    for (std::size_t i = 1; i < e.args.size(); ++i) argument(e.args[i].get());
    // args[0] is the receiver and is left out of n. Receiver and arguments together are replaced
    // by one result, which is a net change of -n.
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
    // This copies the statics declared so far, so a STATIC that comes further down the routine is
    // not in the block's list.
    child->statics = p_->statics;
    child->hasSelf = p_->hasSelf;
    child->variadicOk = true;
    child->sourceText = e.text;
    child->lines.add(0, e.pos.line);
    // Passing this compiler as the enclosing one is what ties the block's names to the variables
    // around it.
    FunctionCompiler fc(rt_, diags_, file_, child, this, nullptr);
    for (const std::string& param : e.names) fc.addParam(param);
    // Blocks nested in blocks go on counting toward the limit in expr(), instead of each starting
    // its own count.
    fc.nesting_ = nesting_;
    std::vector<const Expr*> exprs;
    for (const ExprPtr& x : e.args) exprs.push_back(x.get());
    fc.valueBody(exprs);
    // An error inside the block must fail the enclosing compile too, because compileExpression()
    // asks only the outermost compiler.
    if (fc.failed()) failed_ = true;
    if (fc.hasMacro_) {
        // A macro may name any variable the block can see: capture them all, nearest first.
        hasMacro_ = true;
        fc.captureEverything();
    }
    // Taken before the push, so it is the position the child is about to get and the operand by
    // which MakeBlock finds it.
    const auto index = static_cast<std::uint32_t>(p_->children.size());
    p_->children.push_back(child);
    emit(Op::MakeBlock, index, 1);
}

void FunctionCompiler::binary(const Expr& e) {
    expr(*e.args[0]);
    expr(*e.args[1]);
    const Op op = binaryOp(e.op);
    if (op == Op::Nop) error(e.pos, "unknown operator " + e.op);
    // An unknown operator has been reported by now; Add is emitted in its place only because it
    // also turns two operands into one value.
    emit(op == Op::Nop ? Op::Add : op, 0, -1);
}

// Compiles e so that exactly one value is left on the stack. The callers' stack counts rest on
// this, so the error cases push nil as well.
void FunctionCompiler::expr(const Expr& e) {
    // The parser bounds nesting; this guards trees built by other means.
    if (++nesting_ > 2000) {
        error(e.pos, "expression nested too deeply");
        emit(Op::PushNil, 0, 1);
        // This path leaves before the decrement at the end of the function, so it has to undo the
        // count itself.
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
            // A skipped element becomes nil and still counts, so the array has as many elements as
            // the literal has places.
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
            // Only `-` and `+` are told apart; any other unary operator compiles to Not.
            emit(e.op == "-" ? Op::Neg : e.op == "+" ? Op::Plus : Op::Not, 0, 0);
            break;
        case ExprKind::Binary:
            binary(e);
            break;
        case ExprKind::And:
        case ExprKind::Or: {
            expr(*e.args[0]);
            // When the left operand decides, the jump is taken with that operand still on the
            // stack as the result. Otherwise it is dropped and the right operand takes its place,
            // so both paths arrive with one value.
            const std::size_t j = emitJump(e.kind == ExprKind::And ? Op::AndJump : Op::OrJump, -1);
            expr(*e.args[1]);
            // The jump lands after this instruction, so it applies to the right operand only.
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
            macroText(e);
            emit(Op::MacroLoad, 0, 0);
            break;
    }
    --nesting_;
}

void FunctionCompiler::assignBody(const Expr& target) {
    // The value to assign arrives as a hidden parameter, added before the target is compiled. For
    // a target `a[1]` the body is: load a, push 1, load the parameter, StoreIndex, Return.
    const std::uint32_t valueSlot = addParam("");
    assignTo(
        target, [&] { emit(Op::LoadLocal, valueSlot, 1); }, true);
    emit(Op::Return, 0, -1);
}

// Gives callers outside this file a way to use assignTo(), whose template body is visible only
// here. A null value assigns nil.
void FunctionCompiler::assignFromExpr(const Expr& target, const Expr* value, bool keep) {
    assignTo(
        target, [&] { exprOrNil(value); }, keep);
}

}  // namespace tvx::compiler_detail
