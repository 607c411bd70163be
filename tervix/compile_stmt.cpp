// The compiler: statements (control flow, declarations, sequences, work-area statements).
#include "tervix/function_compiler.h"

namespace tvx::compiler_detail {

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
                // The first branch of an IF reports the statement's own position; ELSEIF and CASE
                // branches each report theirs.
                line(s.kind == StmtKind::If && &br == &st.branches.front() ? s.pos : br.pos);
                std::vector<std::size_t> next;
                condJumpFalse(*br.cond, next);
                body(br.body);
                // Also emitted after the last branch, where it skips the ELSE body if there is
                // one. Statements leave the stack level, so the effect is 0.
                ends.push_back(emitJump(Op::Jump, 0));
                // Patched after the Jump above, so a false condition arrives at the next branch's
                // line, at the ELSE body or at the end.
                for (std::size_t j : next) patch(j);
            }
            if (st.hasElse) body(st.elseBody);
            for (std::size_t j : ends) patch(j);
            break;
        }
        case StmtKind::DoWhile: {
            const auto& st = static_cast<const WhileStmt&>(s);
            // Taken before line(), so every pass, including one started by LOOP, goes through the
            // DO WHILE line again before the test.
            const std::size_t top = here();
            line(s.pos);
            std::vector<std::size_t> exits;
            condJumpFalse(*st.cond, exits);
            loops_.push_back({});
            // Remembers how many sequences were open on entry, so that EXIT and LOOP close only
            // those opened inside the body.
            loops_.back().seqDepth = seqDepth_;
            body(st.body);
            LoopInfo loop = std::move(loops_.back());
            // The record is removed before the code after the loop is compiled, so that a later
            // EXIT belongs to the enclosing loop.
            loops_.pop_back();
            // LOOP goes backwards to the test, so it needs patchTo() with a known address; patch()
            // aims at the current position.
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
            // The jump passes by the SeqEnd of each sequence it leaves, so they are closed first.
            // In a loop entered at depth 1, an EXIT at depth 3 has two to close.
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
            // The count shares the operand with the newline flag in bit 23, so it has to fit in
            // the 23 bits below.
            if (n >= (1u << 23)) {
                error(s.pos, "too many values");
                break;
            }
            // Two values with a newline give 2 | 8388608, which is 8388610, and take two values
            // off the stack.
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
    // Expects argc arguments already pushed, in order. The call turns them into one result, which
    // is dropped, so the statement leaves the stack as it found it.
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
            // The six pushes must match the parameter order given above and the count handed to
            // callOf().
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
            // Each value is computed and stored before the next pair is begun, so a later WITH
            // expression reads fields already replaced by this statement.
            for (const auto& a : static_cast<const ReplaceStmt&>(s).assignments) {
                if (a.field && a.field->kind == ExprKind::AliasField) {
                    assignFromExpr(*a.field, a.value.get(), false);
                    continue;
                }
                // The field goes as its name in text, not as the value of a variable with that
                // name.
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
        // statement() sends seven kinds here and six have cases above, so this is CLOSE ALL.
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
            // `i < 10` becomes i, 10, LtJumpFalse in place of i, 10, Lt, JumpFalse. The
            // instruction consumes both operands whichever way it goes, hence -2.
            expr(*cond.args[0]);
            expr(*cond.args[1]);
            jumps.push_back(emitJump(fused, -2));
            return;
        }
    }
    if (cond.kind == ExprKind::And) {
        // Both halves jump to the same false target, so the right one runs only if the left held,
        // and no logical value is left on the stack. `a < b .AND. c > d` gives two fused jumps,
        // and the caller has to patch both.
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
                // Slots below numParams belong to parameters, so a LOCAL with a parameter's name
                // gets a slot of its own instead of reusing that one.
                if (old >= 0 && static_cast<std::uint32_t>(old) >= p_->numParams) {
                    slot = static_cast<std::uint32_t>(old);
                } else {
                    slot = newSlot(v.name);
                    // The name is entered before its initialiser is compiled, so a block in the
                    // initialiser can refer to the variable being declared.
                    locals_.push_back({key, slot});
                }
                // Without an initialiser no code is emitted, so repeating `LOCAL x` leaves the
                // value of x alone.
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
                // The size before the push is the position the new cell will have. The cell is
                // made while compiling, so each run of the routine uses the same one.
                const auto index = static_cast<std::uint32_t>(rt_.statics.size());
                rt_.statics.push_back(rt_.makeCell());
                p_->statics.push_back({v.name, index, false});
                if (v.init) inits.emplace_back(index, v.init.get());
            }
            if (!inits.empty()) {
                // One flag serves the whole declaration: its initialisers run together or are
                // skipped together.
                const auto flag = static_cast<std::uint32_t>(rt_.staticsDone.size());
                rt_.staticsDone.push_back(0);
                const std::size_t skip = emitJump(Op::StaticsOnce, 0);
                // StaticsOnce carries two operands, the skip target and this flag, so the word
                // must follow the jump directly, before any initialiser code.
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
                // A variable without an initialiser starts as nil; the declaring instruction
                // consumes the value.
                exprOrNil(v.init.get());
                emit(d.kind == StmtKind::Private ? Op::DeclPrivate : Op::DeclPublic,
                     symbol(upperCase(v.name)), -1);
                Symbol* declared = rt_.intern(v.name);
                // The first spelling met is the one kept; a later declaration in different letter
                // case does not change it.
                if (declared->spelling.empty()) declared->spelling = v.name;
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
    // The variable gets its start value before limit and step are evaluated, so `FOR i := 1 TO i +
    // 9` has the limit 10. Both are evaluated once, so changing their variables in the body does
    // not affect the loop.
    expr(*f.start);
    store(var);
    // ForInit, ForTest and ForBack are told only endSlot, so the step has to be found from it. The
    // two slots must stay together, with no other newSlot() call between them.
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
    // Replaces the variable's value with the outcome of the test, which the JumpFalse then
    // consumes.
    emit(Op::ForTest, endSlot, 0);
    const std::size_t exit = emitJump(Op::JumpFalse, -1);
    // ForBack makes the test itself and so returns here, past the first test. The longer form
    // below goes back to top and tests there.
    const std::size_t bodyStart = here();
    loops_.push_back({});
    loops_.back().seqDepth = seqDepth_;
    body(f.body);
    LoopInfo loop = std::move(loops_.back());
    loops_.pop_back();
    // LOOP arrives at the stepping code, not at top; otherwise the variable would never advance.
    for (std::size_t j : loop.continues) patch(j);
    if (var.kind == VarRef::Local && var.index < 0xffff && endSlot < 0xffff) {
        // One instruction steps, runs the FOR line's hook, tests and jumps back.
        p_->lines.add(static_cast<std::uint32_t>(here()), f.pos.line);
        emit(Op::ForBack, static_cast<std::uint32_t>(bodyStart), 0);
        // Two slot numbers share one 32-bit word, the variable in the low half: slot 3 with
        // endSlot 5 gives 3 | 327680, which is 327683. The limit checks above make sure that each
        // fits in 16 bits.
        word(var.index | (endSlot << 16));
        word(f.pos.line);
    } else {
        // Upvalues, statics, memory variables and very high slots are stepped with separate
        // instructions, using the step saved in its hidden slot.
        load(var);
        emit(Op::LoadLocal, stepSlot, 1);
        emit(Op::Add, 0, -1);
        store(var);
        emit(Op::Jump, static_cast<std::uint32_t>(top), 0);
    }
    // The failed first test lands here, as does ForBack when it does not jump back.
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
    // The iteration state takes two neighbouring slots. EachInit and EachNext name only the first,
    // so this second one must directly follow it.
    newSlot("");
    expr(*f.collection);
    emit(Op::EachInit, hidden, -1);
    const std::size_t top = here();
    line(f.pos);
    // Noted after line(), which may emit code of its own, so that it is the position of EachNext
    // itself.
    const std::size_t next = here();
    emit(Op::EachNext, hidden, 1);
    // Holds the place for the address EachNext goes to when the collection is used up; that is
    // known only after the body.
    word(0);
    store(var);
    loops_.push_back({});
    loops_.back().seqDepth = seqDepth_;
    body(f.body);
    LoopInfo loop = std::move(loops_.back());
    loops_.pop_back();
    // LOOP returns to the FOR EACH line, where the next element is fetched.
    for (std::size_t j : loop.continues) patchTo(j, top);
    emit(Op::Jump, static_cast<std::uint32_t>(top), 0);
    // Filled in after the backward Jump has been emitted, so the end of the collection leads past
    // the loop.
    p_->code[next + 1] = static_cast<std::uint32_t>(here());
    for (std::size_t j : loop.exits) patch(j);
}

void FunctionCompiler::sequence(const SequenceStmt& s) {
    line(s.pos);
    const std::size_t begin = emitJump(Op::SeqBegin, 0);
    // The depth is raised for the protected body only. An EXIT in the RECOVER part therefore does
    // not try to close this sequence, which has already ended.
    ++seqDepth_;
    body(s.body);
    --seqDepth_;
    emit(Op::SeqEnd, 0, 0);
    // A body that finishes normally skips the RECOVER code, where a value is expected on the
    // stack.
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
        // Without RECOVER the error value is dropped and execution goes on after the sequence.
        emit(Op::Pop, 0, -1);
    }
    patch(done);
}

}  // namespace tvx::compiler_detail
