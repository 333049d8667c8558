// Small text operations on UTF-16 strings: searches, replace-all, URL
// encoding and decoding, a UTC time-stamp reader and safe file names. None keeps state.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/types.h"

// The first occurrence of pattern in text, unit for unit; the text itself when
// the pattern is null or empty, null when the text is null or has none.
LPCTSTR FindText(LPCTSTR text, LPCTSTR pattern);
// The same, comparing the lower-case mappings of the units; the text itself
// for an empty pattern, null when either is null.
LPCTSTR FindNoCase(LPCTSTR text, LPCTSTR pattern);
// Replaces find by replace, searching again from the start after each
// replacement, until none is left. Nothing happens for a null or empty find.
// When replace itself holds find, each occurrence in the original text is
// replaced once instead, which would otherwise never end.
void ReplaceAll(CString& string, LPCTSTR find, LPCTSTR replace);
// Percent-decodes the text to bytes ("+" is a space) and reads them as UTF-8.
// A malformed escape, or one of zero, ends the text there.
CString UrlDecode(LPCTSTR text);
// The text's UTF-8 bytes percent-encoded for a URL's query, every byte but
// letters, digits and "-._~" written as %XX.
CString UrlEncode(const CString& text);
// Reads exactly "YYYY-MM-DDTHH:MMZ" as a UTC time; FALSE, with the FILETIME
// untouched, for anything else or an impossible date.
BOOL ParseUtcMinuteStamp(LPCTSTR text, FILETIME* time);
// A text usable as one file name: ASCII other than letters, digits and
// " `~!@#$%^&()-_=+[]{}';.," becomes "_", trailing dots and spaces go, a name
// left empty becomes "_", ".vd" becomes ".vdx", and a result over 210
// characters keeps its first 200 and last 4.
CString SafeFileName(const CString& text);
