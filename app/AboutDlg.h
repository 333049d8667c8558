// The About box: the program's icon, version and build, a line about it, and
// the maker's web and mail addresses, which open when tapped. Laid out from
// the portrait or the landscape template as the screen stands.
#pragma once

#include "platform/gui/afx_dialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

    BOOL OnInitDialog() override;

    // The version line: on two lines in portrait, on one in landscape.
    static CString VersionLine(bool landscape);
    // The mail program's parameters: the address with the version line as
    // the subject, percent-encoded so that its blanks and line break arrive.
    static CString MailParameters(const CString& address, const CString& subject);

protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnHomepage();
    afx_msg void OnEmail();
    DECLARE_MESSAGE_MAP()

private:
    static bool IsLandscape();
    void SetTexts();
    CString ItemText(int id) const;
};
