// The tokens of a resource script after preprocessing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/rc/script.h"

namespace rc {

enum class TokenKind { Identifier, Number, String, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;       // an identifier's or punctuator's spelling, a number as written
    std::int64_t value = 0; // a number's value
    std::u16string string;  // a string literal's text, escapes resolved
    Location where;
};

// Reading position in a token list that ends with an End token.
class TokenCursor {
public:
    explicit TokenCursor(const std::vector<Token>& tokens) : m_tokens(tokens) {}

    const Token& Peek(size_t ahead = 0) const {
        size_t at = m_pos + ahead;
        return at < m_tokens.size() ? m_tokens[at] : m_tokens.back();
    }
    const Token& Next() {
        const Token& token = Peek();
        if (m_pos < m_tokens.size() - 1)
            ++m_pos;
        return token;
    }
    bool AtEnd() const { return Peek().kind == TokenKind::End; }
    bool IsPunct(const char* spelling) const {
        return Peek().kind == TokenKind::Punct && Peek().text == spelling;
    }
    bool TakePunct(const char* spelling) {
        if (!IsPunct(spelling))
            return false;
        Next();
        return true;
    }

private:
    const std::vector<Token>& m_tokens;
    size_t m_pos = 0;
};

} // namespace rc
