// The site editor: a feed site's name, feed URL, reload interval and the
// credentials of its fetch, with the name of its group. Laid out from the
// portrait or the landscape template as the screen stands. The site changes
// only on OK.
#pragma once

#include "platform/gui/afx_dialog.h"

class CRSSSite;

class CSiteEditDlg : public CDialog {
public:
    // The reload choices in interval-index order, manual first.
    static constexpr LPCTSTR kIntervals[] = {
        u"Manual",     u"Every Minute",  u"Every 5 Minutes", u"Every 15 Minutes", u"Every 30 Minutes",
        u"Every hour", u"Every 3 hours", u"Every 6 hours",   u"Every 12 hours",   u"Every day"};

    CSiteEditDlg();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Writes the fields into the site. A name of the user's own is made
    // unique among the current group's children, and from then on the feed's
    // title no longer renames the site; nor does it once the site reloads by
    // itself.
    void OnOK() override;

    CRSSSite* m_pSite = nullptr; // set by the caller
    CString m_sName;
    CString m_sURL;
    int m_nInterval = 0;
    CString m_sUserName;
    CString m_sPassword;

protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    // The feed's own title as the name, followed from now on, and a manual reload.
    afx_msg void OnDefault();
    DECLARE_MESSAGE_MAP()

private:
    static UINT TemplateForScreen();
    // The fonts and the group's name, which a relayout gives the twin's text.
    void Dress();
    BOOL m_bNameFromFeed = FALSE; // the site's, or set by Default
};
