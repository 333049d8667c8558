// The metainfo inside a download's state file.
#include "bittorrent/BTInfo.h"
#include "platform/fs/archive.h"

namespace {

constexpr DWORD kVersion = 2;

} // namespace

// Fields are stored without names or tags, so both halves must handle the same fields in the same
// order and widths. A change to one half needs the same change in the other.
void CBTInfo::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << kVersion;
        ar << static_cast<DWORD>(m_bValid);
        // An invalid metainfo is stored as the version and a zero flag only, and the load stops
        // after the same two values.
        if (!m_bValid)
            return;
        ar.Write(m_pInfoHash, 20);
        ar << static_cast<ULONGLONG>(m_nTotalSize);
        ar << m_nPieceSize;
        ar << m_nPieceCount;
        // No byte count is written: the load works it out as m_nPieceCount * 20, so the vector has
        // to hold exactly that many bytes or all later fields shift.
        ar.Write(m_pPieceHashes.data(), static_cast<UINT>(m_pPieceHashes.size()));
        ar << m_sName;
        ar << static_cast<DWORD>(m_nCodePage);
        ar << m_sTrackerURL;
        ar << m_sComment;
        ar << m_tCreationDate;
        ar << m_sCreatedBy;
        ar.WriteCount(m_pFiles.size());
        for (const CTorrentFileEntry& file : m_pFiles) {
            ar << static_cast<ULONGLONG>(file.m_nSize);
            ar << file.m_sPath;
            ar << file.m_nPieceSpan;
            ar << file.m_nFirstPiece;
            ar << static_cast<DWORD>(file.m_bSHA1);
            ar << file.m_bExpanded;
            ar << file.m_bSelected;
            // The digest is present only when the flag before it is nonzero, so file records
            // differ in length by 20 bytes.
            if (file.m_bSHA1)
                ar.Write(file.m_pSHA1, 20);
        }
        return;
    }

    Clear();
    m_sTrackerURL.Empty();
    DWORD version = 0, valid = 0;
    ar >> version; // every version so far has one layout
    ar >> valid;
    if (!valid)
        return;
    // A state file is outside input too: nothing is allocated from a stored
    // number before it is checked against the limits of a parse.
    auto refuse = [] { AfxThrowArchiveException(CArchiveException::badIndex); };
    if (ar.Read(m_pInfoHash, 20) != 20)
        refuse();
    ULONGLONG total = 0;
    ar >> total;
    m_nTotalSize = total;
    ar >> m_nPieceSize;
    ar >> m_nPieceCount;
    // This bound keeps the next allocation to at most 209716 * 20 = 4194320 bytes, whatever number
    // was stored.
    if (m_nPieceCount < 1 || m_nPieceCount > kMaxPieces)
        refuse();
    m_pPieceHashes.resize(size_t(m_nPieceCount) * 20);
    if (ar.Read(m_pPieceHashes.data(), static_cast<UINT>(m_pPieceHashes.size())) != m_pPieceHashes.size())
        refuse();
    ar >> m_sName;
    DWORD codePage = 0;
    ar >> codePage;
    m_nCodePage = codePage;
    ar >> m_sTrackerURL;
    ar >> m_sComment;
    ar >> m_tCreationDate;
    ar >> m_sCreatedBy;
    const DWORD_PTR count = ar.ReadCount();
    if (count < 1 || count > kMaxFiles)
        refuse();
    m_pFiles.resize(count);
    for (CTorrentFileEntry& file : m_pFiles) {
        ULONGLONG size = 0;
        DWORD hasSHA1 = 0;
        ar >> size;
        file.m_nSize = size;
        ar >> file.m_sPath;
        ar >> file.m_nPieceSpan;
        ar >> file.m_nFirstPiece;
        ar >> hasSHA1;
        file.m_bSHA1 = hasSHA1 != 0;
        ar >> file.m_bExpanded;
        ar >> file.m_bSelected;
        if (file.m_bSHA1 && ar.Read(file.m_pSHA1, 20) != 20)
            refuse();
    }
    // Runs once all fields are in and before PlaceFiles, which works from the sizes checked here
    // and overwrites the m_nPieceSpan and m_nFirstPiece just read.
    if (!CheckLayout())
        refuse();
    // Stored piece places are not trusted: they follow from the sizes.
    PlaceFiles();
    // Set last, so a record that throws on the way never gets this far.
    m_bValid = TRUE;
}
