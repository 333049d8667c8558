/*
 * Announces a download to its tracker on a thread per request. Start builds the request with its
 * URL, lists it and starts the thread; InitInstance fetches, and OnComplete parses the answer and
 * resolves names before it takes the transfers lock to update the download. Two locks are in play:
 * the transfers lock guards the download, and the section in RequestList guards the list and the
 * stopping flag. The destructor takes a request off that list, which is what ShutdownRequests
 * waits for.
 */
#include "bittorrent/BTTrackerRequest.h"

#include <algorithm>
#include <new>
#include <vector>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "bittorrent/BTTrackerMessages.h"
#include "downloads/Download.h"
#include "downloads/Downloads.h"
#include "downloads/SourceLink.h"
#include "net/CloseThreadWait.h"
#include "net/Network.h"
#include "net/Transfers.h"
#include "platform/core/time.h"
#include "platform/core/utf8.h"
#include "ui/Skin.h"

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

void AppendEscaped(CString& text, BYTE byte) {
    text += u'%';
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0F];
}

// The tracker URL as the torrent gives it, except that blanks, controls and
// characters beyond ASCII, which no URL may hold, are escaped (as UTF-8): they
// could neither be fetched nor logged as they are.
CString SafeTrackerURL(const CString& url) {
    // A blank becomes %20 and U+00E9 becomes %C3%A9. A "%" already in the URL passes unchanged, so
    // existing escapes are not escaped twice.
    CString safe;
    for (int i = 0; i < url.GetLength(); ++i) {
        const TCHAR c = url[i];
        if (c > 0x20 && c < 0x7F) {
            safe += c;
            continue;
        }
        int units = 1;
        // A high surrogate is converted together with the unit after it, since one character
        // beyond U+FFFF takes two UTF-16 units; the loop then skips both.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < url.GetLength())
            units = 2;
        for (char byte : platform::Utf16ToUtf8(url.view().substr(i, units)))
            AppendEscaped(safe, static_cast<BYTE>(byte));
        i += units - 1;
    }
    return safe;
}

// The list of running requests, for shut-down.
struct RequestList {
    CCriticalSection section;
    CEvent stopEvent{FALSE, TRUE}; // set when the last request leaves during shut-down
    BOOL stopping = FALSE;
    std::vector<CBTTrackerRequest*> requests;
};

RequestList& Requests() {
    static RequestList list;
    return list;
}

} // namespace

// Reads exactly 20 bytes, which may include zeros, and yields 20 to 60 characters: bytes 41 1F
// become "A%1F".
CString CBTTrackerRequest::EscapeHashForUrl(const BYTE* hash) {
    CString text;
    for (int i = 0; i < 20; ++i) {
        const BYTE b = hash[i];
        if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'))
            text += static_cast<TCHAR>(b);
        else
            AppendEscaped(text, b);
    }
    return text;
}

CString CBTTrackerRequest::GetAnnounceURL(const CDownload* download, LPCTSTR event, WORD numWant) {
    const SOCKADDR_IN own = Network.GetOwnAddress();
    const DWORD port = own.sin_port ? ntohs(own.sin_port) : Options.Connection.dwIP;
    CString url;
    url.Format(u"%s?info_hash=%s&peer_id=%s&port=%i&uploaded=%I64i&downloaded=%I64i&left=%I64i&compact=1",
               SafeTrackerURL(download->m_pTorrent.m_sTrackerURL).GetString(),
               EscapeHashForUrl(download->m_pTorrent.m_pInfoHash).GetString(),
               EscapeHashForUrl(download->m_pPeerID).GetString(), port, download->m_nUploaded,
               download->m_nDownloaded, download->GetVolumeRemaining());
    // The address is sent only when it is known; 0 stands for unknown.
    if (own.sin_addr.s_addr)
        url += u"&ip=" + DottedAddress(own.sin_addr);
    // A regular update passes a null event, and the parameter is then left out.
    if (event)
        url += CString(u"&event=") + event;
    if (numWant < kNoNumWant)
        url.AppendFormat(u"&numwant=%i", numWant);
    if (download->m_sKey.GetLength() > 4 && Options.Torrent.TK)
        url += u"&key=" + download->m_sKey;
    return url;
}

void CBTTrackerRequest::AnnounceStarted(CDownload* download, WORD numWant) {
    Start(download, u"started", TRUE, numWant);
}

void CBTTrackerRequest::AnnounceUpdate(CDownload* download, WORD numWant) {
    Start(download, nullptr, TRUE, numWant);
}

void CBTTrackerRequest::AnnounceCompleted(CDownload* download) {
    Start(download, u"completed", TRUE, kNoNumWant);
}

void CBTTrackerRequest::AnnounceStopped(CDownload* download) {
    Start(download, u"stopped", FALSE, kNoNumWant);
}

// The URL is completed here, on the caller's thread and under its transfers lock, so the worker
// can fetch without reading the download. The serial id is kept beside the pointer because the
// download may be gone when the answer arrives.
CBTTrackerRequest::CBTTrackerRequest(CDownload* download, LPCTSTR event, BOOL process, WORD numWant)
    : m_pDownload(download), m_nSerial(download->GetSerialId()), m_bProcess(process) {
    m_pRequest.SetURL(GetAnnounceURL(download, event, numWant));
    m_pRequest.AddHeader(u"Accept-Encoding", u"gzip");
    if (Options.Torrent.SPI)
        m_pRequest.SetUserAgent(Options.GetUserAgent());
}

// Runs on the worker's thread at its end, or on the caller's when the thread could not be created.
// During shut-down the request that empties the list wakes the waiting thread.
CBTTrackerRequest::~CBTTrackerRequest() {
    RequestList& list = Requests();
    CSingleLock lock(&list.section, TRUE);
    std::erase(list.requests, this);
    if (list.stopping && list.requests.empty())
        list.stopEvent.SetEvent();
}

void CBTTrackerRequest::Start(CDownload* download, LPCTSTR event, BOOL process, WORD numWant) {
    if (download->m_pTorrent.m_sTrackerURL.IsEmpty())
        return;
    auto* request = new (std::nothrow) CBTTrackerRequest(download, event, process, numWant);
    if (!request)
        return;
    {
        // Listed before its thread runs, so that shut-down always knows of it.
        RequestList& list = Requests();
        CSingleLock lock(&list.section, TRUE);
        list.requests.push_back(request);
    }
    // Without a thread nothing else would delete the object; its destructor also takes it off the
    // list again.
    if (!request->CreateThread())
        delete request;
}

BOOL CBTTrackerRequest::InitInstance() {
    theApp.Message(MSG_DEBUG, u"Start Tracker Request: %s", m_pRequest.GetURL().GetString());
    // A cancel that came before the thread got going skips the fetch altogether.
    const BOOL result = !m_bCancel && m_pRequest.Execute();
    if (m_bProcess && !m_bCancel)
        OnComplete(result);
    // FALSE ends the thread here, without entering a message loop.
    return FALSE;
}

void CBTTrackerRequest::OnComplete(BOOL result) {
    // Everything that reads the answer or waits for the network is done before
    // the lock is taken; only the result is handed over under it.
    BOOL decoded = FALSE;
    CBTTrackerReply reply;
    if (result && m_pRequest.InflateResponse()) {
        decoded = TRUE;
        const CBuffer* body = m_pRequest.GetResponseBuffer();
        reply.Parse(body->m_pBuffer, body->m_nLength);
        reply.ResolvePeers(m_bCancel);
    }

    // A cancelled request (at shut-down) reports nothing, like a lost lock race.
    CSingleLock lock(&Transfers.m_pSection);
    // The flag is read again because a cancel may have come during the lookups. The wait for the
    // lock is bounded, so a busy transfers lock costs the answer rather than holding up the
    // thread.
    if (m_bCancel || !lock.Lock(kLockWait))
        return;
    CDownload* download = Downloads.FindBySerialId(m_nSerial);
    // The stored pointer is only compared, not followed, since its object may have been deleted.
    // The answer is also dropped when the download has stopped announcing in the meantime.
    if (!download || download != m_pDownload || !download->m_bAnnouncing)
        return;
    if (!result) {
        download->OnTrackerResult(FALSE);
        return;
    }
    if (!decoded) {
        theApp.Message(MSG_ERROR, IDS_BT_TRACKER_PARSE_ERROR);
        return;
    }
    switch (reply.m_nResult) {
    case CBTTrackerReply::resultPeers:
        OnReply(download, reply);
        break;
    case CBTTrackerReply::resultError:
    case CBTTrackerReply::resultFailure:
        theApp.Message(MSG_ERROR, IDS_BT_TRACKER_ERROR, download->GetDisplayName(), reply.m_sReason);
        download->OnTrackerResult(FALSE, reply.m_sReason);
        break;
    case CBTTrackerReply::resultNoInterval: {
        CString reason;
        Skin.LoadString(reason, IDS_BT_TRACKER_PARSE_ERROR);
        download->OnTrackerResult(FALSE, reason);
        break;
    }
    case CBTTrackerReply::resultUnreadable:
        theApp.Message(MSG_ERROR, IDS_BT_TRACKER_PARSE_ERROR);
        download->OnTrackerResult(FALSE);
        break;
    }
}

void CBTTrackerRequest::OnReply(CDownload* download, const CBTTrackerReply& reply) {
    // Set before OnTrackerResult is called, so the download already has its next announce time
    // when it learns of the success.
    download->m_tNextAnnounce = GetTickCount() + reply.GetIntervalMs();
    download->m_bTrackerAnswered = TRUE;
    int added = 0;
    // A download being moved takes no new sources unless it is seeding; the announce still counts
    // as answered.
    if (!download->IsMoving() || download->IsSeeding()) {
        for (const CBTTrackerReply::Peer& peer : reply.m_pPeers) {
            if (!peer.host.IsEmpty())
                theApp.Message(MSG_DEBUG, u"Tracker: %s:%i", DottedAddress(peer.address), peer.port);
            // Only the peers that AddPeerSource accepts are counted, so the number logged can be
            // lower than the number listed.
            if (download->AddPeerSource(peer.hasPeerId ? peer.peerId : nullptr, &peer.address, peer.port))
                ++added;
        }
    }
    download->OnTrackerResult(TRUE);
    theApp.Message(MSG_INFO, IDS_BT_TRACKER_RESPONSE, download->GetDisplayName(), added);
}

void CBTTrackerRequest::Cancel() {
    // The flag goes first: when the aborted Execute returns, InitInstance must already see it, or
    // it would report the cancel to the download as a tracker failure.
    m_bCancel = TRUE;
    m_pRequest.Cancel();
}

void CBTTrackerRequest::ShutdownRequests() {
    RequestList& list = Requests();
    {
        CSingleLock lock(&list.section, TRUE);
        if (list.requests.empty())
            return;
        // The flag and the reset share one hold of the lock with the empty check, so the last
        // request cannot leave in between and have its signal wiped out.
        list.stopping = TRUE;
        list.stopEvent.ResetEvent();
    }
    // The result is not needed: after a signal or a timeout alike, the loop below goes by what is
    // still on the list.
    WaitForSingleObject(list.stopEvent.m_hObject, kShutdownWait);
    for (;;) {
        HANDLE thread = nullptr;
        {
            CSingleLock lock(&list.section, TRUE);
            if (list.requests.empty())
                break;
            // Still listed, so still there: its destructor takes it off the
            // list, under the lock, before the fetch it owns goes.
            CBTTrackerRequest* request = list.requests.front();
            // Taken off here so that each pass gets another request; the destructor's own erase
            // then finds nothing, which does no harm.
            list.requests.erase(list.requests.begin());
            thread = request->m_hThread;
            request->Cancel();
        }
        // Waits outside the section: the ending thread needs it in its destructor, and holding it
        // here would block both.
        CloseThreadWait(thread, u"Tracker Request");
    }
    // Cleared so that requests started later do not signal the event when they leave.
    CSingleLock lock(&list.section, TRUE);
    list.stopping = FALSE;
}

INT_PTR CBTTrackerRequest::GetRequestCount() {
    RequestList& list = Requests();
    CSingleLock lock(&list.section, TRUE);
    return static_cast<INT_PTR>(list.requests.size());
}
