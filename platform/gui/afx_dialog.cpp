/*
 * Runs dialogs and moves data between their controls and member variables. UpdateData makes a
 * CDataExchange and calls DoDataExchange, whose DDX functions copy one value each way and whose
 * DDV functions check the value just copied. A refused value shows a message, puts the focus back
 * on its control and leaves by a CUserException that UpdateData turns into FALSE, so OnOK keeps
 * the dialog open. DoModal disables the owner, creates the window through Make and loops until
 * EndDialog has set m_ended and the result.
 */
#include "platform/gui/afx_dialog.h"

#include <algorithm>

#include "platform/core/format_message.h"
#include "platform/gui/afx_app.h"
#include "platform/gui/resources.h"
#include "platform/shell/shell_ui.h"

namespace {

// Gives null both for a name that is no id and for an id without a template.
const platform::res::DialogTemplate* TemplateNamed(LPCTSTR name) {
    auto id = platform::res::IdOf(name);
    return id ? platform::res::FindDialog(*id) : nullptr;
}

// The class library's own wording of its messages.
CString Prompt(UINT id) {
    // A string resource with this id takes precedence over the built-in wording.
    CString text;
    if (text.LoadString(id))
        return text;
    switch (id) {
    case AFX_IDP_PARSE_INT_RANGE:
        return u"Please enter an integer between %1 and %2.";
    case AFX_IDP_PARSE_STRING_SIZE:
        return u"Please enter no more than %1 characters.";
    default:
        return CString();
    }
}

// Does not return, since Fail throws. A null `second` means that the prompt has a single insert.
// The box comes before Fail so that the focus is set after it has closed.
[[noreturn]] void Refuse(CDataExchange* dx, UINT prompt, LPCTSTR first, LPCTSTR second) {
    CString text;
    LPCTSTR inserts[] = {first, second};
    AfxFormatStrings(text, Prompt(prompt), inserts, second ? 2 : 1);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    dx->Fail();
}

// The device's reading of a number: blanks, a sign, then the digits up to
// the first other character.
long long LeadingNumber(const CString& text) {
    // The value stops at 4294967296, one above the largest UINT, so a long row of digits cannot
    // overflow and still lies outside both target types for the callers to clamp. "-12ab" gives
    // -12, and text without leading digits gives 0.
    const TCHAR* p = text.GetString();
    while (*p == u' ' || *p == u'\t')
        ++p;
    bool negative = false;
    if (*p == u'-' || *p == u'+')
        negative = *p++ == u'-';
    long long value = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p)
        value = std::min(value * 10 + (*p - u'0'), 0xFFFFFFFFLL + 1);
    return negative ? -value : value;
}

CString TextOf(HWND hwnd) {
    CString t;
    int n = GetWindowTextLength(hwnd);
    GetWindowText(hwnd, t.GetBuffer(n + 1), n + 1);
    // Takes the length from the terminating zero, as the text copied may be shorter than the
    // length asked for before.
    t.ReleaseBuffer();
    return t;
}

// The format follows the sign of T, so a UINT of 4000000000 is not shown as negative. T must be 32
// bits wide to fit %d and %u.
template <class T> CString NumberText(T v) {
    CString t;
    t.Format(std::is_signed_v<T> ? u"%d" : u"%u", v);
    return t;
}

// The owner of a box: the thread's active window, else the main window.
HWND BoxOwner() {
    if (HWND active = GetActiveWindow())
        return active;
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}

} // namespace

// Code that calls DoDataExchange other than through UpdateData has to catch this itself.
[[noreturn]] void AfxThrowUserException() { throw CUserException(); }

// ---- CWnd's part in data exchange.

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    // Values exchanged before a refusal keep their new contents; nothing is rolled back.
    // Exceptions other than CUserException pass through.
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

// A missing control gives an empty text and 0, the same as an empty control.
int CWnd::GetDlgItemText(int id, CString& text) const {
    HWND item = ::GetDlgItem(m_hWnd, id);
    text = item ? TextOf(item) : CString();
    return text.GetLength();
}

// Both ends are included, and the ids of the group must be consecutive. 0 means that none is
// checked.
int CWnd::GetCheckedRadioButton(int first, int last) const {
    for (int id = first; id <= last; ++id)
        if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED)
            return id;
    return 0;
}

int CWnd::GetScrollLimit(int bar) const {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    if (!::GetScrollInfo(m_hWnd, bar, &si))
        return 0;
    // The last position at which a full page still fits: range 0 to 99 with page 10 gives 99 - 9 =
    // 90. Page 0 counts like page 1 and gives 99. A page larger than the range would fall below
    // nMin, so nMin is the floor.
    return std::max(si.nMin, si.nMax - std::max(0, static_cast<int>(si.nPage) - 1));
}

// ---- CDataExchange.

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

HWND CDataExchange::PrepareCtrl(int id) {
    // Remembered for Fail and DDV_MaxChars, which act on the control prepared last. A DDV call
    // therefore belongs right after the DDX call for its value.
    m_idLastControl = id;
    m_bEditLastControl = FALSE;
    return ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    HWND h = PrepareCtrl(id);
    // Must follow PrepareCtrl, which clears the flag.
    m_bEditLastControl = TRUE;
    return h;
}

void CDataExchange::Fail() {
    // Only a refused save moves the focus. For an edit control the whole text is selected as well,
    // so that typing replaces it.
    if (m_bSaveAndValidate && m_idLastControl)
        if (HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, m_idLastControl)) {
            ::SetFocus(control);
            if (m_bEditLastControl)
                ::SendMessage(control, EM_SETSEL, 0, -1);
        }
    AfxThrowUserException();
}

// ---- DDX and DDV.

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    HWND h = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = TextOf(h);
    else
        ::SetWindowText(h, value);
}

// Input beyond the type is clamped, not refused: "3000000000" is stored as 2147483647. A DDV range
// check sees the clamped value.
void DDX_Text(CDataExchange* dx, int id, int& value) {
    HWND h = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(std::clamp<long long>(LeadingNumber(TextOf(h)), INT32_MIN, INT32_MAX));
    else
        ::SetWindowText(h, NumberText(value));
}

// Negative input becomes 0, so "-5" is stored as 0.
void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    HWND h = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = static_cast<UINT>(std::clamp<long long>(LeadingNumber(TextOf(h)), 0, UINT32_MAX));
    else
        ::SetWindowText(h, NumberText(value));
}

// The states are 0 unchecked, 1 checked and 2 indeterminate. Other values are pulled to the
// nearest: 5 sets 2 and -1 sets 0.
void DDX_Check(CDataExchange* dx, int id, int& value) {
    HWND h = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
    else
        ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(std::clamp(value, 0, 2)), 0);
}

// `id` names the first button of the group, and `value` is the position among its radio buttons,
// not a control id. Saving gives -1 if none is checked; loading -1 clears them all.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
    HWND first = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (HWND h = first; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        // The next control with WS_GROUP starts another group. The first is exempt because it
        // normally carries that style itself.
        if (h != first && (::GetWindowLong(h, GWL_STYLE) & WS_GROUP))
            break;
        // Other controls in between are skipped without being counted: for radio, label, radio,
        // the second radio button has index 1.
        if (!(::SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            continue;
        if (dx->m_bSaveAndValidate) {
            if (::SendMessage(h, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        } else {
            ::SendMessage(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

// No selection is -1 in both directions.
void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    HWND h = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(h, CB_GETCURSEL, 0, 0));
    else
        ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Loading selects an item that merely begins with `value`, so "Red" may select "Redwood";
// DDX_CBStringExact avoids that. Only when nothing matches is the text set directly.
void DDX_CBString(CDataExchange* dx, int id, CString& value) {
    HWND h = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = TextOf(h);
    else if (::SendMessage(h, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(value.GetString())) == CB_ERR)
        ::SetWindowText(h, value);
}

void DDX_CBStringExact(CDataExchange* dx, int id, CString& value) {
    HWND h = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        value = TextOf(h);
        return;
    }
    LRESULT i = ::SendMessage(h, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(value.GetString()));
    if (i == CB_ERR)
        ::SetWindowText(h, value);
    else
        ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // UpdateData runs this repeatedly, but a control may be subclassed only once. Returning here
    // also leaves m_idLastControl unchanged.
    if (control.m_hWnd)
        return;
    if (HWND h = dx->PrepareCtrl(id))
        control.SubclassWindow(h);
}

// Checks on saving only; both limits are allowed values. The temporary limit texts live until
// Refuse has left, so passing their pointers is valid.
template <class T> void CheckRange(CDataExchange* dx, T value, T minValue, T maxValue) {
    if (dx->m_bSaveAndValidate && (value < minValue || value > maxValue))
        Refuse(dx, AFX_IDP_PARSE_INT_RANGE, NumberText(minValue), NumberText(maxValue));
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
    CheckRange(dx, value, minValue, maxValue);
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue) {
    CheckRange(dx, value, minValue, maxValue);
}

void DDV_MinMaxLong(CDataExchange* dx, LONG value, LONG minValue, LONG maxValue) {
    CheckRange(dx, value, minValue, maxValue);
}

void DDV_MinMaxDWord(CDataExchange* dx, DWORD value, DWORD minValue, DWORD maxValue) {
    CheckRange(dx, value, minValue, maxValue);
}

// Saving refuses a text that is too long. Loading instead limits typing in the control prepared
// last, so the refusal is seldom reached.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
    if (dx->m_bSaveAndValidate && value.GetLength() > maxChars)
        Refuse(dx, AFX_IDP_PARSE_STRING_SIZE, NumberText(maxChars), nullptr);
    if (!dx->m_bSaveAndValidate)
        if (HWND h = ::GetDlgItem(dx->m_pDlgWnd->m_hWnd, dx->m_idLastControl))
            ::SendMessage(h, EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
}

// ---- CDialog.

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCE(templateId)), m_pParentWnd(parent) {}

// Nothing is looked up yet; a name without a template shows as -1 from DoModal.
CDialog::CDialog(LPCTSTR templateName, CWnd* parent)
    : m_lpszTemplateName(templateName), m_pParentWnd(parent) {}

// The creation hook, with the CDialog as its context. The window must be attached before
// WM_INITDIALOG for the message map to receive it.
void CDialog::AttachWhileCreating(HWND hwnd, void* dialog) {
    static_cast<CDialog*>(dialog)->SubclassWindow(hwnd);
}

HWND CDialog::Make(HWND owner) {
    // Reset before creation, since OnInitDialog may already end the dialog.
    m_ended = false;
    platform::gui::SetCreateHook(&CDialog::AttachWhileCreating, this);
    HWND hwnd = ::CreateDialogIndirectParam(nullptr, TemplateNamed(m_lpszTemplateName), owner, nullptr, 0);
    // Cleared at once so that windows created later are not attached to this object.
    platform::gui::SetCreateHook(nullptr, nullptr);
    return hwnd;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_lpszTemplateName = MAKEINTRESOURCE(templateId);
    m_pParentWnd = parent;
    // The owner has to be a top-level window, so a child given as parent is replaced by the window
    // that contains it.
    CWnd* top = parent ? parent->GetTopLevelParent() : nullptr;
    return Make(top ? top->m_hWnd : nullptr) != nullptr;
}

INT_PTR CDialog::DoModal() {
    // Tested before the owner is disabled, so this exit has nothing to undo.
    if (!TemplateNamed(m_lpszTemplateName))
        return -1;
    CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    CWnd* top = parent && parent->m_hWnd ? parent->GetTopLevelParent() : nullptr;
    HWND owner = top ? top->m_hWnd : ::GetActiveWindow();
    // An owner that was already disabled, perhaps by another modal dialog, must stay so
    // afterwards.
    bool reenable = owner && ::IsWindowEnabled(owner);
    if (owner)
        ::EnableWindow(owner, FALSE);
    INT_PTR result = -1;
    if (Make(owner)) {
        // If OnInitDialog ended the dialog, the loop is skipped, as nothing would be left to stop
        // it.
        if (!m_ended) {
            ShowWindow(SW_SHOW);
            RunModalLoop();
        }
        // A loop that stopped without EndDialog leaves the result at -1.
        if (m_ended)
            result = m_nModalResult;
    }
    // Has to come before DestroyWindow: a disabled owner cannot take over activation, which would
    // then pass to some other window.
    if (reenable)
        ::EnableWindow(owner, TRUE);
    if (m_hWnd) {
        if (owner && ::GetActiveWindow() == m_hWnd)
            ::SetActiveWindow(owner);
        DestroyWindow();
    }
    return result;
}

// The result goes back to the dialog manager: TRUE lets it set the initial focus, FALSE keeps the
// focus that OnInitDialog chose.
LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

BOOL CDialog::OnInitDialog() {
    // Child dialogs are left out, as they must keep their place within the parent.
    if (m_bFullScreen && !(GetStyle() & WS_CHILD)) {
        SHINITDLGINFO info;
        info.hDlg = m_hWnd;
        info.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN;
        SHInitDialog(&info);
    }
    // Loads the members into the controls, so an override should set its values before calling
    // this one. Controls bound by DDX_Control are usable only after it.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) {
    // Tells DoModal that the result is valid, even when no loop is running yet.
    m_ended = true;
    EndModalLoop(result);
    ::EndDialog(m_hWnd, result);
}

// The message goes through the dialog manager, which also updates the default button; a plain
// SetFocus would not. TRUE says that wParam is a window handle.
void CDialog::GotoDlgCtrl(CWnd* control) const {
    if (control)
        ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), TRUE);
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    // Only keyboard messages are offered to the dialog's navigation. TRUE means that the message
    // has been dealt with and must not be dispatched again.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST)
        return ::IsDialogMessage(m_hWnd, msg);
    return FALSE;
}

// ---- AfxMessageBox.

int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
    CWinApp* app = AfxGetApp();
    // Without an application, or without a name for it, the caption is empty.
    CString caption = app && !app->m_strAppName.IsEmpty() ? app->m_strAppName : CString();
    return ::MessageBox(BoxOwner(), text, caption, type);
}

int AfxMessageBox(UINT promptId, UINT type, UINT helpId) {
    CString text;
    text.LoadString(promptId);
    // The default help id -1 stands for the prompt's own id.
    return AfxMessageBox(text, type, helpId == static_cast<UINT>(-1) ? promptId : helpId);
}
