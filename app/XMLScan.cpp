#include "app/XMLScan.h"

#include "platform/core/chars.h"

namespace xmlscan {
namespace {

// The platform's space class, with the common ASCII cases first.
bool IsTextSpace(TCHAR c) { return c < 0x80 ? (c == 32 || (c >= 9 && c <= 13)) : platform::IsSpaceUnit(c); }

bool IsAsciiDigit(TCHAR c) { return c >= u'0' && c <= u'9'; }

struct Entity {
    const TCHAR* name; // with its ";", lower case
    int length;
    TCHAR character;
};
// In the order they are tried; "nbsp" is a plain space.
constexpr Entity kEntities[] = {{u"amp;", 4, u'&'},  {u"lt;", 3, u'<'},    {u"gt;", 3, u'>'},
                                {u"quot;", 5, u'"'}, {u"apos;", 5, u'\''}, {u"nbsp;", 5, u' '}};

bool MatchesWithoutCase(LPCTSTR pszText, LPCTSTR pszEnd, const Entity& entity) {
    if (pszEnd - pszText < entity.length)
        return false;
    for (int i = 0; i < entity.length; ++i) {
        TCHAR c = pszText[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<TCHAR>(c + 32);
        if (c != entity.name[i])
            return false;
    }
    return true;
}

// Decodes the reference at the "&" at pszText; returns the first character
// after it.
LPCTSTR DecodeReference(std::u16string& strOut, LPCTSTR pszText, LPCTSTR pszEnd) {
    LPCTSTR pszName = pszText + 1;
    for (const Entity& entity : kEntities)
        if (MatchesWithoutCase(pszName, pszEnd, entity)) {
            strOut += entity.character;
            return pszName + entity.length;
        }
    if (pszName == pszEnd || *pszName != u'#') {
        strOut += u'&';
        return pszName;
    }
    LPCTSTR psz = pszName + 1;
    if (psz < pszEnd && IsAsciiDigit(*psz)) {
        // One code unit: the number modulo 65536, summed so that no digit
        // count can overflow. A reference to 0 would cut the text short
        // wherever it is later used as a NUL-terminated string; it is dropped.
        std::uint32_t nValue = 0;
        for (; psz < pszEnd && IsAsciiDigit(*psz); ++psz)
            nValue = (nValue * 10 + static_cast<std::uint32_t>(*psz - u'0')) & 0xFFFF;
        if (nValue != 0)
            strOut += static_cast<TCHAR>(nValue);
    }
    // The rest of the reference (or any other "&#..." such as a hexadecimal
    // one) is dropped up to and including its ";".
    while (psz < pszEnd && *psz != u';')
        ++psz;
    return psz < pszEnd ? psz + 1 : psz;
}

} // namespace

void AppendDecoded(std::u16string& strOut, LPCTSTR pszText, LPCTSTR pszEnd) {
    const size_t nStart = strOut.size();
    // Decoding never lengthens a text, so one reservation serves the piece.
    strOut.reserve(nStart + static_cast<size_t>(pszEnd - pszText));
    while (pszText < pszEnd) {
        if (IsTextSpace(*pszText)) {
            do
                ++pszText;
            while (pszText < pszEnd && IsTextSpace(*pszText));
            if (strOut.size() > nStart)
                strOut += u' ';
        } else if (*pszText == u'&') {
            pszText = DecodeReference(strOut, pszText, pszEnd);
        } else {
            LPCTSTR pszRun = pszText;
            while (pszText < pszEnd && *pszText != u'&' && !IsTextSpace(*pszText))
                ++pszText;
            strOut.append(pszRun, static_cast<size_t>(pszText - pszRun));
        }
    }
}

LPCTSTR FindChar(LPCTSTR pszFrom, TCHAR cFind) {
    for (; *pszFrom; ++pszFrom)
        if (*pszFrom == cFind)
            return pszFrom;
    return nullptr;
}

LPCTSTR FindText(LPCTSTR pszFrom, LPCTSTR pszLiteral) {
    for (LPCTSTR psz = FindChar(pszFrom, *pszLiteral); psz; psz = FindChar(psz + 1, *pszLiteral)) {
        int i = 1;
        while (pszLiteral[i] && psz[i] == pszLiteral[i])
            ++i;
        if (!pszLiteral[i])
            return psz;
        if (!psz[i])
            return nullptr;
    }
    return nullptr;
}

BOOL SkipPast(LPCTSTR& pszCursor, LPCTSTR pszLiteral) {
    LPCTSTR psz = FindText(pszCursor, pszLiteral);
    if (!psz)
        return FALSE;
    pszCursor = psz + std::char_traits<TCHAR>::length(pszLiteral);
    return TRUE;
}

} // namespace xmlscan
