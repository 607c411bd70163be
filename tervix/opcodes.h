// The instruction set of the virtual machine. An instruction is one 32-bit word: the opcode
// in the low 8 bits and an operand A in the high 24 bits; a few instructions take a second
// word (noted below). The machine is stack based; locals live in the frame's slots.
#pragma once

#include <cstdint>

namespace tvx {

#define TVX_OPCODES(X)                                                                       \
    X(Nop)  /* */                                                                            \
    X(Line) /* A = line: a statement starts (the hook; also a safe point)        */          \
    X(PushNil)                                                                               \
    X(PushTrue)                                                                              \
    X(PushFalse)                                                                             \
    X(PushInt)   /* A = signed 24-bit whole number                                    */     \
    X(PushConst) /* A = constant index                                                */     \
    X(Pop)                                                                                   \
    X(Dup)                                                                                   \
    X(Dup2)       /* a b -> a b a b                                                    */    \
    X(LoadLocal)  /* A = slot                                                          */    \
    X(StoreLocal) /* A = slot; pops                                                    */    \
    X(LoadUpval)  /* A = upvalue index                                                 */    \
    X(StoreUpval)                                                                            \
    X(LoadStatic) /* A = static index                                                  */    \
    X(StoreStatic)                                                                           \
    X(LoadMemvar) /* A = constant index of the name (privates, publics, then fields)  */     \
    X(StoreMemvar)                                                                           \
    X(LoadField) /* A = constant of the field name; 2nd word: alias constant or ~0   */      \
    X(StoreField)                                                                            \
    X(LoadHandle) /* A = constant index of the handle number (debugger texts)          */    \
    X(StoreHandle)                                                                           \
    X(LoadSelf)                                                                              \
    X(RefLocal) /* @x: push a reference to local slot A                              */      \
    X(RefUpval)                                                                              \
    X(RefStatic)                                                                             \
    X(RefMemvar)                                                                             \
    X(Add)                                                                                   \
    X(Sub)                                                                                   \
    X(Mul)                                                                                   \
    X(Div)                                                                                   \
    X(Mod)                                                                                   \
    X(Pow)                                                                                   \
    X(Neg)                                                                                   \
    X(Plus) /* unary + : checks a number                                         */          \
    X(Not)                                                                                   \
    X(ExactEq) /* ==                                                                */       \
    X(Eq)      /* =                                                                 */       \
    X(Ne)      /* != <> #                                                           */       \
    X(Lt)                                                                                    \
    X(Le)                                                                                    \
    X(Gt)                                                                                    \
    X(Ge)                                                                                    \
    X(Contains)  /* $                                                                 */     \
    X(Jump)      /* A = target pc                                                     */     \
    X(JumpFalse) /* pops a logical                                                    */     \
    X(JumpTrue)                                                                              \
    X(AndJump)      /* .AND.: false -> jump keeping it, true -> pop                       */ \
    X(OrJump)       /* .OR.: true -> jump keeping it, false -> pop                        */ \
    X(CheckLogical) /* the right side of .AND./.OR. must be logical                       */ \
    X(Call)         /* A = argument count; 2nd word = constant index of the name          */ \
    X(Send)         /* A = argument count; 2nd word = name constant | cache slot << 16    */ \
    X(SendSet)      /* obj value -> value; 2nd word as Send (assigns the instance var)    */ \
    X(MakeArray)    /* A = element count                                                 */  \
    X(Index)        /* a i -> a[i]                                                       */  \
    X(StoreIndex)   /* a i v -> v                                                        */  \
    X(MakeBlock)    /* A = nested proto index                                            */  \
    X(Return)       /* returns the top value                                             */  \
    X(ReturnNil)                                                                             \
    X(Print) /* A = count | newline << 23                                         */         \
    X(Quit)                                                                                  \
    X(SeqBegin)    /* A = recover pc                                                    */   \
    X(SeqEnd)      /* drops the innermost handler                                       */   \
    X(DeclPrivate) /* A = name constant; pops the value                                 */   \
    X(DeclPublic)                                                                            \
    X(StaticsOnce) /* A = jump target when done; 2nd word = the statement's done flag   */   \
    X(MacroLoad)   /* text -> value                                                     */   \
    X(MacroStore)  /* text value -> value                                               */   \
    X(ForInit)     /* A = slot of end (step in A+1): checks the step is a nonzero number*/   \
    X(ForTest)     /* var -> logical, with end/step in slots A, A+1                     */   \
    X(EachInit)    /* A = hidden slot pair (collection, position); pops the collection  */   \
    X(EachNext)    /* A = hidden slot; 2nd word = exit pc; pushes the next element      */   \
    X(IncLocal)    /* A = slot: adds 1 to a local number in place                       */   \
    X(AddToLocal)  /* A = slot: pops a value and adds it to the local (local += value)   */  \
    X(DecLocal)                                                                              \
    X(AddLocalSlot) /* A = slot; 2nd word = slot: local += local (FOR steps)           */    \
    X(LtJumpFalse)  /* a b: jumps to A unless a < b (numbers fast path)                  */  \
    X(LeJumpFalse)                                                                           \
    X(GtJumpFalse)                                                                           \
    X(GeJumpFalse)                                                                           \
    X(ForBack) /* FOR's back edge: A = body start; 2nd word = var slot | end slot   */       \
               /* << 16 (step in end + 1); 3rd word = the FOR's line (the hook)     */       \
    X(BreakLine) /* a Line holding a debugger's breakpoint: always the hook (patched  */     \
                 /* in and out by tervix/debug/ at run time, never in an image)       */

enum class Op : std::uint8_t {
#define TVX_OP_ENUM(name) name,
    TVX_OPCODES(TVX_OP_ENUM)
#undef TVX_OP_ENUM
        Count
};

inline constexpr std::uint32_t encode(Op op, std::uint32_t a = 0) {
    return static_cast<std::uint32_t>(op) | (a << 8);
}
inline constexpr Op opOf(std::uint32_t w) { return static_cast<Op>(w & 0xff); }
inline constexpr std::uint32_t argOf(std::uint32_t w) { return w >> 8; }
inline constexpr std::int32_t signedArgOf(std::uint32_t w) {
    return static_cast<std::int32_t>(w) >> 8;
}

// The number of words an instruction takes (the opcode word included).
inline constexpr int instructionLength(Op op) {
    if (op == Op::ForBack) return 3;
    return op == Op::Call || op == Op::Send || op == Op::SendSet || op == Op::LoadField ||
                   op == Op::StoreField || op == Op::EachNext || op == Op::AddLocalSlot ||
                   op == Op::StaticsOnce
               ? 2
               : 1;
}

}  // namespace tvx
