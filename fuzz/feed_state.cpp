// Loads any bytes as the feed state file on a device of its own; a tree that
// is taken must know its parents, nest within the limit, and keep every
// site's files in the cache folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Options.h"
#include "fuzz/feed_device.h"
#include "platform/fs/cfile.h"
#include "platform/fs/folder.h"
#include "rss/RSSManager.h"

namespace {

// Writes each input over the state file, has RSSManager load it, and walks the resulting tree with
// CheckGroup and CheckSite, aborting on a broken rule. The device root must be set and the folders
// made before Options.Load, and the options then supply the paths used in each run. The cache
// prefix is compared with its closing backslash, so a sibling folder whose name merely begins the
// same way does not pass.
void CheckSite(const CRSSSite* site, const CRSSGroup* parent) {
    const CString cache = Options.RSS.strCachePath.Get() + u"\\";
    if (site->m_pParent != parent || site->m_sFileKey.Find(u'\\') >= 0 || site->m_sFileKey.Find(u'/') >= 0 ||
        site->m_sReadList.Left(cache.GetLength()) != cache ||
        site->m_sNewsFile.Left(cache.GetLength()) != cache)
        std::abort();
}

// The root enters at depth 0 and each level adds 1, so depth 256 is still accepted and 257 aborts.
void CheckGroup(const CRSSGroup* group, const CRSSGroup* parent, int depth) {
    if (group->m_pParent != parent || depth > 256)
        std::abort();
    for (POSITION pos = group->m_pSites.GetHeadPosition(); pos;)
        CheckSite(group->m_pSites.GetNext(pos), group);
    for (POSITION pos = group->m_pGroups.GetHeadPosition(); pos;)
        CheckGroup(group->m_pGroups.GetNext(pos), group, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFeedDevice("feed-state");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const CString path = Options.RSS.strDataPath + u"\\Sorrelin.vrs";
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        file.Write(data, static_cast<UINT>(size));
    }
    RSSManager.LoadState();
    CheckGroup(RSSManager.m_pRoot.get(), nullptr, 0);
    // These two sites stand outside the tree, so their parent must be null.
    CheckSite(RSSManager.m_pNewsSite.get(), nullptr);
    CheckSite(RSSManager.m_pGuideSite.get(), nullptr);
    // Removed so that the next run does not start with a file left by this one.
    DeleteFile(path + u".damaged");
    return 0;
}
