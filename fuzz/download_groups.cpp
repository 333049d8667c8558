// Loads any bytes as the groups file over a list of three downloads; the list
// must keep its downloads, and every group may hold only listed downloads,
// each once, with "All" holding them all.
#include <cstdint>
#include <cstdlib>

#include "app/Options.h"
#include "downloads/Download.h"
#include "downloads/DownloadGroup.h"
#include "downloads/DownloadGroups.h"
#include "downloads/Downloads.h"
#include "platform/core/environment.h"
#include "platform/fs/cfile.h"
#include "platform/fs/folder.h"

// Prepares a temporary device folder and three downloads once, then has each run overwrite the
// groups file and load it into the same global lists. The device root is set before any directory
// is created, and parent directories come before their children because CreateDirectory makes one
// level at a time. The downloads stay listed from run to run, so a load that lost one would show
// in the count check.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/brisvane-fuzz-groups-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    platform::SetDeviceRootDir(folder);
    for (LPCTSTR path :
         {u"\\Program Files", u"\\Program Files\\Brisvane", u"\\Program Files\\Brisvane\\Data"})
        CreateDirectory(path, nullptr);
    DownloadGroups.CreateDefaults();
    for (DWORD id : {1u, 2u, 3u}) {
        auto* download = new CDownload;
        download->m_nSerID = id;
        Downloads.m_pList.AddTail(download);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    {
        // The inner scope closes the file, so its contents are written out before LoadGroups reads
        // it.
        CFile file(CDownloadGroups::GetFilePath(), CFile::modeCreate | CFile::modeWrite);
        file.Write(data, static_cast<UINT>(size));
    }
    DownloadGroups.LoadGroups();
    if (Downloads.m_pList.GetCount() != 3 || !DownloadGroups.m_pSuper ||
        DownloadGroups.m_pSuper->m_pDownloads.GetCount() != 3)
        std::abort();
    for (POSITION pos = DownloadGroups.m_pList.GetHeadPosition(); pos;) {
        const CDownloadGroup* group = DownloadGroups.m_pList.GetNext(pos);
        for (POSITION member = group->m_pDownloads.GetHeadPosition(); member;) {
            // GetNext moves member on, so the position is kept for comparison. Find returns the
            // first match: in a group holding 1, 2, 1 the last entry is found at the head instead
            // of at its own position, which exposes the duplicate.
            const POSITION at = member;
            CDownload* download = group->m_pDownloads.GetNext(member);
            if (!Downloads.m_pList.Find(download) || group->m_pDownloads.Find(download) != at)
                std::abort();
        }
    }
    return 0;
}
