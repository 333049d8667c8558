/*
 * Answers connection requests without touching the network. Establishing a connection registers an
 * empty kernel object, and its handle serves as the proof that later calls look up before they
 * report a status, accept a priority or release it. The status is one value shared by the whole
 * process, not a property of the single connection.
 */
#include "platform/net/connmgr.h"

#include <atomic>

#include "platform/core/handle.h"

namespace {

// Atomic, because a test may change it while other threads ask for the status.
std::atomic<DWORD> g_status{CONNMGR_STATUS_CONNECTED};

// A connection the program holds; the host's network needs nothing from it.
class ConnectionObject final : public platform::KernelObject {};

} // namespace

HRESULT ConnMgrMapURL(LPCTSTR url, GUID* destination, DWORD* index) {
    if (!url || !destination)
        return E_INVALIDARG;
    *destination = IID_DestNetInternet;
    if (index)
        *index = 0;
    return S_OK;
}

HRESULT ConnMgrEstablishConnection(CONNMGR_CONNECTIONINFO* info, HANDLE* connection) {
    if (!info || !connection)
        return E_INVALIDARG;
    *connection = platform::RegisterHandle(std::make_shared<ConnectionObject>());
    return *connection ? S_OK : E_OUTOFMEMORY;
}

HRESULT ConnMgrConnectionStatus(HANDLE connection, DWORD* status) {
    if (!status || !platform::LookupHandleAs<ConnectionObject>(connection))
        return E_INVALIDARG;
    *status = g_status.load();
    return S_OK;
}

HRESULT ConnMgrSetConnectionPriority(HANDLE connection, DWORD) {
    return platform::LookupHandleAs<ConnectionObject>(connection) ? S_OK : E_INVALIDARG;
}

HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG) {
    if (!platform::LookupHandleAs<ConnectionObject>(connection))
        return E_INVALIDARG;
    platform::ReleaseHandle(connection);
    return S_OK;
}

namespace platform {

void SetConnectionStatusForTesting(DWORD status) { g_status = status; }

} // namespace platform
