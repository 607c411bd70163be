// The syntax tree of a Tervix source file, as the parser builds it and the compiler reads it.
//
// Expressions share one node type whose fields are used per kind (listed at each kind);
// statements and declarations have a node type each. Every node knows where it starts
// (1-based line and byte column), so that errors and the line table can name it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tvx {

struct SourcePos {
    std::uint32_t line = 0;    // 1-based
    std::uint32_t column = 0;  // 1-based, in bytes (a tab is one column)
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

enum class ExprKind {
    Nil,          // NIL
    Logical,      // .T. / .F.: flag
    Number,       // number
    Text,         // text (the characters between the delimiters)
    ArrayLit,     // {a, b, ...}: args (an empty element `{1,,2}` is nullptr, meaning NIL)
    Block,        // {|p1, p2| e1, e2}: names = parameters, args = expressions,
                  // text = the block's source text from "{" to "}" as written
    Name,         // a bare name: text (spelling as written)
    Handle,       // \$HANDLE0000001A: number = the handle's value (only in debugger texts)
    Self,         // Self (also the receiver of `::x`)
    ByRef,        // @name as an argument: text = the variable's name
    Unary,        // op: "-", "+", "!" (also .NOT.); args[0]
    Binary,       // op: "+", "-", "*", "/", "%", "**" (also "^"), "=", "==", "!=" (also "<>",
                  // "#"), "<", "<=", ">", ">=", "$"; args[0], args[1]
    And,          // .AND.: args[0], args[1] (short-circuit)
    Or,           // .OR.: args[0], args[1] (short-circuit)
    Assign,       // op: ":=", "+=", "-=", "*=", "/=", "%=", "**=" (also "^="); args[0] the target
                  // (Name, Index, Send without arguments, AliasField, Macro, Handle), args[1]
    PreIncrement,   // ++x: args[0] a target as for Assign
    PreDecrement,   // --x
    PostIncrement,  // x++
    PostDecrement,  // x--
    Call,         // name(args): text = the function's name; args (an omitted argument is nullptr)
    Index,        // args[0][args[1]]; `a[i, j]` is parsed as Index(Index(a, i), j)
    Send,         // args[0]:text or args[0]:text(args[1..]): flag = true when written with
                  // parentheses. Without parentheses it reads (or, as a target, writes) an
                  // instance variable, calls a method without arguments, or casts to a super
                  // class of that name; which one is decided at run time.
    AliasField,   // alias->field: text = alias, name = field; `(expr)->field` has args[0] = the
                  // alias expression and an empty text
    Macro,        // &name: text = the variable's name; &(expr): args[0] = the expression
};

struct Expr {
    ExprKind kind = ExprKind::Nil;
    SourcePos pos;
    std::string text;              // name, text literal, function, message or alias
    std::string name;              // AliasField: the field's name
    std::string op;                // Unary, Binary, Assign: the operator as listed above
    double number = 0;             // Number, Handle
    bool flag = false;             // Logical value; Send written with parentheses
    std::vector<ExprPtr> args;     // operands, arguments, elements (nullptr = omitted)
    std::vector<std::string> names;  // Block parameters
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Body = std::vector<StmtPtr>;

enum class StmtKind {
    Expression,   // ExpressionStmt
    Local,        // DeclareStmt: LOCAL a := 1, b
    Static,       // DeclareStmt: STATIC inside a routine
    Private,      // DeclareStmt: PRIVATE p := 1 (an executable statement)
    Public,       // DeclareStmt: PUBLIC g := 1 (an executable statement)
    If,           // IfStmt
    DoWhile,      // WhileStmt
    For,          // ForStmt
    ForEach,      // ForEachStmt
    DoCase,       // IfStmt: the CASE branches, OTHERWISE as elseBody
    Exit,         // Stmt
    Loop,         // Stmt
    Return,       // ReturnStmt
    Quit,         // Stmt
    Print,        // PrintStmt: ? and ??
    Sequence,     // SequenceStmt
    // Work-area statements
    Use,          // UseStmt
    Select,       // SelectStmt
    Replace,      // ReplaceStmt
    AppendBlank,  // Stmt
    Delete,       // Stmt
    Recall,       // Stmt
    CloseAll,     // Stmt
};

struct Stmt {
    explicit Stmt(StmtKind k, SourcePos p) : kind(k), pos(p) {}
    virtual ~Stmt() = default;
    StmtKind kind;
    SourcePos pos;  // where the statement starts; its line is the statement's line
};

struct ExpressionStmt : Stmt {
    ExpressionStmt(SourcePos p, ExprPtr e) : Stmt(StmtKind::Expression, p), expr(std::move(e)) {}
    ExprPtr expr;
};

struct Declarator {
    std::string name;  // spelling as written
    ExprPtr init;      // nullptr: no initialiser
    SourcePos pos;
};

struct DeclareStmt : Stmt {
    using Stmt::Stmt;
    std::vector<Declarator> vars;
};

struct IfBranch {
    ExprPtr cond;
    Body body;
    SourcePos pos;  // of the IF / ELSEIF / CASE line
};

struct IfStmt : Stmt {  // also DO CASE
    using Stmt::Stmt;
    std::vector<IfBranch> branches;
    Body elseBody;
    bool hasElse = false;
    SourcePos elsePos;  // of the ELSE / OTHERWISE line
    SourcePos endPos;   // of ENDIF / ENDCASE
};

struct WhileStmt : Stmt {
    using Stmt::Stmt;
    ExprPtr cond;
    Body body;
    SourcePos endPos;  // of ENDDO
};

struct ForStmt : Stmt {
    using Stmt::Stmt;
    ExprPtr var;     // the loop variable: a Name (or another assignable target)
    ExprPtr start;
    ExprPtr end;
    ExprPtr step;    // nullptr: 1
    Body body;
    SourcePos endPos;  // of NEXT
};

struct ForEachStmt : Stmt {
    using Stmt::Stmt;
    ExprPtr var;
    ExprPtr collection;
    Body body;
    SourcePos endPos;
};

struct ReturnStmt : Stmt {
    using Stmt::Stmt;
    ExprPtr value;  // nullptr: RETURN alone
};

struct PrintStmt : Stmt {
    using Stmt::Stmt;
    bool newline = true;  // ? (true) or ?? (false)
    std::vector<ExprPtr> values;
};

struct SequenceStmt : Stmt {
    using Stmt::Stmt;
    Body body;
    bool hasRecover = false;
    std::string recoverVar;  // RECOVER USING name; empty when none
    SourcePos recoverPos;
    Body recoverBody;
    SourcePos endPos;  // of END SEQUENCE
};

struct UseStmt : Stmt {  // USE file [ALIAS name] [NEW] [READONLY]; USE alone closes
    using Stmt::Stmt;
    ExprPtr file;  // a bare name becomes a Text expression; (expr) stays an expression;
                   // nullptr for `USE` alone
    ExprPtr alias;  // a bare name becomes a Text expression; nullptr when none
    bool isNew = false;
    bool readOnly = false;
};

struct SelectStmt : Stmt {  // SELECT n | SELECT alias
    using Stmt::Stmt;
    ExprPtr area;  // a number, or a bare alias as a Text expression, or (expr)
};

struct ReplaceStmt : Stmt {  // REPLACE name WITH v [, name2 WITH v2]
    using Stmt::Stmt;
    struct Assignment {
        ExprPtr field;  // a Name or an AliasField
        ExprPtr value;
    };
    std::vector<Assignment> assignments;
};

// Routines: procedures, functions, INIT/EXIT procedures and method bodies.
enum class RoutineKind { Procedure, Function, InitProcedure, ExitProcedure, Method };

struct Routine {
    RoutineKind kind = RoutineKind::Procedure;
    std::string name;       // spelling as written
    std::string className;  // Method: the class written before ":" (METHOD Customer:show)
    std::vector<std::string> params;
    Body body;
    SourcePos pos;      // of the PROCEDURE / FUNCTION / METHOD line
    SourcePos endPos;   // where the routine ends (the line of the next routine, or the end)
};

struct ClassVar {
    std::string name;
    ExprPtr init;          // nullptr: NIL
    bool isClassVar = false;  // CLASS VAR
    SourcePos pos;
};

struct ClassMethod {
    std::string name;
    bool isClassMethod = false;  // CLASS METHOD
    SourcePos pos;
};

struct ClassDecl {
    std::string name;
    std::vector<std::string> superClasses;  // FROM A, B in declaration order
    std::vector<ClassVar> vars;
    std::vector<ClassMethod> methods;
    SourcePos pos;
};

// One parsed source file.
struct SourceFile {
    std::string path;                  // as given to the parser
    std::vector<Declarator> statics;   // file-wide STATIC declarations, in order
    std::vector<Routine> routines;     // in source order (methods included)
    std::vector<ClassDecl> classes;    // in source order
};

}  // namespace tvx
