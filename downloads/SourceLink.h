// A source's link, taken apart: "http://" [user@] host [":" port] path, an
// HTTP server that may name the file by its SHA-1, or
// "btc://" host ":" port "/" peer id "/" info hash "/", a BitTorrent peer.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/types.h"
#include "platform/net/winsock.h"

// A port of 1 to 5 decimal digits, 1 to 65535; 0 for any other text.
WORD ParsePort(const CString& text);
// "a.b.c.d" of an address in network order.
CString DottedAddress(const IN_ADDR& address);
// A dotted address ("a.b.c.d", or a shorter form the platform reads) into
// address; FALSE for any other text.
BOOL ParseDottedAddress(const CString& text, IN_ADDR* address);
// The link without the user name and password before its host, for the log.
CString WithoutUserInfo(const CString& link);

class CSourceLink {
public:
    static constexpr DWORD kProtocolHTTP = 4;
    static constexpr DWORD kProtocolBT = 6;

    // Parses url, when given, with host lookups allowed.
    explicit CSourceLink(LPCTSTR url = nullptr);

    void Clear();
    // Either form; a failed try leaves the record cleared. A host name is
    // looked up only when resolve is set (this blocks: never under the
    // transfers lock), and its address is then remembered; otherwise a name
    // looked up before gives its address, any other name the address 0.
    BOOL Parse(LPCTSTR url, BOOL resolve = TRUE);
    BOOL ParseHTTP(LPCTSTR url, BOOL resolve);
    BOOL ParseBTC(LPCTSTR url, BOOL resolve);

    CString m_sURL;
    DWORD m_nProtocol = 0;
    CString m_sAddress; // the host and its port as written, without credentials
    IN_ADDR m_pAddress = {};
    WORD m_nPort = 80; // host order
    CString m_sPath;
    BOOL m_bSHA1 = FALSE;
    BYTE m_pSHA1[20] = {};
    BOOL m_bBTH = FALSE;
    BYTE m_pBTH[20] = {};
    BOOL m_bBTC = FALSE; // a peer id was given
    BYTE m_pBTC[20] = {};

private:
    BOOL ResolveHost(const CString& host, int defaultPort, BOOL resolve);
};
