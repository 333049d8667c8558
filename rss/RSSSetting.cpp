/*
 * Shows the feed options in a dialog and clears old files from the cache folders on request.
 * Values travel from Options into the members, through DoDataExchange to the controls, and back to
 * Options only when OK passes validation. Purging works apart from that path, on the saved
 * options, and spares the files of the two built-in sites.
 */
#include "rss/RSSSetting.h"

#include "app/Options.h"
#include "platform/core/time.h"
#include "platform/fs/find.h"
#include "platform/fs/folder.h"
#include "platform/gui/afx_controls.h"
#include "res/resource.h"
#include "rss/RSSManager.h"
#include "ui/CoolInterface.h"
#include "ui/DialogFont.h"

BEGIN_MESSAGE_MAP(CRSSSetting, CDialog)
ON_BN_CLICKED(IDC_RSSSET_PURGE, &CRSSSetting::OnPurge)
END_MESSAGE_MAP()

namespace {

// 24 x 60 x 60 seconds x 10,000,000 units.
constexpr ULONGLONG kFileTimeDay = 864000000000ULL; // 100-nanosecond units

ULONGLONG ToQuad(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The read list and the news file of a built-in site.
bool IsBuiltInFile(const CString& name) {
    for (const CRSSSite* site : {RSSManager.m_pNewsSite.get(), RSSManager.m_pGuideSite.get()}) {
        // An empty key would make the names ".dat" and ".vrnf", which belong to no site.
        if (!site || site->m_sFileKey.IsEmpty())
            continue;
        if (name.CompareNoCase(site->m_sFileKey + u".dat") == 0 ||
            name.CompareNoCase(site->m_sFileKey + u".vrnf") == 0)
            return true;
    }
    return false;
}

} // namespace

CRSSSetting::CRSSSetting() : CDialog(IDD_RSS_SETTING) {}

BOOL CRSSSetting::OnInitDialog() {
    m_nQueueMax = Options.RSS.dwQueueMax;
    m_nRequests = Options.RSS.dwRM;
    m_bCacheData = Options.RSS.bCacheData ? 1 : 0;
    m_bViewInPlace = Options.RSS.bVIP ? 1 : 0;
    m_nExpireDays = Options.RSS.dwCachedExpired;
    SetControlFonts(*this, {IDC_RSSSET_QUEUES, IDC_RSSSET_REQUESTS, IDC_RSSSET_DAYS},
                    CoolInterface.m_fntNormal);
    SetControlFonts(*this,
                    {IDC_RSSSET_QUEUES_LABEL, IDC_RSSSET_REQUESTS_LABEL, IDC_RSSSET_CACHE, IDC_RSSSET_VIP,
                     IDC_RSSSET_PURGE},
                    CoolInterface.m_fntBold);
    // Comes last because the base class moves the members into the controls; values set later
    // would not show.
    return CDialog::OnInitDialog();
}

void CRSSSetting::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_RSSSET_QUEUES, m_nQueueMax);
    // Each range check directly follows its field's transfer, so a failed check puts the focus on
    // that field.
    DDV_MinMaxDWord(dx, m_nQueueMax, 1, 100);
    DDX_Text(dx, IDC_RSSSET_REQUESTS, m_nRequests);
    DDV_MinMaxDWord(dx, m_nRequests, 1, 10);
    DDX_Check(dx, IDC_RSSSET_CACHE, m_bCacheData);
    DDX_Check(dx, IDC_RSSSET_VIP, m_bViewInPlace);
    DDX_Text(dx, IDC_RSSSET_DAYS, m_nExpireDays);
    DDV_MinMaxDWord(dx, m_nExpireDays, 1, 60);
}

void CRSSSetting::OnOK() {
    // A number out of range stops here: the dialog stays open and no option changes.
    if (!UpdateData(TRUE))
        return;
    Options.RSS.dwQueueMax = m_nQueueMax;
    Options.RSS.dwRM = m_nRequests;
    Options.RSS.bCacheData = m_bCacheData ? TRUE : FALSE;
    Options.RSS.bVIP = m_bViewInPlace ? TRUE : FALSE;
    Options.RSS.dwCachedExpired = m_nExpireDays;
    Options.Save();
    EndDialog(IDOK);
}

void CRSSSetting::OnPurge() {
    CWaitCursor wait;
    // Uses the saved number of days, so an edit not yet confirmed with OK has no effect.
    PurgeCache(Options.RSS.dwCachedExpired);
}

void CRSSSetting::PurgeCache(DWORD days) {
    PurgeFolder(Options.RSS.strImageCachePath, days);
    // Without a cache folder, "\Temp" would be the device's own.
    const CString cache = Options.RSS.strCachePath;
    // PurgeFolder does not enter subfolders, so Temp needs a call of its own.
    if (!cache.IsEmpty())
        PurgeFolder(cache + u"\\Temp", days);
    PurgeFolder(cache, days);
}

void CRSSSetting::PurgeFolder(const CString& folder, DWORD days) {
    // Without a name the pattern would list the device's root.
    if (folder.IsEmpty())
        return;
    SYSTEMTIME local;
    // Local time on both sides: the creation time is converted below before the two are compared.
    GetLocalTime(&local);
    FILETIME now;
    if (!SystemTimeToFileTime(&local, &now))
        return;
    WIN32_FIND_DATA entry;
    HANDLE find = FindFirstFile(folder + u"\\*.*", &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const CString name = entry.cFileName;
        // In a do-while loop, continue still runs FindNextFile, so a skipped entry cannot stall
        // the walk.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsBuiltInFile(name))
            continue;
        FILETIME created;
        // Age counts from creation, not from the last write. With days = 2 the limit is
        // 1,728,000,000,000 units: a file 49 hours old goes, one 47 hours old stays. The 64-bit
        // constant keeps the product from overflowing a DWORD.
        if (FileTimeToLocalFileTime(&entry.ftCreationTime, &created) &&
            ToQuad(now) > ToQuad(created) + days * kFileTimeDay)
            DeleteFile(folder + u"\\" + name);
    } while (FindNextFile(find, &entry));
    FindClose(find);
}
