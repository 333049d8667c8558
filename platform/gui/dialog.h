// Dialogs from templates: the dialog window and its controls placed in
// dialog units of the template's font (a horizontal unit is a quarter of the
// font's average character width, a vertical one an eighth of its height),
// the dialog procedure, modal dialogs, and the keys a dialog takes: Tab and
// Shift+Tab move through the controls with WS_TABSTOP, the arrows through a
// group (from a WS_GROUP control to the next; Tab reaches only the checked
// radio button of a group that has one), Enter presses the default
// button (IDOK when there is none) and Escape sends IDCANCEL.
//
// A top-level dialog has no frame of its own: its caption is the title bar's.
// The controls are in the template's order, which is their tab order.
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/gui_types.h"
#include "platform/gui/resource_data.h"

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// The dialog's window bytes: the answer a dialog procedure gives to a message
// (when it returns TRUE), the procedure, and a word for the program.
constexpr int DWL_MSGRESULT = 0;
constexpr int DWL_DLGPROC = static_cast<int>(sizeof(LONG_PTR));
constexpr int DWL_USER = static_cast<int>(2 * sizeof(LONG_PTR));

// The dialog's messages.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

constexpr TCHAR WC_DIALOG[] = u"Dialog";

// Without DS_NOFAILCREATE, a control that cannot be made fails the dialog.
HWND CreateDialogIndirectParam(HINSTANCE instance, const platform::res::DialogTemplate* dialog, HWND owner,
                               DLGPROC proc, LPARAM param);
HWND CreateDialogParam(HINSTANCE instance, LPCTSTR name, HWND owner, DLGPROC proc, LPARAM param);
inline HWND CreateDialog(HINSTANCE instance, LPCTSTR name, HWND owner, DLGPROC proc) {
    return CreateDialogParam(instance, name, owner, proc, 0);
}
// Runs the dialog modally: the owner is disabled until EndDialog, whose
// result is the answer (-1 when the dialog cannot be made).
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const platform::res::DialogTemplate* dialog, HWND owner,
                               DLGPROC proc, LPARAM param);
INT_PTR DialogBoxParam(HINSTANCE instance, LPCTSTR name, HWND owner, DLGPROC proc, LPARAM param);
inline INT_PTR DialogBox(HINSTANCE instance, LPCTSTR name, HWND owner, DLGPROC proc) {
    return DialogBoxParam(instance, name, owner, proc, 0);
}
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Handles the dialog's keys and dispatches its other messages; FALSE for a
// message that is not the dialog's.
BOOL IsDialogMessage(HWND dialog, LPMSG msg);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// Dialog units to pixels for the dialog's font.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
// The base units of the interface font: the width in the low word, the
// height in the high word.
LONG GetDialogBaseUnits();

// Items by id.
BOOL SetDlgItemText(HWND dialog, int id, LPCTSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPTSTR text, int maxCount);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// Leading blanks and a sign are allowed; *translated tells whether the whole
// text was a number in range.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and clears the other buttons from first to last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

namespace platform::gui {

// The pixel rectangle of a template's control in a dialog, and the font the
// dialog writes in (kept while the dialog lives).
RECT ControlRect(HWND dialog, const platform::res::DialogControl& control);
// Takes the units for another template of the dialog (for relayout): a
// top-level dialog's horizontal unit is narrowed where the template would be
// wider than the screen, as when the dialog was made.
void FitDialogUnits(HWND dialog, const platform::res::DialogTemplate& t);
HFONT DialogFont(HWND dialog);

} // namespace platform::gui
