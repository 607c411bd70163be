// Expressions: precedence climbing over the operators, lowest first:
//   := (and the compound assignments, right to left)
//   .OR.   .AND.   .NOT. / !   comparisons   + -   * / %   ** ^ (right to left)
//   unary - + ++ --   postfix: call, index, send, alias, x++ x--
#include "tervix/parser_impl.h"

namespace tvx::detail {

namespace {

// Builds expression trees by recursive descent, with one loop for the binary operators. Control
// runs from expression through binary, unary and postfix to primary, which goes back to expression
// for whatever stands inside parentheses, braces or argument lists. Each step returns an owned
// tree and leaves the first token it cannot use for its caller. Nesting is charged through enter
// and returned through leave, both for recursion and for chains built in a loop, and syntax errors
// leave by exception, freeing the partial trees on the way.
constexpr int kOr = 1;
constexpr int kAnd = 2;
constexpr int kNot = 3;
constexpr int kCompare = 4;
constexpr int kAdd = 5;
constexpr int kMultiply = 6;
constexpr int kPower = 7;

// Zero means the token is no binary operator, which ends the loop in binary. kNot is not returned
// here because `.NOT.` stands before its operand.
int precedenceOf(TokenKind kind) {
    switch (kind) {
        case TokenKind::OrOp:
            return kOr;
        case TokenKind::AndOp:
            return kAnd;
        case TokenKind::Equal:
        case TokenKind::EqualEqual:
        case TokenKind::NotEqual:
        case TokenKind::Less:
        case TokenKind::LessEqual:
        case TokenKind::Greater:
        case TokenKind::GreaterEqual:
        case TokenKind::Dollar:
            return kCompare;
        case TokenKind::Plus:
        case TokenKind::Minus:
            return kAdd;
        case TokenKind::Star:
        case TokenKind::Slash:
        case TokenKind::Percent:
            return kMultiply;
        case TokenKind::Power:
            return kPower;
        default:
            return 0;
    }
}

// An operator's name in the tree is its token's name: the lexer already gives spellings with
// the same meaning one kind ("<>" and "#" are "!=", "^" is "**", "^=" is "**=").
bool isAssignOp(TokenKind kind) {
    switch (kind) {
        case TokenKind::Assign:
        case TokenKind::PlusAssign:
        case TokenKind::MinusAssign:
        case TokenKind::StarAssign:
        case TokenKind::SlashAssign:
        case TokenKind::PercentAssign:
        case TokenKind::PowerAssign:
            return true;
        default:
            return false;
    }
}

ExprPtr node(ExprKind kind, SourcePos pos) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->pos = pos;
    return e;
}

// Operands go into args in source order. A null b adds no entry, so unary nodes have exactly one
// argument.
ExprPtr withArgs(ExprKind kind, SourcePos pos, ExprPtr a, ExprPtr b = nullptr) {
    ExprPtr e = node(kind, pos);
    e->args.push_back(std::move(a));
    if (b) e->args.push_back(std::move(b));
    return e;
}

}  // namespace

bool Parser::isTarget(const Expr& e) {
    switch (e.kind) {
        case ExprKind::Name:
        case ExprKind::Index:
        case ExprKind::AliasField:
        case ExprKind::Macro:
        case ExprKind::Handle:
            return true;
        case ExprKind::Send:
            // The flag marks a send written with parentheses: `o:x := 1` assigns, while `o:x() :=
            // 1` is refused.
            return !e.flag;
        default:
            return false;
    }
}

void Parser::checkTarget(const Expr& e) {
    if (!isTarget(e)) fail(e.pos, "invalid assignment target");
}

ExprPtr Parser::expression() {
    enter(peek().pos, kLevel);
    ExprPtr left = binary(kOr);
    if (isAssignOp(peek().kind)) {
        const std::string op(tokenKindName(take().kind));
        // The left side has been read as a whole operator expression by now, so `a + b := 1`
        // arrives as a sum and is refused at the position of `a`, before the right side is parsed.
        checkTarget(*left);
        // Recursion makes assignment group to the right: `a := b := 1` becomes a := (b := 1).
        ExprPtr right = expression();
        // The position is read before the call because function arguments have no fixed evaluation
        // order, and the move could empty left first. The same pattern recurs below.
        const SourcePos pos = left->pos;
        left = withArgs(ExprKind::Assign, pos, std::move(left), std::move(right));
        left->op = op;
    }
    leave(kLevel);
    return left;
}

// Reads one operand, then folds in operators that bind at least as tightly as minPrecedence. A
// weaker operator stays unread for the caller's loop.
ExprPtr Parser::binary(int minPrecedence) {
    ExprPtr left;
    if (minPrecedence <= kNot && (at(TokenKind::NotOp) || at(TokenKind::Bang))) {
        // At its own level `.NOT.` takes a whole comparison: `!a == b` is `!(a == b)`.
        const Token op = take();
        enter(op.pos, kLevel);
        // Passing kNot stops before `.AND.` and `.OR.`, so `!a .AND. b` is (!a) .AND. b. The right
        // side of `.AND.` is also read at level 3, so in `a .AND. !b == c` the `!` still covers
        // the comparison.
        left = withArgs(ExprKind::Unary, op.pos, binary(kNot));
        left->op = "!";
        leave(kLevel);
    } else {
        left = unary();
    }
    int links = 0;
    for (;;) {
        const int precedence = precedenceOf(peek().kind);
        if (precedence == 0 || precedence < minPrecedence) break;
        const Token op = take();
        // This unit is held until the loop ends, because each operator puts the tree built so far
        // one level deeper even though the loop does not recurse. The kLevel charge covers just
        // the parsing of the right side.
        enter(op.pos, 1);
        ++links;
        enter(op.pos, kLevel);
        // One level higher groups to the left: in `a - b - c` the right side is read at 6, stops
        // at the second minus (5), and the loop makes (a - b) - c. A power keeps level 7, so `a **
        // b ** c` is a ** (b ** c).
        ExprPtr right = binary(precedence == kPower ? kPower : precedence + 1);
        leave(kLevel);
        const SourcePos pos = left->pos;
        if (op.kind == TokenKind::AndOp || op.kind == TokenKind::OrOp) {
            left = withArgs(op.kind == TokenKind::AndOp ? ExprKind::And : ExprKind::Or, pos,
                            std::move(left), std::move(right));
        } else {
            left = withArgs(ExprKind::Binary, pos, std::move(left), std::move(right));
            left->op = std::string(tokenKindName(op.kind));
        }
    }
    leave(links);
    return left;
}

// Signs bind tighter than any binary operator, power included: `-2 ** 2` is (-2) ** 2, and `2 **
// -1` needs no parentheses.
ExprPtr Parser::unary() {
    const Token t = peek();
    switch (t.kind) {
        case TokenKind::Minus:
        case TokenKind::Plus:
        case TokenKind::Bang:
        case TokenKind::NotOp: {
            // Inside an operand of a higher operator, `!` takes only its own operand
            // (`a == !b`).
            take();
            enter(t.pos, kLevel);
            ExprPtr e = withArgs(ExprKind::Unary, t.pos, unary());
            leave(kLevel);
            e->op = t.kind == TokenKind::Minus ? "-" : t.kind == TokenKind::Plus ? "+" : "!";
            return e;
        }
        case TokenKind::PlusPlus:
        case TokenKind::MinusMinus: {
            take();
            enter(t.pos, kLevel);
            // The whole postfix chain is the target, so `++a[1]` increments the element. `++a++`
            // is refused, since a post-increment is not a target.
            ExprPtr target = postfix();
            leave(kLevel);
            checkTarget(*target);
            return withArgs(
                t.kind == TokenKind::PlusPlus ? ExprKind::PreIncrement : ExprKind::PreDecrement,
                t.pos, std::move(target));
        }
        default:
            return postfix();
    }
}

// Wraps the primary in one node per link, the innermost being the leftmost. The nodes take the
// position of the start of the chain, and the units counted in links are held until the chain
// ends.
ExprPtr Parser::postfix() {
    bool parenthesized = false;
    ExprPtr e = primary(parenthesized);
    int links = 0;
    for (;;) {
        const Token t = peek();
        if (t.kind == TokenKind::LBracket) {
            take();
            for (;;) {  // a[i, j] is a[i][j]
                enter(t.pos, 1);
                ++links;
                ExprPtr index = expression();
                const SourcePos pos = e->pos;
                e = withArgs(ExprKind::Index, pos, std::move(e), std::move(index));
                if (!at(TokenKind::Comma)) break;
                take();
            }
            expect(TokenKind::RBracket, "',' or ']'");
        } else if (t.kind == TokenKind::Colon) {
            take();
            const Token name = expectName("message name");
            enter(t.pos, 1);
            ++links;
            const SourcePos pos = e->pos;
            // args[0] is the receiver; arguments appends the message's own arguments after it.
            e = withArgs(ExprKind::Send, pos, std::move(e));
            e->text = std::string(name.text);
            if (at(TokenKind::LParen)) {
                take();
                // Set even when the parentheses are empty, since this is what tells `o:x()` from
                // the assignable `o:x`.
                e->flag = true;
                arguments(e->args, TokenKind::RParen, true);
            }
        } else if (t.kind == TokenKind::Arrow) {
            ExprPtr field = node(ExprKind::AliasField, e->pos);
            // The alias is a bare name, kept in text, or a parenthesized expression, kept in args.
            // `(a)->f` takes the second form although its tree is a plain name. Others, such as
            // `a[1]->f` or `a->b->c`, are refused at the arrow.
            if (e->kind == ExprKind::Name && !parenthesized) {
                field->text = e->text;
            } else if (parenthesized) {
                field->args.push_back(std::move(e));
            } else {
                unexpected(t);
            }
            take();
            field->name = std::string(expectName("field name").text);
            enter(t.pos, 1);
            ++links;
            e = std::move(field);
        } else if (t.kind == TokenKind::PlusPlus || t.kind == TokenKind::MinusMinus) {
            // A post-increment ends the chain, as its result cannot be indexed or sent a message
            // without parentheses.
            checkTarget(*e);
            take();
            const SourcePos pos = e->pos;
            e = withArgs(
                t.kind == TokenKind::PlusPlus ? ExprKind::PostIncrement : ExprKind::PostDecrement,
                pos, std::move(e));
            break;
        } else {
            break;
        }
        // From the second link on, the parentheses no longer enclose the whole operand, so
        // `(a)[1]->f` is not taken for a parenthesized alias.
        parenthesized = false;
    }
    leave(links);
    return e;
}

// The caller must pass parenthesized as false; it is set here but never cleared. The rescan yields
// a text or an error token instead of a bracket, so the recursion happens once.
ExprPtr Parser::primary(bool& parenthesized) {
    if (atOperandBracket()) return primary(parenthesized);  // `[` here opens a text
    const Token t = peek();
    switch (t.kind) {
        case TokenKind::Number: {
            take();
            ExprPtr e = node(ExprKind::Number, t.pos);
            e->number = t.number;
            return e;
        }
        case TokenKind::Text: {
            take();
            ExprPtr e = node(ExprKind::Text, t.pos);
            e->text = std::string(t.text);
            return e;
        }
        case TokenKind::True:
        case TokenKind::False: {
            take();
            ExprPtr e = node(ExprKind::Logical, t.pos);
            e->flag = t.kind == TokenKind::True;
            return e;
        }
        case TokenKind::Nil:
            take();
            return node(ExprKind::Nil, t.pos);
        case TokenKind::Handle: {
            if (program_ || origin_ != ExpressionOrigin::Debugger)
                fail(t.pos, "handle reference outside a debugger expression");
            take();
            ExprPtr e = node(ExprKind::Handle, t.pos);
            e->number = t.number;
            return e;
        }
        case TokenKind::Name: {
            take();
            // Unlike after `&`, a space makes no difference: `f (1)` is a call too. As this comes
            // before the SELF test, `Self(1)` is a call to that name.
            if (at(TokenKind::LParen)) {
                take();
                ExprPtr e = node(ExprKind::Call, t.pos);
                e->text = std::string(t.text);
                arguments(e->args, TokenKind::RParen, true);
                return e;
            }
            if (equalsWord(t.text, "SELF")) return node(ExprKind::Self, t.pos);
            ExprPtr e = node(ExprKind::Name, t.pos);
            e->text = std::string(t.text);
            return e;
        }
        case TokenKind::LParen: {
            take();
            ExprPtr e = expression();
            expect(TokenKind::RParen, "')'");
            // Parentheses leave no node in the tree, so this flag is how postfix learns of them.
            parenthesized = true;
            return e;
        }
        case TokenKind::LBrace: {
            take();
            if (at(TokenKind::Pipe)) return block(t);
            ExprPtr e = node(ExprKind::ArrayLit, t.pos);
            arguments(e->args, TokenKind::RBrace, false);
            return e;
        }
        case TokenKind::Amp: {
            take();
            ExprPtr e = node(ExprKind::Macro, t.pos);
            // The name or parenthesis must touch the `&`; with a space between them the macro is
            // refused.
            if (at(TokenKind::Name) && !peek().spaceBefore) {
                e->text = std::string(take().text);
            } else if (at(TokenKind::LParen) && !peek().spaceBefore) {
                take();
                e->args.push_back(expression());
                expect(TokenKind::RParen, "')'");
            } else {
                fail(peek().pos, "name or '(' expected after '&'");
            }
            return e;
        }
        case TokenKind::ColonColon: {
            // ::name is Self:name
            take();
            const Token name = expectName("message name");
            ExprPtr e = withArgs(ExprKind::Send, t.pos, node(ExprKind::Self, t.pos));
            e->text = std::string(name.text);
            if (at(TokenKind::LParen)) {
                take();
                e->flag = true;
                arguments(e->args, TokenKind::RParen, true);
            }
            return e;
        }
        case TokenKind::Newline:
        case TokenKind::End:
            // This message is clearer than the default's "unexpected end of line". Neither call
            // returns, so the switch needs no value after it.
            fail(t.pos, "expression expected");
        default:
            unexpected(t);
    }
}

// Expects the opening token to be taken already, and consumes the closing one. Entries are
// appended, so a receiver placed in args beforehand stays first. Without byRef an `@` reaches
// expression and is refused there.
void Parser::arguments(std::vector<ExprPtr>& args, TokenKind close, bool byRef) {
    // Returning here keeps `f()` at no arguments; the loop would add one null.
    if (at(close)) {
        take();
        return;
    }
    enter(peek().pos, kLevel);
    for (;;) {
        // Code that walks args must allow for null. In `f(1,)` the loop adds 1, takes the comma,
        // finds the close and adds a null, giving two arguments; `f(,)` gives two nulls.
        if (at(TokenKind::Comma) || at(close)) {
            args.push_back(nullptr);  // an omitted argument or element: NIL
        } else if (byRef && at(TokenKind::At)) {
            const Token at = take();
            ExprPtr e = node(ExprKind::ByRef, at.pos);
            // A reference takes a name and nothing more: in `f(@a[1])` the bracket fails the test
            // for a comma or the close.
            e->text = std::string(expectName("variable name after '@'").text);
            args.push_back(std::move(e));
        } else {
            args.push_back(expression());
        }
        if (!at(TokenKind::Comma)) break;
        take();
    }
    expect(close, close == TokenKind::RParen ? "',' or ')'" : "',' or '}'");
    leave(kLevel);
}

// Entered with the first bar as the current token and open being the brace before it. Parameter
// names go into names and the body's comma-separated expressions into args.
ExprPtr Parser::block(const Token& open) {
    take();  // the first '|'
    enter(open.pos, kLevel);
    ExprPtr e = node(ExprKind::Block, open.pos);
    if (!at(TokenKind::Pipe)) {
        for (;;) {
            e->names.push_back(std::string(expectName("parameter name").text));
            if (!at(TokenKind::Comma)) break;
            take();
        }
    }
    expect(TokenKind::Pipe, "',' or '|'");
    for (;;) {
        // The body needs at least one expression, so `{||}` is refused at the brace.
        e->args.push_back(expression());
        if (!at(TokenKind::Comma)) break;
        take();
    }
    const Token close = expect(TokenKind::RBrace, "',' or '}'");
    // The source is kept verbatim with both braces: an open at offset 10 and a one-byte close at
    // 18 give 18 + 1 - 10 = 9 bytes. The copy does not depend on the source buffer's lifetime.
    e->text =
        std::string(lexer_.source().substr(open.offset, close.offset + close.length - open.offset));
    leave(kLevel);
    return e;
}

}  // namespace tvx::detail
