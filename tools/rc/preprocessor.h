// The preprocessing of resource scripts: comments, #include, #define (names
// for token lists), #undef, #if/#ifdef/#ifndef/#elif/#else/#endif, #error;
// #pragma lines are ignored. Files are UTF-8 (a byte-order mark is skipped).
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/rc/tokens.h"

namespace rc {

class Preprocessor {
public:
    explicit Preprocessor(std::vector<std::filesystem::path> includeDirs)
        : m_includeDirs(std::move(includeDirs)) {}

    // The script's tokens with its includes read and its names replaced; the
    // last token is an End token.
    std::vector<Token> Run(const std::filesystem::path& script);

    // Every file read so far.
    const std::vector<std::filesystem::path>& Files() const { return m_files; }

    // Resolves a file named by the script: beside the file that names it, else
    // in the include folders. Empty when there is none.
    std::filesystem::path FindFile(const std::string& name, const std::filesystem::path& from,
                                   bool besideFirst);

private:
    struct Conditional {
        bool active = false;   // the current branch is taken (and so are all enclosing ones)
        bool anyTaken = false; // some branch of this #if was taken
        bool seenElse = false;
        bool parentActive = false;
        Location where;
    };

    void ReadFile(const std::filesystem::path& path, const Location* includedFrom, int depth);
    void Directive(const std::string& line, const Location& where, const std::filesystem::path& file,
                   int depth, std::vector<Conditional>& conditionals);
    bool EvaluateCondition(const std::string& text, const Location& where);
    void Expand(const Token& token, std::vector<Token>& out, std::set<std::string>& expanding) const;

    std::vector<std::filesystem::path> m_includeDirs;
    std::map<std::string, std::vector<Token>> m_macros;
    std::vector<std::filesystem::path> m_files;
    std::vector<Token> m_out;
};

// The tokens of one line of script text.
std::vector<Token> TokenizeLine(const std::string& text, const Location& where);

} // namespace rc
