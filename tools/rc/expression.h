// Integer expressions of resource scripts and of #if lines, with C's operators
// and precedence, evaluated in 64 bits.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "tools/rc/tokens.h"

namespace rc {

// The value of an identifier in an expression; std::nullopt makes the
// expression an error ("unknown name").
using NameValue = std::function<std::optional<std::int64_t>(const Token&)>;

class ExpressionReader {
public:
    ExpressionReader(TokenCursor& cursor, NameValue names) : m_in(cursor), m_names(std::move(names)) {}

    std::int64_t Read() { return LogicalOr(); }
    // Everything that binds tighter than "|": the items of a style list.
    std::int64_t ReadBitXor() { return BitXor(); }

private:
    std::int64_t LogicalOr();
    std::int64_t LogicalAnd();
    std::int64_t BitOr();
    std::int64_t BitXor();
    std::int64_t BitAnd();
    std::int64_t Equality();
    std::int64_t Relational();
    std::int64_t Shift();
    std::int64_t Additive();
    std::int64_t Multiplicative();
    std::int64_t Unary();
    std::int64_t Primary();

    TokenCursor& m_in;
    NameValue m_names;
};

} // namespace rc
