// The device's Connection Manager. The host's network is always up: every
// request succeeds at once and every connection reports itself connected,
// unless a test says otherwise.
#pragma once

#include "platform/core/types.h"

inline constexpr DWORD CONNMGR_PARAM_GUIDDESTNET = 0x1;
inline constexpr DWORD CONNMGR_PARAM_MAXCOST = 0x2;
inline constexpr DWORD CONNMGR_PARAM_MINRCVBW = 0x4;
inline constexpr DWORD CONNMGR_PARAM_MAXCONNLATENCY = 0x8;

inline constexpr DWORD CONNMGR_PRIORITY_USERINTERACTIVE = 0x8000;
inline constexpr DWORD CONNMGR_PRIORITY_USERBACKGROUND = 0x2000;
inline constexpr DWORD CONNMGR_PRIORITY_USERIDLE = 0x0800;
inline constexpr DWORD CONNMGR_PRIORITY_HIPRIBKGND = 0x0200;
inline constexpr DWORD CONNMGR_PRIORITY_IDLEBKGND = 0x0080;

inline constexpr DWORD CONNMGR_STATUS_UNKNOWN = 0x00;
inline constexpr DWORD CONNMGR_STATUS_CONNECTED = 0x10;
inline constexpr DWORD CONNMGR_STATUS_DISCONNECTED = 0x20;
inline constexpr DWORD CONNMGR_STATUS_WAITINGCONNECTION = 0x40;

struct CONNMGR_CONNECTIONINFO {
    DWORD cbSize;
    DWORD dwParams;
    DWORD dwFlags;
    DWORD dwPriority;
    BOOL bExclusive;
    BOOL bDisabled;
    GUID guidDestNet;
    void* hWnd; // the window that would get status messages; none are sent
    UINT uMsg;
    LPARAM lParam;
    ULONG ulMaxCost;
    ULONG ulMinRcvBw;
    ULONG ulMaxConnLatency;
};

// The destination network every URL maps to: the Internet.
inline constexpr GUID IID_DestNetInternet = {
    0x436ef144, 0xb4fb, 0x4863, {0xa0, 0x41, 0x8f, 0x90, 0x5a, 0x62, 0xc5, 0x72}};

HRESULT ConnMgrMapURL(LPCTSTR url, GUID* destination, DWORD* index);
HRESULT ConnMgrEstablishConnection(CONNMGR_CONNECTIONINFO* info, HANDLE* connection);
HRESULT ConnMgrConnectionStatus(HANDLE connection, DWORD* status);
HRESULT ConnMgrSetConnectionPriority(HANDLE connection, DWORD priority);
HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG cache);

namespace platform {

// Makes every connection report `status` from now on (CONNMGR_STATUS_CONNECTED
// at first), so that tests can show a link that is still being made or lost.
void SetConnectionStatusForTesting(DWORD status);

} // namespace platform
