// The first step of adding a site: the user says whether the feed's URL is
// known, an OPML file is to be imported, or the feed directory searched. The
// caller acts on the choice.
#pragma once

#include "platform/gui/afx_dialog.h"

class CAddNewSiteDlg : public CDialog {
public:
    enum : int { choiceUrl = 0, choiceOpml = 1, choiceSearch = 2 };

    CAddNewSiteDlg();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    int m_nChoice = choiceUrl;

protected:
    afx_msg void OnNext();
    DECLARE_MESSAGE_MAP()
};
