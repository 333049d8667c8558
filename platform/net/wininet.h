// The device's HTTP library (WinInet) over libcurl, its URL calls and its URL
// cache.
//
// Handles form a tree: a session (InternetOpen), its connections
// (InternetConnect) and their requests (HttpOpenRequest), or a session's URL
// requests (InternetOpenUrl). InternetCloseHandle works from any thread: a call
// blocked on the handle or on one of its children returns at once with
// ERROR_INTERNET_OPERATION_CANCELLED, children are closed with their parent and
// a second close only fails with ERROR_INVALID_HANDLE. Every blocking call also
// returns when its thread is asked to stop.
//
// Requests speak HTTP/1.1; https is TLS with the certificate checked against
// the system's certificate authorities (or those of the file named by
// BRISVANE_CA_FILE). Redirects are followed only by InternetOpenUrl, at most
// ten in a row. Connect and receive time-outs always hold. Bodies are pulled:
// the transfer pauses while the caller does not read, so memory stays bounded.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/file_pointer.h"
#include "platform/core/types.h"

using HINTERNET = HANDLE;
using INTERNET_PORT = WORD;

inline constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_FTP_PORT = 21;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

// InternetOpen access types.
inline constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0; // the environment's proxy settings
inline constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
inline constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;
inline constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY = 4;

inline constexpr DWORD INTERNET_SERVICE_FTP = 1;
inline constexpr DWORD INTERNET_SERVICE_GOPHER = 2;
inline constexpr DWORD INTERNET_SERVICE_HTTP = 3;

// Request flags.
inline constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
inline constexpr DWORD INTERNET_FLAG_RAW_DATA = 0x40000000;
inline constexpr DWORD INTERNET_FLAG_EXISTING_CONNECT = 0x20000000;
inline constexpr DWORD INTERNET_FLAG_ASYNC = 0x10000000;
inline constexpr DWORD INTERNET_FLAG_PASSIVE = 0x08000000;
inline constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
inline constexpr DWORD INTERNET_FLAG_DONT_CACHE = INTERNET_FLAG_NO_CACHE_WRITE;
inline constexpr DWORD INTERNET_FLAG_MAKE_PERSISTENT = 0x02000000;
inline constexpr DWORD INTERNET_FLAG_FROM_CACHE = 0x01000000;
inline constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
inline constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000;
inline constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;
inline constexpr DWORD INTERNET_FLAG_READ_PREFETCH = 0x00100000;
inline constexpr DWORD INTERNET_FLAG_NO_COOKIES = 0x00080000;
inline constexpr DWORD INTERNET_FLAG_NO_AUTH = 0x00040000;
inline constexpr DWORD INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100;
inline constexpr DWORD INTERNET_FLAG_NO_UI = 0x00000200;

// HttpAddRequestHeaders modifiers.
inline constexpr DWORD HTTP_ADDREQ_FLAG_ADD_IF_NEW = 0x10000000;
inline constexpr DWORD HTTP_ADDREQ_FLAG_ADD = 0x20000000;
inline constexpr DWORD HTTP_ADDREQ_FLAG_COALESCE = 0x40000000;
inline constexpr DWORD HTTP_ADDREQ_FLAG_REPLACE = 0x80000000;

// HttpQueryInfo levels and modifiers.
inline constexpr DWORD HTTP_QUERY_CONTENT_TYPE = 1;
inline constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
inline constexpr DWORD HTTP_QUERY_DATE = 9;
inline constexpr DWORD HTTP_QUERY_EXPIRES = 10;
inline constexpr DWORD HTTP_QUERY_LAST_MODIFIED = 11;
inline constexpr DWORD HTTP_QUERY_PRAGMA = 17;
inline constexpr DWORD HTTP_QUERY_VERSION = 18;
inline constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
inline constexpr DWORD HTTP_QUERY_STATUS_TEXT = 20;
inline constexpr DWORD HTTP_QUERY_RAW_HEADERS = 21;
inline constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;
inline constexpr DWORD HTTP_QUERY_CONNECTION = 23;
inline constexpr DWORD HTTP_QUERY_CONTENT_ENCODING = 29;
inline constexpr DWORD HTTP_QUERY_LOCATION = 33;
inline constexpr DWORD HTTP_QUERY_SERVER = 37;
inline constexpr DWORD HTTP_QUERY_WWW_AUTHENTICATE = 40;
inline constexpr DWORD HTTP_QUERY_PROXY_AUTHENTICATE = 41;
inline constexpr DWORD HTTP_QUERY_ACCEPT_RANGES = 42;
inline constexpr DWORD HTTP_QUERY_SET_COOKIE = 43;
inline constexpr DWORD HTTP_QUERY_CONTENT_DISPOSITION = 47;
inline constexpr DWORD HTTP_QUERY_CACHE_CONTROL = 49;
inline constexpr DWORD HTTP_QUERY_CONTENT_RANGE = 53;
inline constexpr DWORD HTTP_QUERY_ETAG = 54;
inline constexpr DWORD HTTP_QUERY_TRANSFER_ENCODING = 63;
// The header named in the buffer.
inline constexpr DWORD HTTP_QUERY_CUSTOM = 65535;
inline constexpr DWORD HTTP_QUERY_MODIFIER_FLAGS_MASK = 0xF0000000;
inline constexpr DWORD HTTP_QUERY_HEADER_MASK = ~HTTP_QUERY_MODIFIER_FLAGS_MASK;
inline constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000;

inline constexpr DWORD HTTP_STATUS_OK = 200;
inline constexpr DWORD HTTP_STATUS_PARTIAL_CONTENT = 206;
inline constexpr DWORD HTTP_STATUS_MOVED = 301;
inline constexpr DWORD HTTP_STATUS_REDIRECT = 302;
inline constexpr DWORD HTTP_STATUS_DENIED = 401;
inline constexpr DWORD HTTP_STATUS_NOT_FOUND = 404;
inline constexpr DWORD HTTP_STATUS_PROXY_AUTH_REQ = 407;

// InternetSetOption options.
inline constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
inline constexpr DWORD INTERNET_OPTION_SEND_TIMEOUT = 5;
inline constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;
inline constexpr DWORD INTERNET_OPTION_DATA_SEND_TIMEOUT = 7;
inline constexpr DWORD INTERNET_OPTION_DATA_RECEIVE_TIMEOUT = 8;
inline constexpr DWORD INTERNET_OPTION_USERNAME = 28;
inline constexpr DWORD INTERNET_OPTION_PASSWORD = 29;
inline constexpr DWORD INTERNET_OPTION_PROXY_USERNAME = 43;
inline constexpr DWORD INTERNET_OPTION_PROXY_PASSWORD = 44;


// URL calls.
inline constexpr DWORD ICU_ESCAPE = 0x80000000;
inline constexpr DWORD ICU_DECODE = 0x10000000;
inline constexpr DWORD ICU_NO_ENCODE = 0x20000000;
inline constexpr DWORD ICU_ENCODE_SPACES_ONLY = 0x04000000;
inline constexpr DWORD ICU_BROWSER_MODE = 0x02000000;
inline constexpr DWORD ICU_ENCODE_PERCENT = 0x00001000;
inline constexpr DWORD ICU_NO_META = 0x08000000;

enum INTERNET_SCHEME : int {
    INTERNET_SCHEME_PARTIAL = -2,
    INTERNET_SCHEME_UNKNOWN = -1,
    INTERNET_SCHEME_DEFAULT = 0,
    INTERNET_SCHEME_FTP = 1,
    INTERNET_SCHEME_GOPHER = 2,
    INTERNET_SCHEME_HTTP = 3,
    INTERNET_SCHEME_HTTPS = 4,
    INTERNET_SCHEME_FILE = 5,
    INTERNET_SCHEME_NEWS = 6,
    INTERNET_SCHEME_MAILTO = 7,
};

// Each component: a buffer and its size in characters (filled with a copy), or
// no buffer and a non-zero length (pointed at within the URL), or a length of 0
// (not wanted). Without an extra-info component the path carries the query.
struct URL_COMPONENTS {
    DWORD dwStructSize;
    LPTSTR lpszScheme;
    DWORD dwSchemeLength;
    INTERNET_SCHEME nScheme;
    LPTSTR lpszHostName;
    DWORD dwHostNameLength;
    INTERNET_PORT nPort;
    LPTSTR lpszUserName;
    DWORD dwUserNameLength;
    LPTSTR lpszPassword;
    DWORD dwPasswordLength;
    LPTSTR lpszUrlPath;
    DWORD dwUrlPathLength;
    LPTSTR lpszExtraInfo;
    DWORD dwExtraInfoLength;
};
using LPURL_COMPONENTS = URL_COMPONENTS*;

// Errors (GetLastError).
inline constexpr DWORD INTERNET_ERROR_BASE = 12000;
inline constexpr DWORD ERROR_INTERNET_OUT_OF_HANDLES = 12001;
inline constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
inline constexpr DWORD ERROR_INTERNET_EXTENDED_ERROR = 12003;
inline constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
inline constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
inline constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
inline constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
inline constexpr DWORD ERROR_INTERNET_INVALID_OPTION = 12009;
inline constexpr DWORD ERROR_INTERNET_BAD_OPTION_LENGTH = 12010;
inline constexpr DWORD ERROR_INTERNET_INVALID_OPERATION = 12016;
inline constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
inline constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
inline constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
inline constexpr DWORD ERROR_INTERNET_ITEM_NOT_FOUND = 12028;
inline constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
inline constexpr DWORD ERROR_INTERNET_INVALID_CA = 12045;
inline constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
inline constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
inline constexpr DWORD ERROR_HTTP_INVALID_HEADER = 12153;
inline constexpr DWORD ERROR_HTTP_INVALID_QUERY_REQUEST = 12154;
inline constexpr DWORD ERROR_HTTP_HEADER_ALREADY_EXISTS = 12155;
inline constexpr DWORD ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;

HINTERNET InternetOpen(LPCTSTR agent, DWORD accessType, LPCTSTR proxy, LPCTSTR proxyBypass, DWORD flags);
HINTERNET InternetConnect(HINTERNET session, LPCTSTR serverName, INTERNET_PORT serverPort, LPCTSTR userName,
                          LPCTSTR password, DWORD service, DWORD flags, DWORD_PTR context);
// Only GET and HEAD. A request on port 443 speaks TLS even without
// INTERNET_FLAG_SECURE, so that an https URL split into its parts is fetched as
// https.
HINTERNET HttpOpenRequest(HINTERNET connection, LPCTSTR verb, LPCTSTR objectName, LPCTSTR version,
                          LPCTSTR referrer, LPCTSTR* acceptTypes, DWORD flags, DWORD_PTR context);
// Header lines "Name: value" separated by CR LF; a length of -1 reads up to the
// terminating null.
BOOL HttpAddRequestHeaders(HINTERNET request, LPCTSTR headers, DWORD headersLength, DWORD modifiers);
// Sends the request and returns once the response's headers are in. It may be
// sent again on the same handle (after 401 or 407, with the credentials set),
// which drops what is left of the previous response.
BOOL HttpSendRequest(HINTERNET request, LPCTSTR headers, DWORD headersLength, LPVOID optional,
                     DWORD optionalLength);
// The response's status, raw headers (the status line first, then each line as
// received; separated by nulls, or by CR LF) or one header. Lengths are in
// bytes; a buffer too small fails with ERROR_INSUFFICIENT_BUFFER and the size
// needed.
BOOL HttpQueryInfo(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index);
// Waits until body data is there: its count, or 0 at the end of the body.
BOOL InternetQueryDataAvailable(HINTERNET file, LPDWORD numberOfBytesAvailable, DWORD flags,
                                DWORD_PTR context);
// Reads until the count asked for or the end of the body (0 bytes read). A body
// that ends before its announced length fails with
// ERROR_INTERNET_CONNECTION_ABORTED once the bytes before are read.
BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD numberOfBytesToRead, LPDWORD numberOfBytesRead);
// Only the end of a body whose length the response announces (not chunked):
// its length; INVALID_SET_FILE_POINTER otherwise. Nothing more is read after.
DWORD InternetSetFilePointer(HINTERNET file, LONG distanceToMove, PLONG distanceToMoveHigh, DWORD moveMethod,
                             DWORD_PTR context);
// Credentials (texts) and time-outs (a DWORD of milliseconds). Options set on a
// session or connection hold for the requests below it.
BOOL InternetSetOption(HINTERNET internet, DWORD option, LPVOID buffer, DWORD bufferLength);
// Opens an http or https URL with GET, following redirects (credentials in the
// URL go only to its own host).
HINTERNET InternetOpenUrl(HINTERNET session, LPCTSTR url, LPCTSTR headers, DWORD headersLength, DWORD flags,
                          DWORD_PTR context);
BOOL InternetCloseHandle(HINTERNET internet);

// Splits a URL. ICU_DECODE decodes the copied components, ICU_ESCAPE escapes
// them.
BOOL InternetCrackUrl(LPCTSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTS components);
// Lengths in characters: the room in, the characters written (without the null)
// out, or the room needed with ERROR_INSUFFICIENT_BUFFER. By default unsafe
// characters are escaped and "." and ".." segments resolved.
BOOL InternetCanonicalizeUrl(LPCTSTR url, LPTSTR buffer, LPDWORD bufferLength, DWORD flags);
// Resolves a relative URL against a base as a browser does.
BOOL InternetCombineUrl(LPCTSTR baseUrl, LPCTSTR relativeUrl, LPTSTR buffer, LPDWORD bufferLength,
                        DWORD flags);

// The class library's URL parser.
inline constexpr DWORD AFX_INET_SERVICE_FTP = INTERNET_SERVICE_FTP;
inline constexpr DWORD AFX_INET_SERVICE_GOPHER = INTERNET_SERVICE_GOPHER;
inline constexpr DWORD AFX_INET_SERVICE_HTTP = INTERNET_SERVICE_HTTP;
inline constexpr DWORD AFX_INET_SERVICE_UNK = 0x1000;
inline constexpr DWORD AFX_INET_SERVICE_FILE = 0x1001;
inline constexpr DWORD AFX_INET_SERVICE_MAILTO = 0x1002;
inline constexpr DWORD AFX_INET_SERVICE_NEWS = 0x1003;
inline constexpr DWORD AFX_INET_SERVICE_HTTPS = 0x1004;

// Splits a complete URL into its service, server, object (path and query, "/"
// when empty) and port (the scheme's default when none is given). A text
// beginning with "www." is taken as an http URL. FALSE for anything else,
// relative references included.
BOOL AfxParseURL(LPCTSTR url, DWORD& serviceType, CString& server, CString& object, INTERNET_PORT& port);
BOOL AfxParseURLEx(LPCTSTR url, DWORD& serviceType, CString& server, CString& object, INTERNET_PORT& port,
                   CString& userName, CString& password, DWORD flags = 0);
