/*
 * Turns a script and the files it includes into one flat list of macro-expanded tokens, closed by
 * an end token. Each file is read whole, stripped of comments, joined into logical lines and taken
 * line by line: lines starting with # go to Directive, the others are tokenized and expanded into
 * m_out while the enclosing conditional is active. An #include reads the named file from within
 * Directive, so its tokens land at that point and its macros hold for the lines after it. Macros
 * and output are shared by all files, while open conditionals belong to one file.
 */
#include "tools/rc/preprocessor.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/core/utf8.h"
#include "tools/rc/expression.h"

namespace rc {

namespace {

constexpr int kMaxIncludeDepth = 32;

// The cast matters: the <cctype> functions are undefined for negative values, which bytes above
// 0x7F are where char is signed.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Replaces comments by blanks, keeping the line breaks of block comments so
// that line numbers stay right. Quotes are followed so that "//" in a text is
// no comment; a text ends at the end of its line at the latest.
std::string StripComments(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            out += c;
            // An escaped character is copied along with its backslash, so \" does not end the
            // text. A backslash before a line break is left alone so that the break still ends the
            // text on the next turn.
            if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n')
                out += text[++i];
            else if (c == '"' || c == '\n')
                inString = false;
        } else if (c == '"') {
            inString = true;
            out += c;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            // Stops on the line break, or at the end of the input. Since comments go before lines
            // are joined, a backslash at the end of a // comment vanishes with it and does not
            // continue the line.
            while (i < text.size() && text[i] != '\n')
                ++i;
            if (i < text.size())
                out += '\n';
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i += 2;
            out += ' ';
            while (i < text.size() && !(text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/')) {
                if (text[i] == '\n')
                    out += '\n';
                ++i;
            }
            ++i; // past the '/' (or the end)
        } else {
            out += c;
        }
    }
    return out;
}

// A line after joining; the number is that of its first physical line, so errors in a continued
// #define point at the line where it starts.
struct LogicalLine {
    std::string text;
    int line = 0;
};

// Physical lines joined where a line ends with a backslash.
std::vector<LogicalLine> SplitLines(const std::string& text) {
    std::vector<LogicalLine> lines;
    std::istringstream in(text);
    std::string physical;
    int number = 0;
    bool continued = false;
    while (std::getline(in, physical)) {
        ++number;
        // Files are read in binary, so a CRLF ending leaves a '\r' here. It must go before the
        // backslash test, or continuation would fail in such files.
        if (!physical.empty() && physical.back() == '\r')
            physical.pop_back();
        bool continues = !physical.empty() && physical.back() == '\\';
        if (continues)
            physical.pop_back();
        // True only after an earlier line was pushed, so back() is valid. A backslash on the last
        // line is simply dropped.
        if (continued)
            lines.back().text += physical;
        else
            lines.push_back({physical, number});
        continued = continues;
    }
    return lines;
}

// Value of a hexadecimal digit, or -1. ReadNumber uses it for decimal numbers too and rejects
// values not below the base.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A quoted text starting at text[i] == '"'; i ends past the closing quote.
// Escapes give code units directly; the other bytes are UTF-8.
std::u16string ReadString(const std::string& text, size_t& i, const Location& where) {
    std::u16string out;
    std::string pending; // UTF-8 bytes not yet converted
    // Converts the collected bytes in one go, since a character may take several of them. It has
    // to run before an escape's unit is appended, to keep the order; an escape in the middle of a
    // multi-byte character therefore fails as not UTF-8.
    auto flush = [&] {
        std::optional<std::u16string> units = platform::Utf8ToUtf16Strict(pending);
        if (!units)
            throw CompileError(where, "text is not UTF-8");
        out += *units;
        pending.clear();
    };
    ++i;
    while (true) {
        if (i >= text.size())
            throw CompileError(where, "unterminated text");
        char c = text[i++];
        if (c == '"') {
            // A doubled quote stands for one quote: "a""b" reads as a"b.
            if (i < text.size() && text[i] == '"') {
                pending += '"';
                ++i;
                continue;
            }
            break;
        }
        if (c != '\\') {
            pending += c;
            continue;
        }
        if (i >= text.size())
            throw CompileError(where, "unterminated text");
        char e = text[i++];
        char16_t unit = 0;
        switch (e) {
        case 'n':
            unit = u'\n';
            break;
        case 't':
            unit = u'\t';
            break;
        case 'r':
            unit = u'\r';
            break;
        case 'a':
            unit = 0x07;
            break;
        case 'b':
            unit = 0x08;
            break;
        case 'f':
            unit = 0x0C;
            break;
        case 'v':
            unit = 0x0B;
            break;
        case '\\':
            unit = u'\\';
            break;
        case '"':
            unit = u'"';
            break;
        case '\'':
            unit = u'\'';
            break;
        case '?':
            unit = u'?';
            break;
        case 'x': {
            int digits = 0, value = 0;
            // Takes at most four digits, so the value fits one code unit. A hexadecimal-looking
            // letter right after a short escape is swallowed: \x41B gives 0x41B, while \x0041B
            // gives 'A' and then 'B'.
            while (digits < 4 && i < text.size() && HexDigit(text[i]) >= 0) {
                value = value * 16 + HexDigit(text[i++]);
                ++digits;
            }
            if (digits == 0)
                throw CompileError(where, "\\x without hexadecimal digits");
            unit = static_cast<char16_t>(value);
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                int value = e - '0', digits = 1;
                // One to three octal digits, so \0 is a zero unit and \101 is 65, 'A'. The
                // largest, \777, is 511 and still fits.
                while (digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7') {
                    value = value * 8 + (text[i++] - '0');
                    ++digits;
                }
                unit = static_cast<char16_t>(value);
                break;
            }
            throw CompileError(where, std::string("unknown escape \\") + e);
        }
        flush();
        out += unit;
    }
    flush();
    return out;
}

// Reads a number starting at text[i], which the caller has checked to be a digit, and leaves i
// past it. The whole run of name characters is taken, so 12ab is one malformed number and not 12
// followed by a name. A leading zero does not mean octal here: 010 is ten.
Token ReadNumber(const std::string& text, size_t& i, const Location& where) {
    size_t start = i;
    while (i < text.size() && IsNameChar(text[i]))
        ++i;
    std::string spelling = text.substr(start, i - start);
    std::string digits = spelling;
    // Suffixes are dropped in any number and order; they have no effect on the value.
    while (!digits.empty() &&
           (digits.back() == 'L' || digits.back() == 'l' || digits.back() == 'U' || digits.back() == 'u'))
        digits.pop_back();
    int base = 10;
    size_t at = 0;
    // Needs a digit after the prefix. A bare 0x stays decimal and is rejected at the 'x'.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        at = 2;
    }
    std::uint64_t value = 0;
    if (at == digits.size())
        throw CompileError(where, "malformed number '" + spelling + "'");
    for (; at < digits.size(); ++at) {
        int digit = HexDigit(digits[at]);
        if (digit < 0 || digit >= base)
            throw CompileError(where, "malformed number '" + spelling + "'");
        value = value * base + digit;
        // Checked at each digit, so the 64-bit value can't overflow however long the number is.
        // 4294967295 passes, 4294967296 throws. A minus sign is a token of its own, so values here
        // are never negative.
        if (value > 0xFFFFFFFFull)
            throw CompileError(where, "number '" + spelling + "' does not fit in 32 bits");
    }
    Token token;
    token.kind = TokenKind::Number;
    token.text = spelling;
    token.value = static_cast<std::int64_t>(value);
    token.where = where;
    return token;
}

// The first match wins in TokenizeLine, so the two-character entries must stay ahead of their
// one-character beginnings; otherwise << would be read as two < tokens.
const char* const kPunctuators[] = {"||", "&&", "==", "!=", "<=", ">=", "<<", ">>", ",", "|", "&",
                                    "+",  "-",  "*",  "/",  "%",  "~",  "!",  "^",  "(", ")", "{",
                                    "}",  "<",  ">",  "=",  "?",  ":",  ";",  ".",  "[", "]", "#"};

} // namespace

// Splits one logical line into tokens that all carry the same place. No macros are replaced here;
// that is left to Expand, so the result can also be stored as a macro's replacement.
std::vector<Token> TokenizeLine(const std::string& text, const Location& where) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        Token token;
        token.where = where;
        // An L counts as a text prefix only directly before the quote, and must be tested before
        // names, or L"abc" would become the name L and a text. With or without it the text is
        // decoded the same way; token.text keeps the spelling with prefix and quotes.
        if (c == '"' || ((c == 'L' || c == 'l') && i + 1 < text.size() && text[i + 1] == '"')) {
            size_t start = i;
            if (c != '"')
                ++i;
            token.kind = TokenKind::String;
            token.string = ReadString(text, i, where);
            token.text = text.substr(start, i - start);
        } else if (IsNameStart(c)) {
            size_t start = i;
            while (i < text.size() && IsNameChar(text[i]))
                ++i;
            token.kind = TokenKind::Identifier;
            token.text = text.substr(start, i - start);
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            token = ReadNumber(text, i, where);
        } else {
            for (const char* p : kPunctuators) {
                if (text.compare(i, std::char_traits<char>::length(p), p) == 0) {
                    token.kind = TokenKind::Punct;
                    token.text = p;
                    i += token.text.size();
                    break;
                }
            }
            if (token.kind != TokenKind::Punct)
                throw CompileError(where, std::string("unexpected character '") + c + "'");
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

std::vector<Token> Preprocessor::Run(const std::filesystem::path& script) {
    m_out.clear();
    ReadFile(script, nullptr, 0);
    Token end;
    end.kind = TokenKind::End;
    end.where = m_out.empty() ? Location{script.string(), 1} : m_out.back().where;
    m_out.push_back(end);
    return std::move(m_out);
}

// Returns an empty path when nothing is found. An absolute name is tried as it is; otherwise the
// directory of the file `from` comes first if besideFirst is set, then the include directories in
// order.
std::filesystem::path Preprocessor::FindFile(const std::string& name, const std::filesystem::path& from,
                                             bool besideFirst) {
    std::filesystem::path wanted(name);
    if (wanted.is_absolute())
        return std::filesystem::exists(wanted) ? wanted : std::filesystem::path();
    if (besideFirst) {
        std::filesystem::path beside = from.parent_path() / wanted;
        if (std::filesystem::exists(beside))
            return beside;
    }
    for (const auto& dir : m_includeDirs)
        if (std::filesystem::exists(dir / wanted))
            return dir / wanted;
    return {};
}

// Appends the tokens of one file to m_out. includedFrom is null for the script itself, and
// otherwise tells where to report a file that can't be opened.
void Preprocessor::ReadFile(const std::filesystem::path& path, const Location* includedFrom, int depth) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (includedFrom)
            throw CompileError(*includedFrom, "cannot read '" + path.string() + "'");
        throw CompileError(Location{path.string(), 0}, "cannot read the script");
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A UTF-8 byte order mark would otherwise fail as an unexpected character on the first line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    // Recorded once per reading, so a file included twice is listed twice.
    m_files.push_back(path);

    // Local to this call, so an #if has to be closed in the file that opened it, and an included
    // file can't end a conditional of its includer.
    std::vector<Conditional> conditionals;
    for (const LogicalLine& line : SplitLines(StripComments(text))) {
        Location where{path.string(), line.line};
        size_t first = line.text.find_first_not_of(" \t\r\f\v");
        if (first == std::string::npos)
            continue;
        // Directives are passed on even in a skipped part, since Directive must follow the nesting
        // to find the matching #endif. Other skipped lines aren't tokenized, so they may hold
        // characters that would be errors elsewhere.
        if (line.text[first] == '#') {
            Directive(line.text.substr(first + 1), where, path, depth, conditionals);
            continue;
        }
        if (!conditionals.empty() && !conditionals.back().active)
            continue;
        for (const Token& token : TokenizeLine(line.text, where)) {
            std::set<std::string> expanding;
            Expand(token, m_out, expanding);
        }
    }
    // Names the innermost open conditional.
    if (!conditionals.empty())
        throw CompileError(conditionals.back().where, "#if without #endif");
}

// Carries out one line whose # has been removed. Conditionals are handled first, whether or not
// the part is active; everything after them takes effect only in an active part. A lone # does
// nothing.
void Preprocessor::Directive(const std::string& line, const Location& where,
                             const std::filesystem::path& file, int depth,
                             std::vector<Conditional>& conditionals) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos)
        return;
    size_t nameEnd = i;
    while (nameEnd < line.size() && IsNameChar(line[nameEnd]))
        ++nameEnd;
    std::string name = line.substr(i, nameEnd - i);
    std::string rest = line.substr(nameEnd);
    const bool active = conditionals.empty() || conditionals.back().active;

    // Called only where the name is needed, so a malformed #ifdef or #undef in a skipped part is
    // no error.
    auto singleName = [&]() {
        std::vector<Token> tokens = TokenizeLine(rest, where);
        if (tokens.size() != 1 || tokens[0].kind != TokenKind::Identifier)
            throw CompileError(where, "#" + name + " needs one name");
        return tokens[0].text;
    };

    if (name == "if" || name == "ifdef" || name == "ifndef") {
        Conditional c;
        c.where = where;
        c.parentActive = active;
        if (active) {
            // A skipped #if is not evaluated but is still pushed below, so that its #endif doesn't
            // close the outer one. For #ifndef the comparison with false turns the lookup around.
            if (name == "if")
                c.active = EvaluateCondition(rest, where);
            else
                c.active = m_macros.contains(singleName()) == (name == "ifdef");
        }
        // Remembers whether some branch has been taken, so later ones stay off: with #if 1, #elif
        // 1, #else, the first sets it and the other two become inactive.
        c.anyTaken = c.active;
        conditionals.push_back(c);
        return;
    }
    if (name == "elif" || name == "else" || name == "endif") {
        if (conditionals.empty())
            throw CompileError(where, "#" + name + " without #if");
        Conditional& c = conditionals.back();
        if (name == "endif") {
            conditionals.pop_back();
            return;
        }
        if (c.seenElse)
            throw CompileError(where, "#" + name + " after #else");
        if (name == "else") {
            c.seenElse = true;
            c.active = c.parentActive && !c.anyTaken;
        } else {
            // The condition is evaluated last, and only if this branch could be taken; a bad #elif
            // after a taken branch goes unnoticed.
            c.active = c.parentActive && !c.anyTaken && EvaluateCondition(rest, where);
        }
        c.anyTaken = c.anyTaken || c.active;
        return;
    }
    if (!active)
        return;

    if (name == "define") {
        size_t start = rest.find_first_not_of(" \t");
        if (start == std::string::npos || !IsNameStart(rest[start]))
            throw CompileError(where, "#define needs a name");
        size_t end = start;
        while (end < rest.size() && IsNameChar(rest[end]))
            ++end;
        // Only a parenthesis directly after the name means parameters: #define A (1) is a plain
        // macro with three tokens.
        if (end < rest.size() && rest[end] == '(')
            throw CompileError(where, "#define with parameters is not supported");
        // The replacement is kept unexpanded, so names in it get the meaning they have where the
        // macro is used. A new definition replaces the old one without an error, and an empty one
        // makes the name vanish from the output.
        m_macros[rest.substr(start, end - start)] = TokenizeLine(rest.substr(end), where);
    } else if (name == "undef") {
        m_macros.erase(singleName());
    } else if (name == "include") {
        size_t open = rest.find_first_not_of(" \t");
        // The opening character decides both the closing one and, below, whether the including
        // file's directory is searched. The name is taken as written: no escapes, no macros, and
        // what follows the closing character is ignored.
        char close = open == std::string::npos ? 0 : (rest[open] == '"' ? '"' : rest[open] == '<' ? '>' : 0);
        size_t closeAt = close ? rest.find(close, open + 1) : std::string::npos;
        if (closeAt == std::string::npos)
            throw CompileError(where, "#include needs a file name in quotes or angle brackets");
        std::string included = rest.substr(open + 1, closeAt - open - 1);
        std::filesystem::path found = FindFile(included, file, close == '"');
        if (found.empty())
            throw CompileError(where, "cannot find include file '" + included + "'");
        // The script has depth 0, so files down to depth 32 are read. This also ends a file that
        // keeps including itself.
        if (depth + 1 > kMaxIncludeDepth)
            throw CompileError(where, "includes nest too deep");
        ReadFile(found, &where, depth + 1);
    } else if (name == "error") {
        size_t start = rest.find_first_not_of(" \t");
        throw CompileError(where, "#error" + (start == std::string::npos ? "" : " " + rest.substr(start)));
    } else if (name != "pragma") {
        // With no name after the #, as in "#!", the message shows the offending character.
        throw CompileError(where, "unknown directive #" + (name.empty() ? line.substr(i, 1) : name));
    }
}

// Evaluates the condition of an #if or #elif. It handles `defined` before expanding anything,
// because a defined name would otherwise be replaced by its value before it could be looked up.
bool Preprocessor::EvaluateCondition(const std::string& text, const Location& where) {
    std::vector<Token> raw = TokenizeLine(text, where);
    std::vector<Token> tokens;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i].kind == TokenKind::Identifier && raw[i].text == "defined") {
            bool parens = i + 1 < raw.size() && raw[i + 1].kind == TokenKind::Punct && raw[i + 1].text == "(";
            size_t at = i + (parens ? 2 : 1);
            if (at >= raw.size() || raw[at].kind != TokenKind::Identifier ||
                (parens && (at + 1 >= raw.size() || raw[at + 1].text != ")")))
                throw CompileError(where, "defined needs a name");
            Token value = raw[i];
            value.kind = TokenKind::Number;
            value.value = m_macros.contains(raw[at].text) ? 1 : 0;
            tokens.push_back(value);
            // Skips to the last token used; the loop steps past it. For defined(X) at i = 0 the
            // name is at 2 and i becomes 3, the closing parenthesis.
            i = at + (parens ? 1 : 0);
            continue;
        }
        std::set<std::string> expanding;
        Expand(raw[i], tokens, expanding);
    }
    // Also reached when the macros in the condition expand to nothing.
    if (tokens.empty())
        throw CompileError(where, "#if needs a condition");
    Token end;
    end.where = where;
    tokens.push_back(end);
    TokenCursor cursor(tokens);
    // Names left after expansion count as 0, as in C.
    ExpressionReader reader(cursor, [](const Token&) { return std::optional<std::int64_t>(0); });
    std::int64_t value = reader.Read();
    // The whole line must form one expression; tokens left over, as in #if 1 2, are an error.
    if (!cursor.AtEnd())
        throw CompileError(where, "unexpected '" + cursor.Peek().text + "' in #if");
    return value != 0;
}

// Appends the token to out, or its full replacement if it is a macro. `expanding` holds the macros
// now being replaced, and a name found there is put out as it is, which ends cycles: with A
// defined as B and B as A, A gives B, then A again, and that A stays.
void Preprocessor::Expand(const Token& token, std::vector<Token>& out,
                          std::set<std::string>& expanding) const {
    auto macro = token.kind == TokenKind::Identifier ? m_macros.find(token.text) : m_macros.end();
    if (macro == m_macros.end() || expanding.contains(token.text)) {
        out.push_back(token);
        return;
    }
    expanding.insert(token.text);
    // Copied, since the place is changed to that of the use; errors then point at the line using
    // the macro and not at its definition.
    for (Token replacement : macro->second) {
        replacement.where = token.where;
        Expand(replacement, out, expanding);
    }
    // Taken out again so that the same macro can be expanded later in the same replacement, as in
    // a macro defined as A A.
    expanding.erase(token.text);
}

} // namespace rc
