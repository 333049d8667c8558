// The feed settings: how many sites may wait for a fetch and how many fetch
// at once, whether fetched data is cached, whether items are viewed in
// place, and after how many days cached files expire, with the purge of the
// expired files.
#pragma once

#include "platform/gui/afx_dialog.h"

class CRSSSetting : public CDialog {
public:
    CRSSSetting();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Writes the settings and saves every setting.
    void OnOK() override;

    // Deletes the files directly in the folder that were made more than the
    // days ago, except the read lists and news files of the two built-in
    // sites. Subfolders are left alone, and so is a folder not named.
    static void PurgeFolder(const CString& folder, DWORD days);
    // The image folder, the cache folder's Temp folder and the cache folder.
    static void PurgeCache(DWORD days);

    DWORD m_nQueueMax = 0;
    DWORD m_nRequests = 0;
    int m_bCacheData = 0;
    int m_bViewInPlace = 0;
    DWORD m_nExpireDays = 0;

protected:
    // Purges by the saved expiry, not by a days field that was not taken.
    afx_msg void OnPurge();
    DECLARE_MESSAGE_MAP()
};
