// The class library's dialogs: CDialog (modal and modeless, from a dialog
// template), the data exchange between controls and members (DDX_, DDV_), and
// AfxMessageBox.
//
// A top-level CDialog is full screen with the OK button in the title bar, as
// the device's class library makes it (m_bFullScreen, before OnInitDialog
// runs). OK and the title bar's OK button run OnOK, which reads the controls
// (UpdateData) and ends the dialog with IDOK only when nothing was refused;
// Cancel and Escape run OnCancel. A refused value shows its message in a box
// and puts the focus on its control (text selected).
#pragma once

#include "platform/core/exception.h"
#include "platform/gui/afx_wnd.h"
#include "platform/gui/message_box.h"

// The refusal of a data exchange, after the user was told.
class CUserException : public CException {};
[[noreturn]] void AfxThrowUserException();

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    int m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;

    // The control of the id, remembered as the one a refusal focuses.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Focuses the last control and throws CUserException.
    [[noreturn]] void Fail();
};

// Numbers in texts read as the device's class library reads them: leading
// blanks, a sign and the digits up to the first other character; a text
// without digits is 0, which the range check that follows refuses.
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value); // DWORD too
void DDX_Check(CDataExchange* dx, int id, int& value);
// The index of the checked button of the group that starts at id, -1 none.
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
// The combo's text; shown by selecting the first item that starts with it,
// else (in a combo with an edit) as the edit's text.
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDX_CBStringExact(CDataExchange* dx, int id, CString& value);
// Attaches the control object to the dialog's control.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue);
void DDV_MinMaxLong(CDataExchange* dx, LONG value, LONG minValue, LONG maxValue);
void DDV_MinMaxDWord(CDataExchange* dx, DWORD value, DWORD minValue, DWORD maxValue);
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);

// The class library's refusal messages: the program's string table may word
// them (these ids), else the class library's own texts are used.
constexpr UINT AFX_IDP_PARSE_INT_RANGE = 61714;
constexpr UINT AFX_IDP_PARSE_STRING_SIZE = 61716;

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(LPCTSTR templateName, CWnd* parent = nullptr);

    // Modeless.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // IDOK, IDCANCEL, what EndDialog gave, or -1 when the dialog cannot be
    // made (or WM_QUIT ended the loop).
    virtual INT_PTR DoModal();
    // Full screen when m_bFullScreen is set, then the members are shown
    // (UpdateData(FALSE)). TRUE: the first control takes the focus.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);

    void NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
    void GotoDlgCtrl(CWnd* control) const;
    void SetDefID(UINT id) { ::SendMessage(m_hWnd, DM_SETDEFID, id, 0); }
    DWORD GetDefID() const { return static_cast<DWORD>(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0)); }

    BOOL PreTranslateMessage(MSG* msg) override;

    UINT m_nIDHelp = 0;
    LPCTSTR m_lpszTemplateName = nullptr;
    CWnd* m_pParentWnd = nullptr;
    BOOL m_bFullScreen = TRUE;

protected:
    afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    static void AttachWhileCreating(HWND hwnd, void* dialog);
    HWND Make(HWND owner);
    bool m_ended = false;
};

// A box owned by the active window of the thread (or the main window), with
// the application's name as its caption.
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
