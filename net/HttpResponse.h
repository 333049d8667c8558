// What both HTTP clients do with a WinInet response: the status, the header
// map and a body read into memory.
#pragma once

#include <atomic>

#include "net/Buffer.h"
#include "platform/core/map.h"
#include "platform/net/wininet.h"

// The most either client keeps of a body in memory; a longer body counts as
// unread, so a hostile server cannot make memory grow without end.
inline constexpr DWORD kMaxHttpBody = 32u << 20;

// The status text (up to 255 characters); FALSE when the response has none.
BOOL QueryStatusText(HINTERNET request, CString& text);
// The status code as a number; 0 when it cannot be had.
DWORD QueryStatusCode(HINTERNET request);
// One header's text (up to maxLength characters); empty when absent.
CString QueryHeader(HINTERNET request, DWORD level, DWORD maxLength);
// The raw header lines into the map: lower-cased, trimmed names (an underscore
// appended while the name is held already) and trimmed values.
void ReadResponseHeaders(HINTERNET request, CMapStringToString& headers);
// Appends the body while data is available and cancel is not set. FALSE when
// a query or read failed or the body passed kMaxHttpBody.
BOOL ReadBodyToBuffer(HINTERNET request, CBuffer& body, const std::atomic<BOOL>& cancel);
// A session with the user agent and the Internet.* proxy settings; the access
// type is taken as the settings give it.
HINTERNET OpenSessionFromOptions(const CString& userAgent, DWORD accessType);
// TRUE when the URL may be fetched: it begins with "http" (with case).
BOOL IsHttpUrl(LPCTSTR url);
// Sets a text option (user name, password, proxy credentials) on a handle.
BOOL SetTextOption(HINTERNET handle, DWORD option, const CString& text);
// Creates the file anew (no sharing) and writes the whole body; a file that
// could not take all of it is removed, which the caller's next look sees. Defined apart from the HTTP
// calls, whose header clashes with the file calls' names.
void SaveBodyToFile(LPCTSTR path, const CBuffer& body);
