/*
 * Compares names one UTF-16 unit at a time after lowering each, so folding never changes a name's
 * length. MatchWildcard folds both texts before handing them to Match, which compares exactly.
 */
#include "platform/fs/names.h"

#include "platform/core/chars.h"

namespace platform::fs {
namespace {

// "*" and "?" with backtracking over the last star only, which is enough for
// a single level of wildcards; both texts are already folded.
bool Match(std::u16string_view name, std::u16string_view pattern) {
    size_t n = 0, p = 0;
    size_t starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            // Remembers the star and first lets it match nothing. On a later mismatch the star
            // takes one more unit and matching resumes behind it: for "abcb" against "*b", the "b"
            // at index 1 fails to end the name, so the star grows to "abc" and the last "b"
            // matches.
            starP = p++;
            starN = n;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over at the end match the empty rest.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

std::u16string FoldCase(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded)
        c = ToLowerUnit(c);
    return folded;
}

bool NamesEqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToLowerUnit(a[i]) != ToLowerUnit(b[i]))
            return false;
    return true;
}

bool MatchWildcard(std::u16string_view name, std::u16string_view pattern) {
    std::u16string n = FoldCase(name);
    std::u16string p = FoldCase(pattern);
    if (Match(n, p))
        return true;
    std::u16string_view tail = u".*";
    // "*.*" fails on "readme" for want of a dot, so the tail is dropped and "*" matches. "a.b"
    // holds a dot and gets no second try.
    bool dotStarTail = p.size() >= 2 && std::u16string_view(p).substr(p.size() - 2) == tail;
    return dotStarTail && n.find(u'.') == std::u16string::npos &&
           Match(n, std::u16string_view(p).substr(0, p.size() - 2));
}

bool HasWildcards(std::u16string_view pattern) {
    return pattern.find_first_of(u"*?") != std::u16string_view::npos;
}

} // namespace platform::fs
