/*
 * Shows the version and build that start-up read into theApp, and hands taps on the two link
 * controls to the browser or the mail program. The screen's shape chooses the template at
 * construction and again on each WM_SIZE, after which SetTexts applies the fonts and the version
 * line anew. The link handlers read their address from the control's own text, so none is written
 * in the code.
 */
#include "app/AboutDlg.h"

#include "app/BrisvaneApp.h"
#include "app/TextUtils.h"
#include "platform/gui/afx_controls.h"
#include "platform/gui/dialog_relayout.h"
#include "platform/shell/feedback.h"
#include "platform/shell/shell_execute.h"
#include "res/resource.h"
#include "ui/CoolInterface.h"

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
ON_WM_SIZE()
ON_STN_CLICKED(IDC_ABOUT_HOMEPAGE, &CAboutDlg::OnHomepage)
ON_STN_CLICKED(IDC_ABOUT_EMAIL, &CAboutDlg::OnEmail)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog(IsLandscape() ? IDD_ABOUTBOX_WIDE : IDD_ABOUTBOX) {}

// A square screen counts as portrait: 320 x 240 gives true, 240 x 240 false.
bool CAboutDlg::IsLandscape() { return GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN); }

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetTexts();
    return TRUE;
}

CString CAboutDlg::VersionLine(bool landscape) {
    CString line;
    line.Format(landscape ? u"Brisvane v.%s(build %s)" : u"Brisvane \nv.%s(build %s)",
                theApp.m_strVersion.GetString(), theApp.m_strBuild.GetString());
    return line;
}

CString CAboutDlg::MailParameters(const CString& address, const CString& subject) {
    return u"mailto:" + address + u"?subject=" + UrlEncode(subject);
}

void CAboutDlg::SetTexts() {
    struct Styled {
        int id;
        CFont& font;
    };
    const Styled texts[] = {
        {IDC_ABOUT_VERSION, CoolInterface.m_fntBold},
        {IDC_ABOUT_TEXT, CoolInterface.m_fntNormal},
        {IDC_ABOUT_HOMEPAGE_LABEL, CoolInterface.m_fntBold},
        {IDC_ABOUT_HOMEPAGE, CoolInterface.m_fntUnderline},
        {IDC_ABOUT_EMAIL_LABEL, CoolInterface.m_fntBold},
        {IDC_ABOUT_EMAIL, CoolInterface.m_fntUnderline},
    };
    for (const Styled& text : texts) {
        CWnd* control = GetDlgItem(text.id);
        // A control that is not there, or a font not yet created, is passed over, so this may run
        // before the dialog is complete.
        if (control && text.font.m_hObject)
            control->SetFont(&text.font);
    }
    SetDlgItemText(IDC_ABOUT_VERSION, VersionLine(IsLandscape()));
    UpdateData(FALSE);
}

void CAboutDlg::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    DRA::RelayoutDialog(theApp.m_hInstance, m_hWnd,
                        MAKEINTRESOURCE(IsLandscape() ? IDD_ABOUTBOX_WIDE : IDD_ABOUTBOX));
    // Must follow the relayout: the version line has a break in portrait only, so a turn of the
    // screen changes its text.
    SetTexts();
}

CString CAboutDlg::ItemText(int id) const {
    CString text;
    GetDlgItemText(id, text);
    return text;
}

void CAboutDlg::OnHomepage() {
    MessageBeep(0);
    theApp.OpenURL(ItemText(IDC_ABOUT_HOMEPAGE));
}

void CAboutDlg::OnEmail() {
    MessageBeep(0);
    // Held in a local because lpParameters only points at the text, which must last until
    // ShellExecuteEx returns.
    CString parameters = MailParameters(ItemText(IDC_ABOUT_EMAIL), VersionLine(IsLandscape()));
    SHELLEXECUTEINFO info;
    info.lpFile = u":MSINBOX";
    info.lpParameters = parameters;
    info.nShow = SW_SHOW;
    ShellExecuteEx(&info);
}
