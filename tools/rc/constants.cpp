/*
 * Collects constants from C++ headers by matching single lines against one pattern and evaluating
 * the value. Texts and numbers go into separate maps. A value may use only names already read, so
 * the order of the headers matters.
 */
#include "tools/rc/constants.h"

#include <fstream>
#include <regex>

#include "tools/rc/expression.h"
#include "tools/rc/preprocessor.h"

namespace rc {

void Constants::ReadHeader(const std::filesystem::path& header) {
    std::ifstream in(header);
    if (!in)
        throw CompileError(Location{header.string(), 0}, "cannot read the constants header");
    static const std::regex definition(
        R"(^\s*(?:inline\s+)?constexpr\s+[A-Za-z_][A-Za-z0-9_]*\s+([A-Za-z_][A-Za-z0-9_]*)(\[\])?\s*=\s*(.*);\s*(?://.*)?$)");
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::smatch match;
        if (!std::regex_match(line, match, definition))
            continue;
        Location where{header.string(), number};
        try {
            std::vector<Token> tokens = TokenizeLine(match[3].str(), where);
            if (match[2].matched) {
                // A text: u"..." is the identifier u followed by a string.
                if (tokens.size() == 2 && tokens[0].text == "u" && tokens[1].kind == TokenKind::String)
                    m_texts[match[1].str()] = tokens[1].string;
                continue;
            }
            // The expression reader needs an End token to stop at, and AtEnd below relies on it.
            tokens.push_back(Token{TokenKind::End, "", 0, u"", where});
            TokenCursor cursor(tokens);
            ExpressionReader reader(cursor, [this](const Token& name) { return Number(name.text); });
            std::int64_t value = reader.Read();
            // Tokens left over mean that only the front of the value was understood, so nothing is
            // stored.
            if (cursor.AtEnd())
                m_numbers[match[1].str()] = value;
        } catch (const CompileError&) {
            // A value this reader does not understand (a cast, a call): not a
            // name for scripts.
        }
    }
}

std::optional<std::int64_t> Constants::Number(const std::string& name) const {
    // An unknown name gives nullopt, which callers can tell from a constant whose value is 0.
    auto it = m_numbers.find(name);
    return it == m_numbers.end() ? std::nullopt : std::optional(it->second);
}

std::optional<std::u16string> Constants::Text(const std::string& name) const {
    auto it = m_texts.find(name);
    return it == m_texts.end() ? std::nullopt : std::optional(it->second);
}

} // namespace rc
