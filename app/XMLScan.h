// Scanning steps shared by the XML reader's classes. Every search stops at
// the text's NUL.
#pragma once

#include <string>

#include "platform/core/types.h"

namespace xmlscan {

// The first occurrence at or after pszFrom; NULL when there is none.
LPCTSTR FindChar(LPCTSTR pszFrom, TCHAR cFind);
LPCTSTR FindText(LPCTSTR pszFrom, LPCTSTR pszLiteral);

// Moves the cursor past the next occurrence of the literal; FALSE (cursor
// unmoved) when there is none.
BOOL SkipPast(LPCTSTR& pszCursor, LPCTSTR pszLiteral);

// Appends the decoded text of [pszText, pszEnd), as CXMLNode::DecodeText
// decodes it, to strOut.
void AppendDecoded(std::u16string& strOut, LPCTSTR pszText, LPCTSTR pszEnd);

} // namespace xmlscan
