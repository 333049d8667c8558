// The group editor: the group's name, under its parent's. A new name is made
// unique among the current group's children.
#pragma once

#include "platform/gui/afx_dialog.h"

class CRSSGroup;

class CGroupEditDlg : public CDialog {
public:
    CGroupEditDlg();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Renames the group when the name changed other than in letter case; a
    // name left empty keeps the old one.
    void OnOK() override;

    CRSSGroup* m_pGroup = nullptr; // set by the caller
    CString m_sName;
    CString m_sParentName;
};
