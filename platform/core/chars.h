// Character classes and case mapping on UTF-16 code units, for any script.
#pragma once

#include "platform/core/types.h"

namespace platform {

char16_t ToLowerUnit(char16_t c);
char16_t ToUpperUnit(char16_t c);
bool IsAlphaUnit(char16_t c);
// Decimal digits of any script ('0'-'9', Arabic-Indic, Devanagari, full-width, ...).
bool IsDigitUnit(char16_t c);
bool IsSpaceUnit(char16_t c);
bool IsAlnumUnit(char16_t c);

} // namespace platform

inline int _istalpha(TCHAR c) { return platform::IsAlphaUnit(c) ? 1 : 0; }
inline int _istdigit(TCHAR c) { return platform::IsDigitUnit(c) ? 1 : 0; }
inline int _istspace(TCHAR c) { return platform::IsSpaceUnit(c) ? 1 : 0; }
inline int _istalnum(TCHAR c) { return platform::IsAlnumUnit(c) ? 1 : 0; }
inline TCHAR _totlower(TCHAR c) { return platform::ToLowerUnit(c); }
inline TCHAR _totupper(TCHAR c) { return platform::ToUpperUnit(c); }
inline TCHAR towlower(TCHAR c) { return platform::ToLowerUnit(c); }
inline TCHAR towupper(TCHAR c) { return platform::ToUpperUnit(c); }
