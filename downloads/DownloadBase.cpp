/*
 * Names a download's data file and moves its basic fields to or from the state file, where the
 * order of calls in Serialize is the file layout.
 */
#include "downloads/DownloadBase.h"

#include "app/Options.h"
#include "app/TextUtils.h"
#include "bittorrent/SHA1.h"
#include "downloads/ArchiveFields.h"
#include "downloads/Fragments.h"
#include "platform/fs/folder.h"

void CDownloadBase::MakeLocalName() {
    if (!m_sLocalName.IsEmpty())
        return;
    CString name;
    // Without a hash, serial id 255 and display name "a" give "000000FF a".
    if (m_bSHA1)
        name = HashToBase32(m_pSHA1);
    else if (m_bTorrent)
        name = HashToBase32(m_pBTH);
    else
        name.Format(u"%08X", GetSerialId());
    if (!m_sDisplayName.IsEmpty())
        name += u" " + SafeFileName(m_sDisplayName);

    const CString folder = Options.Downloads.Temp.Get();
    CreateDirectory(folder, nullptr);
    m_sLocalName = folder + u"\\" + name;
}

void CDownloadBase::Serialize(CArchive& ar, int /*version*/) {
    SerializeField(ar, m_sDisplayName);
    ULONGLONG size = m_nSize;
    SerializeField(ar, size);
    // A size out of range is refused before it reaches m_nSize; SIZE_UNKNOWN passes as it stands.
    if (ar.IsLoading() && size != SIZE_UNKNOWN && size > kMaxFragmentEnd)
        AfxThrowArchiveException(CArchiveException::badIndex);
    m_nSize = size;
    SerializeFlag(ar, m_bSHA1);
    if (m_bSHA1) {
        SerializeRaw(ar, m_pSHA1, sizeof(m_pSHA1));
        if (ar.IsLoading() && IsNullHash(m_pSHA1))
            m_bSHA1 = FALSE;
    }
    SerializeFlag(ar, m_bAccelerated);
}
