// The download's state file: "VDL", the version, then every layer's fields in
// the order of the chain, base first.
#include <cstring>

#include "downloads/ArchiveFields.h"
#include "downloads/Download.h"
#include "downloads/DownloadGroups.h"
#include "platform/core/time.h"
#include "platform/fs/cfile.h"
#include "platform/fs/folder.h"

namespace {

constexpr BYTE kMagic[3] = {'V', 'D', 'L'};
constexpr int kSaveBuffer = 65536;
constexpr int kLoadBuffer = 4096;

// The twin, "file.vd.sav", is written and checked first and only then takes the place of
// "file.vd".
CString TwinOf(const CString& localName) { return localName + u".vd.sav"; }
CString StateFileOf(const CString& localName) { return localName + u".vd"; }

} // namespace

void CDownload::Serialize(CArchive& ar, int version) {
    // Version 0 marks the outermost call, which handles the header and then passes the version it
    // holds down to the layers.
    if (version == 0) {
        BYTE magic[3];
        // The buffer starts out filled: storing writes it as it is, loading overwrites it, and one
        // comparison serves both.
        std::memcpy(magic, kMagic, sizeof(magic));
        SerializeRaw(ar, magic, sizeof(magic));
        if (std::memcmp(magic, kMagic, sizeof(magic)) != 0)
            AfxThrowArchiveException(CArchiveException::badSchema);
        DWORD stored = kStateVersion;
        SerializeField(ar, stored);
        version = static_cast<int>(stored);
    }
    CDownloadWithSearch::Serialize(ar, version);
    SerializeFlag(ar, m_bExpanded);
    SerializeFlag(ar, m_bPaused);
    SerializeFlag(ar, m_bBoosted);
    SerializeFlag(ar, m_bShared);
    SerializeField(ar, m_nSerID);
    // A serial id of 0 is not accepted from a file; the exception makes LoadStateFile return
    // FALSE.
    if (ar.IsLoading() && !m_nSerID)
        AfxThrowArchiveException(CArchiveException::badIndex);
    // What was loaded (a torrent, say) may join other groups now.
    if (ar.IsLoading())
        DownloadGroups.LinkDownload(this);
}

BOOL CDownload::SaveState() {
    m_tSaved = GetTickCount();
    // A complete download gets no state file; matching the cookies is enough to count it as saved.
    if (m_bComplete) {
        m_nSaveCookie = m_nCookie;
        return TRUE;
    }
    MakeLocalName();
    // Taken before writing and kept only after the commit, so if m_nCookie moves on meanwhile the
    // two differ and the later change is not taken for saved.
    const DWORD cookie = m_nCookie;
    // A failure in either step leaves the previous state file in place.
    if (!WriteStateTwin() || !CommitStateTwin())
        return FALSE;
    m_nSaveCookie = cookie;
    return TRUE;
}

BOOL CDownload::WriteStateTwin() {
    const CString twin = TwinOf(m_sLocalName);
    CFile file;
    if (!file.Open(twin, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive))
        return FALSE;
    BOOL checked = FALSE;
    try {
        CArchive ar(&file, CArchive::store, kSaveBuffer);
        Serialize(ar, 0);
        // Closing the archive flushes its buffer into the file, so the position read next is the
        // full length written.
        ar.Close();
        const ULONGLONG written = file.GetPosition();
        file.Flush();
        // What storage now holds must be the whole file, as written.
        BYTE magic[3] = {};
        file.SeekToBegin();
        checked = file.GetLength() == written && file.Read(magic, sizeof(magic)) == sizeof(magic) &&
                  std::memcmp(magic, kMagic, sizeof(magic)) == 0;
        file.Close();
    } catch (const CException&) {
        // Abort closes the file without throwing, which must happen before the twin, opened for
        // exclusive use, can be deleted.
        file.Abort();
        checked = FALSE;
    }
    if (!checked)
        ::DeleteFile(twin);
    return checked;
}

BOOL CDownload::CommitStateTwin() {
    return MoveFileEx(TwinOf(m_sLocalName), StateFileOf(m_sLocalName), MOVEFILE_REPLACE_EXISTING);
}

std::unique_ptr<CDownload> CDownload::LoadState(const CString& path) {
    // Expects a path that ends in ".vd": "folder\file.vd" gives "folder\file".
    const CString localName = path.Left(path.GetLength() - 3);
    // The state file is tried first, the twin only when that fails. Each try gets a new object,
    // because a load that breaks off leaves its fields half filled.
    for (const CString& file : {StateFileOf(localName), TwinOf(localName)}) {
        auto download = std::make_unique<CDownload>();
        if (!download->LoadStateFile(localName, file))
            continue;
        // A twin that loads is complete: it becomes the state file.
        if (file != StateFileOf(localName))
            download->CommitStateTwin();
        // What was just read counts as saved until the cookie changes.
        download->m_nSaveCookie = download->m_nCookie;
        return download;
    }
    return nullptr;
}

BOOL CDownload::LoadStateFile(const CString& localName, const CString& file) {
    m_sLocalName = localName;
    CFile input;
    if (!input.Open(file, CFile::modeRead | CFile::shareDenyWrite))
        return FALSE;
    try {
        CArchive ar(&input, CArchive::load, kLoadBuffer);
        Serialize(ar, 0);
        ar.Close();
    } catch (const CException&) {
        return FALSE;
    }
    return TRUE;
}
