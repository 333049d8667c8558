/*
 * Edits copies of the group's name held in the dialog and writes a changed one back to the group
 * only on OK; m_pGroup must be set before initialisation.
 */
#include "rss/GroupEditDlg.h"

#include "res/resource.h"
#include "rss/RSSGroup.h"
#include "rss/RSSManager.h"
#include "ui/CoolInterface.h"
#include "ui/DialogFont.h"

CGroupEditDlg::CGroupEditDlg() : CDialog(IDD_GROUP_EDIT) {}

BOOL CGroupEditDlg::OnInitDialog() {
    // Filled before the base call, whose data exchange loads the controls.
    m_sName = m_pGroup->m_sName;
    m_sParentName = m_pGroup->m_pParent ? m_pGroup->m_pParent->m_sName : CString();
    CDialog::OnInitDialog();
    SetControlFonts(*this, {IDC_GROUPEDIT_NAME}, CoolInterface.m_fntNormal);
    SetControlFonts(*this,
                    {IDC_GROUPEDIT_NAME_LABEL, IDC_GROUPEDIT_PARENT_LABEL, IDC_GROUPEDIT_PARENT, IDCANCEL},
                    CoolInterface.m_fntBold);
    return TRUE;
}

void CGroupEditDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_GROUPEDIT_NAME, m_sName);
    DDX_Text(dx, IDC_GROUPEDIT_PARENT, m_sParentName);
}

void CGroupEditDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    CString name = m_sName;
    // An unchanged name is kept from MakeUniqueName, where the group's own entry could turn "News"
    // into "News1".
    if (!name.Trim().IsEmpty() && m_sName.CompareNoCase(m_pGroup->m_sName) != 0)
        m_pGroup->m_sName = RSSManager.m_pCurrentGroup->MakeUniqueName(m_sName);
    EndDialog(IDOK);
}
