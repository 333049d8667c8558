/*
 * Edits a copy of one site's settings and writes it back on OK. OnInitDialog copies the site's
 * fields into the members, DoDataExchange moves them to and from the controls, and OnOK stores
 * them and decides whether the site goes on taking its name from the feed. The caller must set
 * m_pSite before the dialog opens.
 */
#include "rss/SiteEditDlg.h"

#include <iterator>

#include "app/BrisvaneApp.h"
#include "platform/gui/afx_controls.h"
#include "platform/gui/dialog_relayout.h"
#include "res/resource.h"
#include "rss/FeedText.h"
#include "rss/RSSGroup.h"
#include "rss/RSSManager.h"
#include "rss/RSSSite.h"
#include "ui/CoolInterface.h"
#include "ui/DialogFont.h"

BEGIN_MESSAGE_MAP(CSiteEditDlg, CDialog)
ON_WM_SIZE()
ON_BN_CLICKED(IDC_SITEEDIT_DEFAULT, &CSiteEditDlg::OnDefault)
END_MESSAGE_MAP()

CSiteEditDlg::CSiteEditDlg() : CDialog(TemplateForScreen()) {}

UINT CSiteEditDlg::TemplateForScreen() {
    return DRA::GetDisplayMode() == DRA::Landscape ? IDD_SITE_EDIT_WIDE : IDD_SITE_EDIT;
}

BOOL CSiteEditDlg::OnInitDialog() {
    m_sURL = m_pSite->m_sFeedURL;
    m_nInterval = static_cast<int>(m_pSite->m_nInterval);
    m_sUserName = m_pSite->m_sUserName;
    m_sPassword = m_pSite->m_sPassword;
    m_sName = m_pSite->m_sName;
    m_bNameFromFeed = m_pSite->m_bNameFromFeed;
    // The choices must be in the box before the base call, whose data exchange selects one by
    // index.
    for (LPCTSTR interval : kIntervals)
        SendDlgItemMessage(IDC_SITEEDIT_INTERVAL, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(interval));
    CDialog::OnInitDialog();
    Dress();
    return TRUE;
}

void CSiteEditDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_SITEEDIT_NAME, m_sName);
    DDX_Text(dx, IDC_SITEEDIT_URL, m_sURL);
    DDX_CBIndex(dx, IDC_SITEEDIT_INTERVAL, m_nInterval);
    // An empty selection reads as -1 and is refused here, so OnOK's cast to DWORD only meets 0 to
    // 9.
    DDV_MinMaxInt(dx, m_nInterval, 0, static_cast<int>(std::size(kIntervals)) - 1);
    DDX_Text(dx, IDC_SITEEDIT_USER, m_sUserName);
    DDX_Text(dx, IDC_SITEEDIT_PASSWORD, m_sPassword);
}

void CSiteEditDlg::Dress() {
    SetControlFonts(*this,
                    {IDC_SITEEDIT_NAME, IDC_SITEEDIT_URL, IDC_SITEEDIT_INTERVAL, IDC_SITEEDIT_USER,
                     IDC_SITEEDIT_PASSWORD},
                    CoolInterface.m_fntNormal);
    SetControlFonts(*this,
                    {IDC_SITEEDIT_NAME_LABEL, IDC_SITEEDIT_URL_LABEL, IDC_SITEEDIT_INTERVAL_LABEL,
                     IDC_SITEEDIT_GROUP_LABEL, IDC_SITEEDIT_USER_LABEL, IDC_SITEEDIT_PASSWORD_LABEL,
                     IDC_SITEEDIT_GROUP, IDC_SITEEDIT_DEFAULT, IDCANCEL},
                    CoolInterface.m_fntBold);
    // A site without a parent group keeps the template's text.
    if (m_pSite && m_pSite->m_pParent)
        SetDlgItemText(IDC_SITEEDIT_GROUP, m_pSite->m_pParent->m_sName);
}

void CSiteEditDlg::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    DRA::RelayoutDialog(theApp.m_hInstance, m_hWnd, MAKEINTRESOURCE(TemplateForScreen()));
    // Has to follow the relayout, which would otherwise overwrite the group's name.
    Dress();
}

void CSiteEditDlg::OnDefault() {
    // What was typed into the other fields stays.
    if (!UpdateData(TRUE))
        return;
    m_bNameFromFeed = TRUE;
    // A site whose feed has given no title yet keeps the name in the field.
    if (!m_pSite->m_sTitle.IsEmpty())
        m_sName = m_pSite->m_sTitle;
    // OnOK keeps the feed's name only with a manual reload, so the interval goes back to 0 too.
    m_nInterval = 0;
    UpdateData(FALSE);
}

void CSiteEditDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    BOOL nameFromFeed = m_bNameFromFeed && m_nInterval == 0;
    m_pSite->m_nInterval = static_cast<DWORD>(m_nInterval);
    // An empty URL is accepted; StartRequest later marks such a site failed.
    m_pSite->m_sFeedURL = m_sURL.Trim();
    m_pSite->m_sUserName = m_sUserName;
    m_pSite->m_sPassword = m_sPassword;
    // An unchanged name skips MakeUniqueName. For a site named "News" whose feed title is "Daily",
    // Default followed by OK stores "Daily" and still follows the feed, while typing "Mine" stops
    // that.
    if (!m_pSite->IsNamed(m_sName)) {
        // The feed's title that Default put there is still the feed's.
        if (!IsSameFeedName(m_sName, m_pSite->m_sTitle))
            nameFromFeed = FALSE;
        m_pSite->m_sName = RSSManager.m_pCurrentGroup->MakeUniqueName(m_sName);
    }
    m_pSite->m_bNameFromFeed = nameFromFeed;
    EndDialog(IDOK);
}
