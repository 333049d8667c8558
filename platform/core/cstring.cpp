/*
 * Implements CString's editing, searching and comparing on its one UTF-16 string, m_str. Positions
 * and counts are ints counted in code units, and searches give -1 when nothing is found. The
 * trimming and case methods change the text in place and return the object so that calls can be
 * chained, while the substring methods return new strings. Two protocols span several calls:
 * GetBuffer, then writing, then ReleaseBuffer; and Tokenize, whose position the caller keeps
 * between calls.
 */
#include "platform/core/cstring.h"

#include <algorithm>

#include "platform/core/chars.h"

namespace {

// A null set matches nothing, so SpanExcluding(nullptr) gives the whole text. The set ends at its
// null, so a null unit inside the text is never a member.
bool InSet(TCHAR c, const TCHAR* set) {
    if (!set)
        return false;
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}

} // namespace

// Growing pads with nulls and GetLength counts them until ReleaseBuffer cuts them off: "abc" after
// GetBuffer(10) has length 10, and an untouched ReleaseBuffer() brings it back to 3. A smaller
// minLength never shortens the text.
TCHAR* CString::GetBuffer(int minLength) {
    if (minLength > GetLength())
        m_str.resize(static_cast<size_t>(minLength));
    return m_str.data();
}

TCHAR* CString::GetBufferSetLength(int length) {
    m_str.resize(static_cast<size_t>(std::max(length, 0)));
    return m_str.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        size_t end = m_str.find(u'\0');
        if (end != std::u16string::npos)
            m_str.resize(end);
    } else {
        // Can only shorten: a length beyond the buffer is capped, since the units past it were
        // never written.
        m_str.resize(std::min(static_cast<size_t>(newLength), m_str.size()));
    }
}

CString CString::Left(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CString(m_str.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CString(m_str.substr(m_str.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    // first must be clamped before count, whose upper limit depends on it. Mid(2, 10) of "hello"
    // keeps first at 2, cuts count to 3 and gives "llo".
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_str.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::SpanIncluding(const TCHAR* set) const {
    size_t n = 0;
    while (n < m_str.size() && InSet(m_str[n], set))
        ++n;
    return CString(m_str.substr(0, n));
}

CString CString::SpanExcluding(const TCHAR* set) const {
    size_t n = 0;
    while (n < m_str.size() && !InSet(m_str[n], set))
        ++n;
    return CString(m_str.substr(0, n));
}

int CString::Find(TCHAR c, int start) const {
    // A start equal to the length is allowed: a character is not found there, but an empty sub is
    // found at that position.
    if (start < 0 || start > GetLength())
        return -1;
    size_t at = m_str.find(c, static_cast<size_t>(start));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const TCHAR* sub, int start) const {
    if (!sub || start < 0 || start > GetLength())
        return -1;
    size_t at = m_str.find(sub, static_cast<size_t>(start));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(TCHAR c) const {
    size_t at = m_str.rfind(c);
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(const TCHAR* set) const {
    for (size_t i = 0; i < m_str.size(); ++i)
        if (InSet(m_str[i], set))
            return static_cast<int>(i);
    return -1;
}

int CString::Replace(TCHAR from, TCHAR to) {
    int count = 0;
    for (auto& c : m_str)
        if (c == from) {
            c = to;
            ++count;
        }
    return count;
}

int CString::Replace(const TCHAR* from, const TCHAR* to) {
    // An empty search text would match at the same position forever.
    if (!from || !*from)
        return 0;
    std::u16string_view f(from);
    std::u16string_view t(to ? to : u"");
    std::u16string out;
    int count = 0;
    size_t pos = 0;
    for (;;) {
        size_t at = m_str.find(f, pos);
        if (at == std::u16string::npos)
            break;
        // The result is built apart from m_str, so inserted text is not searched again and from or
        // to may point into this string. Replacing "a" with "aa" in "aba" gives "aabaa" and a
        // count of 2.
        out.append(m_str, pos, at - pos);
        out.append(t);
        pos = at + f.size();
        ++count;
    }
    if (count) {
        out.append(m_str, pos);
        m_str = std::move(out);
    }
    return count;
}

int CString::Remove(TCHAR c) {
    size_t before = m_str.size();
    std::erase(m_str, c);
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int index, TCHAR c) {
    index = std::clamp(index, 0, GetLength());
    m_str.insert(m_str.begin() + index, c);
    return GetLength();
}

int CString::Insert(int index, const TCHAR* s) {
    index = std::clamp(index, 0, GetLength());
    if (s)
        m_str.insert(static_cast<size_t>(index), s);
    return GetLength();
}

int CString::Delete(int index, int count) {
    if (index < 0)
        index = 0;
    // Comparing count with the units left, rather than adding it to index, keeps a huge count from
    // overflowing.
    if (count > 0 && index < GetLength())
        m_str.erase(static_cast<size_t>(index), static_cast<size_t>(std::min(count, GetLength() - index)));
    return GetLength();
}

// Trimming the right end first leaves fewer units to move when the left end is erased.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(TCHAR c) { return TrimRight(c).TrimLeft(c); }
CString& CString::Trim(const TCHAR* set) { return TrimRight(set).TrimLeft(set); }

CString& CString::TrimLeft() {
    size_t n = 0;
    while (n < m_str.size() && platform::IsSpaceUnit(m_str[n]))
        ++n;
    m_str.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(TCHAR c) {
    size_t n = 0;
    while (n < m_str.size() && m_str[n] == c)
        ++n;
    m_str.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(const TCHAR* set) {
    size_t n = 0;
    while (n < m_str.size() && InSet(m_str[n], set))
        ++n;
    m_str.erase(0, n);
    return *this;
}

CString& CString::TrimRight() {
    while (!m_str.empty() && platform::IsSpaceUnit(m_str.back()))
        m_str.pop_back();
    return *this;
}

CString& CString::TrimRight(TCHAR c) {
    while (!m_str.empty() && m_str.back() == c)
        m_str.pop_back();
    return *this;
}

CString& CString::TrimRight(const TCHAR* set) {
    while (!m_str.empty() && InSet(m_str.back(), set))
        m_str.pop_back();
    return *this;
}

CString& CString::MakeLower() {
    for (auto& c : m_str)
        c = platform::ToLowerUnit(c);
    return *this;
}

CString& CString::MakeUpper() {
    for (auto& c : m_str)
        c = platform::ToUpperUnit(c);
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

int CString::Compare(const TCHAR* s) const {
    int r = m_str.compare(s ? s : u"");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The end of this text is read as 0, so the shorter text sorts first: "ab" against "A" differs at
// index 1 and gives 1. s is not read past its null, because the loop returns there at the latest.
int CString::CompareNoCase(const TCHAR* s) const {
    if (!s)
        s = u"";
    size_t i = 0;
    for (;; ++i) {
        TCHAR a = i < m_str.size() ? platform::ToLowerUnit(m_str[i]) : 0;
        TCHAR b = platform::ToLowerUnit(s[i]);
        if (a != b)
            return a < b ? -1 : 1;
        // s has ended; units still left in this text mean that it holds a null of its own and is
        // the longer one.
        if (!b)
            return i < m_str.size() ? 1 : 0;
    }
}

// Start with 0 and call until start is -1. For "a,,b" and the set ",", the calls give "a" with
// start 2, "b" with start 5, then an empty text with start -1. Empty fields are skipped and never
// returned.
CString CString::Tokenize(const TCHAR* set, int& start) const {
    if (start < 0)
        return CString();
    size_t pos = static_cast<size_t>(start);
    while (pos < m_str.size() && InSet(m_str[pos], set))
        ++pos;
    if (pos >= m_str.size()) {
        start = -1;
        return CString();
    }
    size_t end = pos;
    while (end < m_str.size() && !InSet(m_str[end], set))
        ++end;
    // Steps past the delimiter; after a last token this is one more than the length, which the
    // next call takes as the end.
    start = static_cast<int>(end + 1);
    return CString(m_str.substr(pos, end - pos));
}
