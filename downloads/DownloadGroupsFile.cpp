// The groups file: the version, the list's order by serial id, then every
// group with its super flag, name, folder, filters and members.
#include <vector>

#include "app/Options.h"
#include "downloads/Download.h"
#include "downloads/DownloadGroup.h"
#include "downloads/DownloadGroups.h"
#include "downloads/Downloads.h"
#include "platform/fs/archive.h"
#include "platform/fs/cfile.h"
#include "platform/fs/folder.h"

namespace {

constexpr int kBufferSize = 4096;

// One group as read, held until the whole file has been parsed; members are serial ids, since
// pointers would mean nothing in a file.
struct GroupRecord {
    BOOL super = FALSE;
    CString name;
    CString folder;
    std::vector<CString> filters;
    std::vector<DWORD> members;
};

// Serial ids one by one: the archive has already checked the count against
// what is left of the file, and a short file ends in an archive error.
std::vector<DWORD> ReadIds(CArchive& ar) {
    std::vector<DWORD> ids;
    for (DWORD_PTR count = ar.ReadCount(); count > 0; --count) {
        DWORD id = 0;
        ar >> id;
        ids.push_back(id);
    }
    return ids;
}

void WriteIds(CArchive& ar, const CList<CDownload*>& downloads) {
    ar.WriteCount(static_cast<DWORD_PTR>(downloads.GetCount()));
    for (POSITION pos = downloads.GetHeadPosition(); pos;)
        ar << downloads.GetNext(pos)->m_nSerID;
}

GroupRecord ReadGroup(CArchive& ar) {
    GroupRecord group;
    BYTE super = 0;
    ar >> super >> group.name >> group.folder;
    // Only 1 marks the super group; any other byte reads as an ordinary one.
    group.super = super == 1;
    for (DWORD_PTR count = ar.ReadCount(); count > 0; --count) {
        CString filter;
        ar >> filter;
        group.filters.push_back(filter);
    }
    group.members = ReadIds(ar);
    return group;
}

} // namespace

CString CDownloadGroups::GetFilePath() { return Options.General.strPath.Get() + u"\\Data\\dgs.dat"; }

// Members and order are stored as serial ids, so the downloads have to be in the list already: an
// id that finds none is dropped.
BOOL CDownloadGroups::LoadGroups() {
    CSingleLock lock(&m_pSection, TRUE);
    CFile file;
    if (!file.Open(GetFilePath(), CFile::modeRead | CFile::shareDenyWrite))
        return FALSE;
    try {
        CArchive ar(&file, CArchive::load, kBufferSize);
        Load(ar);
        ar.Close();
    } catch (const CException&) {
        return FALSE;
    }
    // Rebuilding raised the cookie through Clear and Add; level again, the two cookies tell
    // SaveGroups that the file is up to date.
    m_nSaveCookie = m_nBaseCookie;
    return TRUE;
}

BOOL CDownloadGroups::SaveGroups(BOOL force) {
    CSingleLock lock(&m_pSection, TRUE);
    // Read before writing: Changed takes no lock, so a change made during the save leaves
    // m_nBaseCookie ahead of this copy and the next call saves again.
    const DWORD cookie = m_nBaseCookie;
    if (!force && cookie == m_nSaveCookie)
        return TRUE;
    const CString path = GetFilePath();
    const CString twin = path + u".tmp";
    ::DeleteFile(twin);
    CFile file;
    if (!file.Open(twin, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive))
        return FALSE;
    try {
        CArchive ar(&file, CArchive::store, kBufferSize);
        Store(ar);
        // Closing the archive writes out its buffer, so it comes before the flush; both sit inside
        // the try because a full disk may show up only here.
        ar.Close();
        file.Flush();
        file.Close();
    } catch (const CException&) {
        file.Abort();
        ::DeleteFile(twin);
        return FALSE;
    }
    // Until this rename succeeds, the old groups file stays whole.
    if (!MoveFileEx(twin, path, MOVEFILE_REPLACE_EXISTING)) {
        ::DeleteFile(twin);
        return FALSE;
    }
    // Only a save that reached the file counts: a failed one is tried again.
    m_nSaveCookie = cookie;
    return TRUE;
}

void CDownloadGroups::Store(CArchive& ar) {
    // Load reads in exactly this order, so a change here needs the same change there and a new
    // kVersion.
    ar << kVersion;
    WriteIds(ar, Downloads.m_pList);
    ar.WriteCount(static_cast<DWORD_PTR>(m_pList.GetCount()));
    for (POSITION pos = m_pList.GetHeadPosition(); pos;) {
        const CDownloadGroup* group = m_pList.GetNext(pos);
        ar << static_cast<BYTE>(group == m_pSuper ? 1 : 0) << group->m_sName << group->m_sFolder;
        ar.WriteCount(static_cast<DWORD_PTR>(group->m_pFilters.GetCount()));
        for (POSITION filter = group->m_pFilters.GetHeadPosition(); filter;)
            ar << group->m_pFilters.GetNext(filter);
        WriteIds(ar, group->m_pDownloads);
    }
}

void CDownloadGroups::Load(CArchive& ar) {
    // The whole file is read before anything changes, so a damaged one leaves
    // the groups and the list's order as they were.
    DWORD version = 0;
    ar >> version;
    if (version < kOldestVersion || version > kVersion)
        AfxThrowArchiveException(CArchiveException::badSchema);
    const std::vector<DWORD> order = ReadIds(ar);
    std::vector<GroupRecord> groups;
    for (DWORD_PTR count = ar.ReadCount(); count > 0; --count)
        groups.push_back(ReadGroup(ar));

    for (DWORD id : order)
        if (CDownload* download = Downloads.FindBySerialId(id))
            Downloads.MoveBefore(download, nullptr);
    // A file with no groups leaves the present ones alone.
    if (!groups.empty()) {
        Clear();
        for (const GroupRecord& record : groups) {
            CDownloadGroup* group = Add(record.name);
            group->m_sFolder = record.folder;
            for (const CString& filter : record.filters)
                group->AddFilter(filter);
            // The first record marked super wins and a second one stays an ordinary group. The
            // mark decides, not the name, so a super group called something else is still found.
            if (record.super && !m_pSuper)
                m_pSuper = group;
            for (DWORD id : record.members)
                if (CDownload* download = Downloads.FindBySerialId(id))
                    group->Add(download);
        }
    }
    // Makes "All" when no record was marked, then adds every listed download, so one the file does
    // not know still belongs to it; Add passes over those already in.
    CDownloadGroup* all = GetAllGroup();
    for (POSITION pos = Downloads.m_pList.GetHeadPosition(); pos;)
        all->Add(Downloads.m_pList.GetNext(pos));
}
