// Streaming a plain HTTP download's body into its data file: one block of at
// most 4096 bytes per 300 ms, each written under the transfers lock at the
// place the answer gives it, and counted only as far as it was stored.
#include <algorithm>
#include <string>

#include "app/BrisvaneApp.h"
#include "downloads/Download.h"
#include "downloads/Downloads.h"
#include "net/HttpRequest.h"
#include "net/TransferFile.h"
#include "net/Transfers.h"
#include "platform/core/thread.h"
#include "platform/core/time.h"
#include "platform/core/utf8.h"

namespace {

constexpr DWORD kBlockSize = 4096;
constexpr DWORD kBlockPause = 300;
constexpr DWORD kSpeedUpdate = 1000;
constexpr DWORD kSpeedWindow = 6000;

// The decimal number at text[pos], which moves past it; FALSE without a digit
// or beyond 64 bits.
BOOL ReadNumber(const std::string& text, size_t& pos, QWORD& value) {
    const size_t begin = pos;
    value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        const QWORD digit = static_cast<QWORD>(text[pos] - '0');
        if (value > (~0ull - digit) / 10)
            return FALSE;
        value = value * 10 + digit;
    }
    return pos > begin;
}

// "bytes first-last/total", where total may be "*" (0 then).
BOOL ParseContentRange(const CString& header, QWORD& first, QWORD& total) {
    const std::string text = platform::ToUtf8(header.str());
    if (text.compare(0, 6, "bytes ") != 0)
        return FALSE;
    size_t pos = 6;
    QWORD last = 0;
    if (!ReadNumber(text, pos, first) || pos >= text.size() || text[pos++] != '-' ||
        !ReadNumber(text, pos, last) || last < first || pos >= text.size() || text[pos++] != '/')
        return FALSE;
    if (text.compare(pos, std::string::npos, "*") == 0) {
        total = 0;
        return TRUE;
    }
    return ReadNumber(text, pos, total) && pos == text.size() && last < total;
}

} // namespace

BOOL CHttpRequest::GetBodyPlacement(QWORD* offset, QWORD* total) const {
    CString value;
    *offset = *total = 0;
    if (m_nStatusCode == 206)
        return m_pResponseHeaders.Lookup(u"content-range", value) &&
               ParseContentRange(value, *offset, *total);
    if (m_nStatusCode != 200)
        return FALSE;
    if (m_pResponseHeaders.Lookup(u"content-length", value)) {
        const std::string text = platform::ToUtf8(value.str());
        size_t pos = 0;
        if (!ReadNumber(text, pos, *total) || pos != text.size())
            return FALSE;
    }
    return TRUE;
}

CDownload* CHttpRequest::FindTarget() const {
    CDownload* download = Downloads.FindBySerialId(m_nDownloadSerial);
    return download == m_pDownload ? download : nullptr;
}

void CHttpRequest::AddToSpeed(DWORD length, DWORD now) {
    if (now - m_tSpeedUpdate > kSpeedUpdate) {
        QWORD recent = 0;
        for (const SpeedSlot& slot : m_pSpeedRing)
            if (slot.bytes && now - slot.tick <= kSpeedWindow)
                recent += slot.bytes;
        m_nSpeed = static_cast<DWORD>(recent * 1000 / kSpeedWindow);
        m_tSpeedUpdate = now;
    }
    m_pSpeedRing[m_nSpeedPos] = {length, now};
    m_nSpeedPos = (m_nSpeedPos + 1) % kSpeedSlots;
    m_nStreamed += length;
}

void CHttpRequest::ReadToDownload(HINTERNET request) {
    QWORD offset = 0, total = 0;
    const BOOL placed = GetBodyPlacement(&offset, &total);
    QWORD size = CDownloadBase::SIZE_UNKNOWN;
    {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        CDownload* download = FindTarget();
        if (!download) {
            m_bCancel = m_bDownloadStopped = TRUE;
            return;
        }
        if (!placed)
            return;
        if (offset != download->m_nReceived) {
            // The whole file where a later part was asked for: none of it
            // belongs at the received count.
            m_bRangeIgnored = m_nStatusCode == 200;
            return;
        }
        // A length other than the probed one is another file than the one
        // whose part is on storage.
        if (total && download->IsSizeKnown() && total != download->m_nSize)
            return;
        if (total && !download->IsSizeKnown() && total != CDownloadBase::SIZE_UNKNOWN) {
            download->m_nSize = total;
            download->MarkModified();
        }
        if (!download->m_pTransferFile) {
            m_bDownloadStopped = TRUE;
            return;
        }
        size = download->m_nSize;
    }

    m_tSpeedUpdate = GetTickCount();
    BYTE block[kBlockSize];
    while (!m_bCancel && !m_bDownloadStopped) {
        const BOOL sized = size != CDownloadBase::SIZE_UNKNOWN;
        if (sized && offset >= size) {
            // What the server sends beyond the size is not the file's.
            m_bBodyComplete = TRUE;
            break;
        }
        Sleep(kBlockPause);
        if (platform::StopRequested())
            break;
        const DWORD want =
            sized ? static_cast<DWORD>(std::min<QWORD>(kBlockSize, size - offset)) : kBlockSize;
        DWORD read = 0;
        if (!InternetReadFile(request, block, want, &read))
            break;

        CSingleLock lock(&Transfers.m_pSection, TRUE);
        CDownload* download = FindTarget();
        if (!download) {
            m_bCancel = m_bDownloadStopped = TRUE;
            break;
        }
        // Another stream, or a fresh start, owns the data file now.
        if (download->m_nReceived != offset || !download->m_pTransferFile) {
            m_bDownloadStopped = TRUE;
            break;
        }
        if (!read) {
            // The body ended: whole when it had no size to reach.
            if (!sized) {
                m_bBodyComplete = TRUE;
                download->m_nSize = offset;
                download->MarkModified();
            }
            break;
        }
        QWORD written = 0;
        const BOOL stored =
            download->m_pTransferFile->Write(offset, block, read, &written) && written == read;
        const DWORD now = GetTickCount();
        if (written) {
            download->m_nReceived += written;
            offset += written;
            download->m_tReceived = now;
            download->MarkModified();
        }
        if (!stored) {
            download->OnAcceleratorWriteError();
            break;
        }
        AddToSpeed(read, now);
        download->m_nSpeed = m_nSpeed;
        theApp.NotifyViews(1, 0);
        if (download->IsPaused()) {
            m_bDownloadStopped = TRUE;
            download->CloseTransferFile();
        }
    }
}
