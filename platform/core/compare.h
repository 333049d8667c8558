// Text comparison: CompareString and the lstrcmp family.
//
// Every locale compares the same way. The flags fold the texts before they
// are compared: NORM_IGNORECASE folds case in any script, NORM_IGNOREWIDTH maps
// full-width ASCII to ASCII and half-width katakana (with its voiced marks) to
// full-width, NORM_IGNOREKANATYPE maps hiragana to katakana. The folded texts
// are then ordered by code unit, except that a text that differs from another
// only in case sorts its lower-case letters first ("a" < "A" < "b"), as the
// device's linguistic order does.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/locale.h"
#include "platform/core/types.h"

constexpr DWORD NORM_IGNORECASE = 0x00000001;
constexpr DWORD NORM_IGNORENONSPACE = 0x00000002;
constexpr DWORD NORM_IGNORESYMBOLS = 0x00000004;
constexpr DWORD SORT_STRINGSORT = 0x00001000;
constexpr DWORD NORM_IGNOREKANATYPE = 0x00010000;
constexpr DWORD NORM_IGNOREWIDTH = 0x00020000;

constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_EQUAL = 2;
constexpr int CSTR_GREATER_THAN = 3;

// Lengths of -1 mean up to the terminating null. 0 on failure: a null text
// (ERROR_INVALID_PARAMETER) or a flag this layer does not apply
// (ERROR_INVALID_FLAGS; SORT_STRINGSORT is accepted and changes nothing).
int CompareString(LCID locale, DWORD flags, LPCTSTR a, int aLength, LPCTSTR b, int bLength);

// CompareString of the user's locale less 2: negative, 0 or positive.
int lstrcmp(LPCTSTR a, LPCTSTR b);
int lstrcmpi(LPCTSTR a, LPCTSTR b);

namespace platform {

// The text as CompareString sees it under the folding flags.
std::u16string FoldForComparison(std::u16string_view text, DWORD flags);

} // namespace platform
