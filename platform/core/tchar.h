// The run-time library's string functions on TCHAR (UTF-16 units).
//
// Integers read with the device's sizes: long is 32 bits. Conversions skip
// leading blanks, take a sign and, for base 16 or 0, a "0x"; out-of-range
// values saturate with errno set to ERANGE. The printf-style functions go
// through the type-safe formatter and never write past the buffer: they only
// take arrays or an explicit size, always end the text with a null, and return
// -1 when the text had to be cut.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/format.h"
#include "platform/core/types.h"

size_t _tcslen(const TCHAR* s);
size_t wcslen(const WCHAR* s);
int lstrlen(LPCTSTR s); // 0 for a null text

int _tcscmp(const TCHAR* a, const TCHAR* b);
int _tcsncmp(const TCHAR* a, const TCHAR* b, size_t count);
// Compare the lower-case mappings unit by unit.
int _tcsicmp(const TCHAR* a, const TCHAR* b);
int _tcsnicmp(const TCHAR* a, const TCHAR* b, size_t count);
inline int wcscmp(const WCHAR* a, const WCHAR* b) { return _tcscmp(a, b); }
inline int _wcsicmp(const WCHAR* a, const WCHAR* b) { return _tcsicmp(a, b); }
inline int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count) { return _tcsnicmp(a, b, count); }

const TCHAR* _tcschr(const TCHAR* s, TCHAR c);
const TCHAR* _tcsrchr(const TCHAR* s, TCHAR c);
const TCHAR* _tcsstr(const TCHAR* s, const TCHAR* sub);
inline TCHAR* _tcschr(TCHAR* s, TCHAR c) {
    return const_cast<TCHAR*>(_tcschr(static_cast<const TCHAR*>(s), c));
}
inline TCHAR* _tcsrchr(TCHAR* s, TCHAR c) {
    return const_cast<TCHAR*>(_tcsrchr(static_cast<const TCHAR*>(s), c));
}
inline TCHAR* _tcsstr(TCHAR* s, const TCHAR* sub) {
    return const_cast<TCHAR*>(_tcsstr(static_cast<const TCHAR*>(s), sub));
}

// Copies at most max - 1 units and always ends the copy with a null.
LPTSTR lstrcpyn(LPTSTR out, LPCTSTR s, int max);

LONG _tcstol(const TCHAR* s, TCHAR** end, int base);
ULONG _tcstoul(const TCHAR* s, TCHAR** end, int base);
LONGLONG _tcstoi64(const TCHAR* s, TCHAR** end, int base);
ULONGLONG _tcstoui64(const TCHAR* s, TCHAR** end, int base);
double _tcstod(const TCHAR* s, TCHAR** end);
inline int _ttoi(const TCHAR* s) { return _tcstol(s, nullptr, 10); }
inline LONG _ttol(const TCHAR* s) { return _tcstol(s, nullptr, 10); }
inline LONGLONG _ttoi64(const TCHAR* s) { return _tcstoi64(s, nullptr, 10); }
inline double _tstof(const TCHAR* s) { return _tcstod(s, nullptr); }
inline int _wtoi(const WCHAR* s) { return _ttoi(s); }
inline LONGLONG _wtoi64(const WCHAR* s) { return _ttoi64(s); }

namespace platform {
// Copies the text into a buffer of size units, null included; -1 when it was cut.
int CopyFormatted(const std::u16string& text, TCHAR* buffer, size_t size);
} // namespace platform

template <typename... Args>
int _sntprintf(TCHAR* buffer, size_t size, const TCHAR* format, const Args&... args) {
    return platform::CopyFormatted(platform::Format(format ? format : u"", args...), buffer, size);
}
template <size_t N, typename... Args>
int _stprintf(TCHAR (&buffer)[N], const TCHAR* format, const Args&... args) {
    return _sntprintf(buffer, N, format, args...);
}
template <typename... Args>
int _snwprintf(WCHAR* buffer, size_t size, const WCHAR* format, const Args&... args) {
    return _sntprintf(buffer, size, format, args...);
}
