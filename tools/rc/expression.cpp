/*
 * Evaluates an expression while reading it, with one method for each level of C's precedence. Each
 * method reads its operands through the next tighter level and then loops over its own operators,
 * which makes them group from the left: 10 - 3 - 2 is 5. All methods advance the same token cursor
 * and stop at the first token they cannot use, which the caller then sees.
 */
#include "tools/rc/expression.h"

namespace rc {

std::int64_t ExpressionReader::LogicalOr() {
    std::int64_t value = LogicalAnd();
    while (m_in.TakePunct("||")) {
        // The right side is read even when the left already decides, because its tokens have to be
        // consumed. An error in it is therefore still reported: 1 || 1 / 0 throws.
        std::int64_t right = LogicalAnd();
        value = (value || right) ? 1 : 0;
    }
    return value;
}

std::int64_t ExpressionReader::LogicalAnd() {
    std::int64_t value = BitOr();
    while (m_in.TakePunct("&&")) {
        std::int64_t right = BitOr();
        value = (value && right) ? 1 : 0;
    }
    return value;
}

std::int64_t ExpressionReader::BitOr() {
    std::int64_t value = BitXor();
    while (m_in.TakePunct("|"))
        value |= BitXor();
    return value;
}

std::int64_t ExpressionReader::BitXor() {
    std::int64_t value = BitAnd();
    while (m_in.TakePunct("^"))
        value ^= BitAnd();
    return value;
}

std::int64_t ExpressionReader::BitAnd() {
    std::int64_t value = Equality();
    while (m_in.TakePunct("&"))
        value &= Equality();
    return value;
}

std::int64_t ExpressionReader::Equality() {
    std::int64_t value = Relational();
    while (true) {
        if (m_in.TakePunct("=="))
            value = value == Relational();
        else if (m_in.TakePunct("!="))
            value = value != Relational();
        else
            return value;
    }
}

std::int64_t ExpressionReader::Relational() {
    std::int64_t value = Shift();
    while (true) {
        if (m_in.TakePunct("<"))
            value = value < Shift();
        else if (m_in.TakePunct(">"))
            value = value > Shift();
        else if (m_in.TakePunct("<="))
            value = value <= Shift();
        else if (m_in.TakePunct(">="))
            value = value >= Shift();
        else
            return value;
    }
}

std::int64_t ExpressionReader::Shift() {
    std::int64_t value = Additive();
    while (true) {
        // Shifting as unsigned avoids undefined behaviour for negative values, and the mask keeps
        // the count from 0 to 63: 1 << 65 gives 2.
        if (m_in.TakePunct("<<"))
            value = static_cast<std::int64_t>(static_cast<std::uint64_t>(value) << (Additive() & 63));
        else if (m_in.TakePunct(">>"))
            value >>= (Additive() & 63);
        else
            return value;
    }
}

std::int64_t ExpressionReader::Additive() {
    std::int64_t value = Multiplicative();
    while (true) {
        // Unsigned arithmetic wraps on overflow, where signed overflow would be undefined.
        if (m_in.TakePunct("+"))
            value = static_cast<std::int64_t>(static_cast<std::uint64_t>(value) + Multiplicative());
        else if (m_in.TakePunct("-"))
            value = static_cast<std::int64_t>(static_cast<std::uint64_t>(value) - Multiplicative());
        else
            return value;
    }
}

std::int64_t ExpressionReader::Multiplicative() {
    std::int64_t value = Unary();
    while (true) {
        // Looked at without taking the token, so that its position can be kept for the division
        // error.
        bool divide = m_in.IsPunct("/"), remainder = m_in.IsPunct("%");
        if (m_in.TakePunct("*")) {
            value = static_cast<std::int64_t>(static_cast<std::uint64_t>(value) * Unary());
        } else if (divide || remainder) {
            Location where = m_in.Next().where;
            std::int64_t right = Unary();
            if (right == 0)
                throw CompileError(where, "division by zero");
            value = divide ? value / right : value % right;
        } else {
            return value;
        }
    }
}

std::int64_t ExpressionReader::Unary() {
    // Recursion allows signs in a row, as in - -5. Subtracting as unsigned also covers the
    // smallest value, whose negation does not fit.
    if (m_in.TakePunct("-"))
        return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(Unary()));
    if (m_in.TakePunct("+"))
        return Unary();
    if (m_in.TakePunct("~"))
        return ~Unary();
    if (m_in.TakePunct("!"))
        return !Unary();
    return Primary();
}

std::int64_t ExpressionReader::Primary() {
    const Token& token = m_in.Peek();
    switch (token.kind) {
    case TokenKind::Number:
        m_in.Next();
        return token.value;
    case TokenKind::Identifier: {
        std::optional<std::int64_t> value = m_names(token);
        // The name is taken from the cursor only after it is found, so the error carries its own
        // position.
        if (!value)
            throw CompileError(token.where, "unknown name '" + token.text + "'");
        m_in.Next();
        return *value;
    }
    case TokenKind::Punct:
        if (token.text == "(") {
            m_in.Next();
            // Parentheses start again at the loosest level, so any operator may stand inside.
            std::int64_t value = Read();
            if (!m_in.TakePunct(")"))
                throw CompileError(m_in.Peek().where, "expected ')'");
            return value;
        }
        break;
    default:
        break;
    }
    throw CompileError(token.where, token.kind == TokenKind::End
                                        ? "unexpected end of file, expected a number"
                                        : "expected a number, found '" + token.text + "'");
}

} // namespace rc
