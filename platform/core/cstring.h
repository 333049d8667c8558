// CString: the class library's string of UTF-16 code units.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/format.h"
#include "platform/core/types.h"

// A value type that owns its text in m_str and converts implicitly from and to null-terminated
// pointers. A null pointer counts as an empty text throughout. The text may hold nulls of its own:
// GetLength counts them, but code that reads it through a plain pointer stops at the first one.
class CString {
public:
    CString() = default;
    CString(const TCHAR* s) : m_str(s ? s : u"") {}
    // Copies exactly length units, nulls included, so s must have that many to read; a negative
    // length gives an empty text.
    CString(const TCHAR* s, int length) : m_str(s ? std::u16string(s, length > 0 ? length : 0) : u"") {}
    // A repeat of 0 or less gives an empty text.
    CString(TCHAR c, int repeat = 1) : m_str(repeat > 0 ? repeat : 0, c) {}
    CString(std::u16string s) : m_str(std::move(s)) {}
    CString(std::u16string_view s) : m_str(s) {}
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const TCHAR* s) {
        m_str = s ? s : u"";
        return *this;
    }
    CString& operator=(TCHAR c) {
        m_str.assign(1, c);
        return *this;
    }

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    // at() throws std::out_of_range for a bad index. A negative i becomes a huge size_t and throws
    // as well, and so does i equal to the length.
    TCHAR GetAt(int i) const { return m_str.at(static_cast<size_t>(i)); }
    void SetAt(int i, TCHAR c) { m_str.at(static_cast<size_t>(i)) = c; }
    TCHAR operator[](int i) const { return GetAt(i); }
    // The pointer belongs to this object and lasts until the text is changed or the object is
    // destroyed, so one taken from a temporary must not be kept.
    operator const TCHAR*() const { return m_str.c_str(); }
    const TCHAR* GetString() const { return m_str.c_str(); }
    const std::u16string& str() const { return m_str; }
    // Covers the whole text, including nulls inside it, but like the pointer it must not outlive a
    // change.
    std::u16string_view view() const { return m_str; }

    // A writable buffer of at least minLength units; ReleaseBuffer(-1) ends the
    // text at its first null, ReleaseBuffer(n) at n units.
    TCHAR* GetBuffer(int minLength = 0);
    // Sets the length to exactly this many units, cutting or padding with nulls; a negative length
    // counts as 0. ReleaseBuffer is needed only if fewer units are then filled.
    TCHAR* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    // Substrings clamp their arguments to the text, as the class library does.
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString SpanIncluding(const TCHAR* set) const;
    CString SpanExcluding(const TCHAR* set) const;

    int Find(TCHAR c, int start = 0) const;
    int Find(const TCHAR* sub, int start = 0) const;
    int ReverseFind(TCHAR c) const;
    int FindOneOf(const TCHAR* set) const;

    int Replace(TCHAR from, TCHAR to);
    int Replace(const TCHAR* from, const TCHAR* to);
    int Remove(TCHAR c);
    int Insert(int index, TCHAR c);
    int Insert(int index, const TCHAR* s);
    // A negative index counts as 0 without reducing count. The return value is the new length, as
    // with Insert.
    int Delete(int index, int count = 1);

    CString& Trim();
    CString& Trim(TCHAR c);
    CString& Trim(const TCHAR* set);
    CString& TrimLeft();
    CString& TrimLeft(TCHAR c);
    CString& TrimLeft(const TCHAR* set);
    CString& TrimRight();
    CString& TrimRight(TCHAR c);
    CString& TrimRight(const TCHAR* set);

    CString& MakeLower();
    CString& MakeUpper();
    CString& MakeReverse();

    // Ordinal comparison of code units; CompareNoCase folds case unit by unit.
    int Compare(const TCHAR* s) const;
    int CompareNoCase(const TCHAR* s) const;

    // Splits at any character of the set, skipping leading delimiters; returns
    // an empty text and sets start to -1 at the end.
    CString Tokenize(const TCHAR* set, int& start) const;

    // The new text is complete before m_str is assigned, so this string may be one of its own
    // arguments.
    template <typename... Args> void Format(const TCHAR* format, const Args&... args) {
        m_str = platform::Format(format ? format : u"", args...);
    }
    template <typename... Args> void AppendFormat(const TCHAR* format, const Args&... args) {
        m_str += platform::Format(format ? format : u"", args...);
    }

    // The text of a string-table entry; FALSE (and an empty text) when there is none.
    BOOL LoadString(UINT id);

    CString& operator+=(const CString& s) {
        m_str += s.m_str;
        return *this;
    }
    // A null pointer adds nothing; appending it to m_str directly would be undefined.
    CString& operator+=(const TCHAR* s) {
        if (s)
            m_str += s;
        return *this;
    }
    CString& operator+=(TCHAR c) {
        m_str += c;
        return *this;
    }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
    friend CString operator+(const CString& a, const TCHAR* b) { return CString(a.m_str + (b ? b : u"")); }
    friend CString operator+(const TCHAR* a, const CString& b) {
        return CString(std::u16string(a ? a : u"") + b.m_str);
    }
    friend CString operator+(const CString& a, TCHAR b) { return CString(a.m_str + b); }
    friend CString operator+(TCHAR a, const CString& b) { return CString(a + b.m_str); }

    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    // An exact match for pointers. Without it, s == u"x" would be ambiguous, since either side
    // could be converted to the other's type.
    friend bool operator==(const CString& a, const TCHAR* b) { return a.m_str == (b ? b : u""); }
    // Orders by code unit with case significant, so "B" (0x42) comes before "a" (0x61), whereas
    // lstrcmp puts "a" first.
    friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }
    friend bool operator>(const CString& a, const CString& b) { return a.m_str > b.m_str; }
    friend bool operator<=(const CString& a, const CString& b) { return a.m_str <= b.m_str; }
    friend bool operator>=(const CString& a, const CString& b) { return a.m_str >= b.m_str; }

private:
    std::u16string m_str;
};

// Lets CString be a key in the standard unordered containers. It hashes the same string that
// operator== compares, so equal keys get equal hashes.
template <> struct std::hash<CString> {
    size_t operator()(const CString& s) const noexcept { return std::hash<std::u16string>()(s.str()); }
};
