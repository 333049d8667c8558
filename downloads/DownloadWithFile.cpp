/*
 * Ties a download to its data file: opens or creates it when needed, stores received blocks,
 * derives progress from the ranges still empty, and deletes, saves or loads it. OpenFile reopens a
 * data file that already has a size and sends one without through CreateLocalFile.
 * WriteReceivedData does not open anything, so the file must be open by then. Failures to open,
 * create or write end in m_bFileError. A null m_pFile is a regular state: the methods test for it,
 * and the volume figures then treat the download as complete.
 */
#include "downloads/DownloadWithFile.h"

#include <cstdlib>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "bittorrent/SHA1.h"
#include "downloads/DownloadMessages.h"
#include "downloads/DownloadSource.h"
#include "downloads/DownloadTransfer.h"
#include "downloads/Downloads.h"
#include "downloads/FragmentedFile.h"
#include "platform/core/time.h"
#include "platform/fs/archive.h"
#include "platform/fs/folder.h"
#include "platform/gui/keys.h"
#include "platform/gui/window.h"

namespace {

constexpr int kCreateAttempts = 5;

// "folder\Metadata\file.xml" beside "folder\file"; empty without a folder.
CString MetadataPath(const CString& localName) {
    const int slash = localName.ReverseFind(u'\\');
    if (slash < 0)
        return CString();
    // Mid(slash) still starts with the backslash, so none is added after "Metadata".
    return localName.Left(slash) + u"\\Metadata" + localName.Mid(slash) + u".xml";
}

} // namespace

// The tick starts at the time of construction, not at 0, so the time since the last data is
// meaningful before any block has arrived.
CDownloadWithFile::CDownloadWithFile() : m_pFile(new CFragmentedFile), m_tReceived(GetTickCount()) {}

CDownloadWithFile::~CDownloadWithFile() { delete m_pFile; }

CString CDownloadWithFile::GetDownloadedRanges() const {
    if (!m_pFile || !m_pFile->IsValid())
        return CString();
    CString ranges = u"bytes ";
    // The data file records what is missing, so the present ranges are its inverse. With size 100
    // and 20 to 49 empty, the result is "bytes 0-19,50-99"; End() is one past the last byte, hence
    // the - 1. The inverted chain belongs to this method and goes back to the pool below.
    CFragmentNode* present = InvertFragments(m_pFile->GetEmptyFragments(), m_pFile->GetSize());
    for (CFragmentNode* node = present; node; node = node->next) {
        if (node != present)
            ranges += u",";
        ranges.AppendFormat(u"%I64i-%I64i", node->offset, node->End() - 1);
    }
    FragmentPool.FreeChain(present);
    return ranges;
}

CString CDownloadWithFile::GetDisplayName() const {
    if (!m_sDisplayName.IsEmpty())
        return m_sDisplayName;
    if (m_bSHA1)
        return u"sha1:" + HashToBase32(m_pSHA1);
    return u"Unknown File";
}

QWORD CDownloadWithFile::GetVolumeComplete() const { return m_pFile ? m_pFile->GetCompleted() : m_nSize; }

QWORD CDownloadWithFile::GetVolumeRemaining() const {
    if (!m_pFile)
        return 0;
    // A data file without a size has stored nothing yet, so the whole size remains. An unknown
    // size also gives 0, so 0 alone does not prove completion.
    if (m_pFile->IsValid())
        return m_pFile->GetEmptyTotal();
    return IsSizeKnown() ? m_nSize : 0;
}

CFragmentNode* CDownloadWithFile::GetEmptyFragments() const {
    return m_pFile ? m_pFile->GetEmptyFragments() : nullptr;
}

DWORD CDownloadWithFile::GetTimeRemaining() const {
    const DWORD rate = GetMeasuredRate();
    if (!rate)
        return 0xFFFFFFFF;
    // The quotient is compared before the cast because a DWORD would wrap: 0x100000000 seconds
    // would come out as 0. Anything that large reads as no estimate.
    const QWORD seconds = GetVolumeRemaining() / rate;
    return seconds < 0xFFFFFFFF ? static_cast<DWORD>(seconds) : 0xFFFFFFFF;
}

double CDownloadWithFile::GetProgress() const {
    if (!m_nSize || !IsSizeKnown())
        return 0;
    return static_cast<double>(GetVolumeComplete()) / static_cast<double>(m_nSize);
}

// The file must be open as well: a closed one gives FALSE even with no empty range left.
BOOL CDownloadWithFile::IsFileComplete() const {
    return m_pFile && m_pFile->IsOpen() && m_pFile->GetEmptyTotal() == 0;
}

BOOL CDownloadWithFile::WriteReceivedData(QWORD offset, const void* data, QWORD length) {
    MarkModified();
    // The tick and the withdrawn requests do not depend on the write: both happen even when there
    // is no data file or nothing gets stored.
    m_tReceived = GetTickCount();
    if (m_bTorrent)
        for (CDownloadTransfer* transfer = m_pTransferFirst; transfer; transfer = transfer->m_pDlNext)
            if (transfer->m_nProtocol == CDownloadSource::kProtocolBT)
                transfer->CancelRequests(offset, length);
    if (!m_pFile)
        return FALSE;
    // The return value tells only whether Write took bytes; a write found lost is reported through
    // m_bFileError instead.
    const BOOL stored = m_pFile->Write(offset, data, length);
    CheckFileError();
    return stored;
}

// FALSE means either that the file could not be opened or that nothing is missing. OpenFile
// refuses a null m_pFile, so the second test can use it.
BOOL CDownloadWithFile::PrepareFile() { return OpenFile() && m_pFile->GetEmptyTotal() != 0; }

BOOL CDownloadWithFile::OpenFile() {
    // Nothing is flagged as an error here, so a later call can succeed once the name and size are
    // known.
    if (!m_pFile || m_sDisplayName.IsEmpty() || !IsSizeKnown())
        return FALSE;
    if (m_pFile->IsOpen())
        return TRUE;
    MarkModified();

    // A failed reopen returns instead of falling through to creation, which would start a new file
    // in place of the ranges already recorded.
    if (m_pFile->IsValid()) {
        if (m_pFile->Open(m_sLocalName))
            return TRUE;
        theApp.Message(MSG_ERROR, IDS_DOWNLOAD_FILE_OPEN_ERROR, m_sLocalName);
        m_bFileError = TRUE;
        return FALSE;
    }

    return CreateLocalFile([this](const CString& path) {
        if (!m_pFile->Create(path, m_nSize))
            return FALSE;
        // A newly created file may report its own write error, so CheckFileError is armed again.
        m_bWriteErrorSeen = FALSE;
        return TRUE;
    });
}

BOOL CDownloadWithFile::CreateLocalFile(const std::function<BOOL(const CString&)>& create) {
    if (IsSizeKnown() && !Downloads.HasSpace(m_nSize)) {
        theApp.Message(MSG_ERROR, IDS_DOWNLOAD_DISK_SPACE, m_sDisplayName, Options.FormatSize(m_nSize));
        m_bFileError = TRUE;
        return FALSE;
    }

    // The old name is kept for two uses: finding the state file to rename, and restoring
    // m_sLocalName when no attempt succeeds.
    const CString oldName = m_sLocalName;
    m_sLocalName.Empty();
    MakeLocalName();
    const CString newName = m_sLocalName;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        CString candidate = newName;
        // The first attempt uses the plain name; later ones add a suffix from 0 to 127, such as
        // "file.x37", and may draw the same one twice.
        if (attempt)
            candidate.Format(u"%s.x%i", newName, std::rand() % 128);
        theApp.Message(MSG_INFO, IDS_DOWNLOAD_FILE_CREATE, candidate);
        if (create(candidate)) {
            // DeleteFile may have queued this same path earlier; left in the queue, the entry
            // would apply to the new file.
            CDownloads::RemovePendingDelete(candidate);
            if (!oldName.IsEmpty() && oldName.CompareNoCase(candidate) != 0)
                MoveFile(oldName + u".vd", candidate + u".vd");
            m_sLocalName = candidate;
            return TRUE;
        }
        theApp.Message(MSG_ERROR, IDS_DOWNLOAD_FILE_CREATE_ERROR, candidate);
    }
    m_sLocalName = oldName;
    m_bFileError = TRUE;
    return FALSE;
}

void CDownloadWithFile::CloseFile() {
    if (!m_pFile)
        return;
    // Checked after the close too, so an error that shows only then still sets the flag.
    m_pFile->Close();
    CheckFileError();
}

void CDownloadWithFile::DeleteFile(BOOL deleteWithoutFile) {
    if (!m_pFile && !deleteWithoutFile) {
        MarkModified();
        return;
    }
    // Closed first, since an open handle can block the rename or delete below. A file that cannot
    // be deleted but still exists is queued for later; one already gone is not.
    if (m_pFile)
        m_pFile->Close();
    // Shift held keeps what was received, under another name.
    if (m_pFile && m_pFile->GetCompleted() && (GetAsyncKeyState(VK_SHIFT) & 0x8000))
        MoveFile(m_sLocalName, m_sLocalName + u".aborted");
    else if (!::DeleteFile(m_sLocalName) && GetFileAttributes(m_sLocalName) != INVALID_FILE_ATTRIBUTES)
        CDownloads::AddPendingDelete(m_sLocalName);
    // The metadata file goes even when the data was kept as ".aborted".
    const CString metadata = MetadataPath(m_sLocalName);
    if (!metadata.IsEmpty())
        ::DeleteFile(metadata);
    MarkModified();
}

void CDownloadWithFile::OnWriteError() {
    theApp.Message(MSG_ERROR, IDS_DOWNLOAD_WRITE_ERROR, m_sLocalName);
    m_bFileError = TRUE;
    MarkModified();
}

void CDownloadWithFile::CheckFileError() {
    // The seen flag keeps one lasting write error from raising m_bFileError again after it has
    // been cleared.
    if (m_pFile && m_pFile->HasWriteError() && !m_bWriteErrorSeen) {
        m_bWriteErrorSeen = TRUE;
        m_bFileError = TRUE;
    }
}

void CDownloadWithFile::Serialize(CArchive& ar, int version) {
    // The base layers come first: the check at the end of a load compares the data file with
    // m_nSize.
    CDownloadWithTransfers::Serialize(ar, version);
    if (ar.IsStoring()) {
        ar.WriteCount(m_pFile ? 1 : 0);
        if (m_pFile)
            m_pFile->Serialize(ar);
        return;
    }
    const DWORD_PTR present = ar.ReadCount();
    if (present > 1)
        AfxThrowArchiveException(CArchiveException::badIndex);
    // The constructor made a data file object, so its absence has to be restored by deleting it;
    // IsMoving depends on the null.
    if (!present) {
        delete m_pFile;
        m_pFile = nullptr;
        return;
    }
    if (!m_pFile)
        m_pFile = new CFragmentedFile;
    m_pFile->Serialize(ar);
    // The data file's ranges describe the download's own bytes.
    if (m_pFile->IsValid() && m_pFile->GetSize() != m_nSize)
        AfxThrowArchiveException(CArchiveException::badIndex);
}
