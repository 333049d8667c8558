#include "net/Transfers.h"

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "downloads/DATransfers.h"
#include "downloads/Downloads.h"
#include "net/TransferFile.h"
#include "platform/core/thread.h"
#include "platform/gui/keys.h"
#include "platform/shell/feedback.h"
#include "rss/RSSManager.h"

namespace {

// The stop polls the thread this often, this many times.
constexpr DWORD kStopPoll = 100;
constexpr int kStopPolls = 40;
// The longest a pass waits for a socket event after its pause.
constexpr DWORD kEventWait = 50;

BOOL DebugLog() { return Options.General.bDebug && Options.General.bGenerateLog; }

} // namespace

// CTransfer

CTransfer::~CTransfer() {
    if (m_hSocket != INVALID_SOCKET) {
        Transfers.Remove(this);
        CConnection::Close();
    }
}

BOOL CTransfer::Connect(const IN_ADDR* address, WORD port) {
    if (!CConnection::Connect(address, port))
        return FALSE;
    Transfers.Add(this);
    return TRUE;
}

void CTransfer::TakeOver(CConnection* other) {
    CConnection::TakeOver(other);
    Transfers.Add(this);
}

void CTransfer::Close() {
    Transfers.Remove(this);
    CConnection::Close();
}

void CTransfer::ClearHeaders() {
    m_pHeaderName.clear();
    m_pHeaderValue.clear();
}

BOOL CTransfer::OnHeaderLine(const CString& name, const CString& value) {
    m_pHeaderName.push_back(name);
    m_pHeaderValue.push_back(value);
    return CConnection::OnHeaderLine(name, value);
}

// CTransfers

CTransfers::CTransfers() : m_pBuffer(std::make_unique<BYTE[]>(kBufferSize)) {}

CTransfers::~CTransfers() { StopThread(); }

void CTransfers::Add(CTransfer* transfer) {
    WSAEventSelect(transfer->m_hSocket, m_pWakeup.m_hObject, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE);
    CSingleLock lock(&m_pSection, TRUE);
    if (!m_pList.Find(transfer))
        m_pList.AddHead(transfer);
    if (DebugLog())
        theApp.Message(MSG_DEBUG, u"CTransfers::Add(): %x", reinterpret_cast<UINT_PTR>(transfer));
    // Still under the lock, so that a pass that is about to find nothing left
    // either sees this transfer or has already ended its thread.
    StartThread();
}

void CTransfers::Remove(CTransfer* transfer) {
    if (DebugLog())
        theApp.Message(MSG_DEBUG, u"CTransfers::Remove(): %x", reinterpret_cast<UINT_PTR>(transfer));
    if (transfer->m_hSocket != INVALID_SOCKET)
        WSAEventSelect(transfer->m_hSocket, m_pWakeup.m_hObject, 0);
    CSingleLock lock(&m_pSection, TRUE);
    if (POSITION pos = m_pList.Find(transfer))
        m_pList.RemoveAt(pos);
}

INT_PTR CTransfers::GetCount() const {
    CSingleLock lock(&m_pSection, TRUE);
    return m_pList.GetCount();
}

BOOL CTransfers::IsRunning() const { return m_hThread && m_bThread; }

BOOL CTransfers::HasEnded(HANDLE thread) {
    DWORD code = 0;
    return !GetExitCodeThread(thread, &code) || code != STILL_ACTIVE;
}

BOOL CTransfers::HasWork() const {
    return DATransfers.GetQueueCount() > 0 || RSSManager.GetPendingCount() > 0 ||
           !Downloads.m_pList.IsEmpty() || !m_pList.IsEmpty();
}

BOOL CTransfers::StartThread() {
    CSingleLock lock(&m_pSection, TRUE);
    if (m_hThread && m_bThread)
        return TRUE;
    if (!HasWork())
        return FALSE;
    m_hThread = nullptr;
    m_bThread = TRUE;
    CWinThread* thread = AfxBeginThread(ThreadStart, this);
    if (!thread) {
        m_bThread = FALSE;
        return FALSE;
    }
    m_hThread = thread->m_hThread;
    return TRUE;
}

void CTransfers::StopThread() {
    HANDLE thread = nullptr;
    {
        CSingleLock lock(&m_pSection, TRUE);
        if (!m_hThread)
            return;
        thread = m_hThread;
        m_bThread = FALSE;
        m_pWakeup.SetEvent();
    }
    // The wait runs without the transfers lock: a pass that waits for it must
    // be able to finish.
    int polls = 0;
    while (!HasEnded(thread) && polls++ < kStopPolls)
        Sleep(kStopPoll);
    if (!HasEnded(thread)) {
        // The thread is asked to stop; every wait of its pass returns at once.
        TerminateThread(thread, 0);
        theApp.Message(MSG_DEBUG, u"WARNING: Terminating Transfers thread.");
        Sleep(kStopPoll);
    }
    CSingleLock lock(&m_pSection, TRUE);
    if (m_hThread == thread)
        m_hThread = nullptr;
}

UINT CTransfers::ThreadStart(LPVOID param) {
    static_cast<CTransfers*>(param)->OnRun();
    return 0;
}

void CTransfers::OnRun() {
    while (m_bThread && !platform::StopRequested()) {
        Sleep(Options.General.Transinterval);
        WaitForSingleObject(m_pWakeup.m_hObject, kEventWait);
        if (!m_bThread || platform::StopRequested())
            break;

        OnRunTransfers();
        Downloads.RunAll();
        DATransfers.RunQueue();
        TransferFiles.CommitDeferred();
        if (!m_bThread || platform::StopRequested())
            break;
        // Without the transfers lock: the pump pauses between the fetches it starts.
        RSSManager.RunQueue();

        {
            CSingleLock lock(&m_pSection, TRUE);
            OnCheckExit();
        }
        if (Options.General.bKeepAlive)
            keybd_event(static_cast<BYTE>(VK_F24), 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
    }
}

void CTransfers::OnRunTransfers() {
    CSingleLock lock(&m_pSection, TRUE);
    // A thread that was asked to stop while it waited for the lock serves
    // nothing: a newer thread may already be serving.
    if (platform::StopRequested())
        return;
    ++m_nRunCookie;
    while (!m_pList.IsEmpty() && m_pList.GetHead()->m_nRunCookie != m_nRunCookie) {
        CTransfer* transfer = m_pList.RemoveHead();
        m_pList.AddTail(transfer);
        transfer->m_nRunCookie = m_nRunCookie;
        transfer->ServiceEvents();
    }
}

void CTransfers::OnCheckExit() {
    if (!HasWork())
        m_bThread = FALSE;
}
