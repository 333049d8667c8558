/*
 * Shows three radio buttons and leaves the chosen one's index in m_nChoice for the caller.
 */
#include "rss/AddNewSiteDlg.h"

#include "platform/gui/afx_controls.h"
#include "res/resource.h"
#include "ui/CoolInterface.h"
#include "ui/DialogFont.h"

BEGIN_MESSAGE_MAP(CAddNewSiteDlg, CDialog)
ON_BN_CLICKED(IDC_ADDSITE_NEXT, &CAddNewSiteDlg::OnNext)
END_MESSAGE_MAP()

CAddNewSiteDlg::CAddNewSiteDlg() : CDialog(IDD_ADD_NEW_SITE) {}

BOOL CAddNewSiteDlg::OnInitDialog() {
    // Set before the base call, whose data exchange checks the radio button of this index.
    m_nChoice = choiceUrl;
    CDialog::OnInitDialog();
    SetControlFonts(*this,
                    {IDC_ADDSITE_URL, IDC_ADDSITE_OPML, IDC_ADDSITE_SEARCH, IDCANCEL, IDC_ADDSITE_NEXT},
                    CoolInterface.m_fntBold);
    return TRUE;
}

void CAddNewSiteDlg::DoDataExchange(CDataExchange* dx) { DDX_Radio(dx, IDC_ADDSITE_URL, m_nChoice); }

// OnOK runs the exchange again, storing the choice before the dialog closes.
void CAddNewSiteDlg::OnNext() { OnOK(); }
