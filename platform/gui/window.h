// Windows and their messages: classes, creation and destruction, the tree and
// z-order, placement, focus, activation and capture, the per-thread message
// queue with timers and modal loops, and invalidation and painting.
#pragma once

#include <functional>

#include "platform/core/cstring.h"
#include "platform/gui/gui_types.h"
#include "platform/gui/keys.h"
#include "platform/gui/messages.h"
#include "platform/gui/window_styles.h"

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;

// Window classes. Names compare without regard to case; a second registration
// of a name fails with ERROR_CLASS_ALREADY_EXISTS and changes nothing.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCTSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCTSTR className, WNDCLASS* wc);
int GetClassName(HWND hwnd, LPTSTR buffer, int maxCount);

// Creation sends WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE,
// then shows the window when WS_VISIBLE is set. A child needs a parent; the
// parent of a top-level window is its owner. CW_USEDEFAULT places a top-level
// window over the work area (between the title bar and the menu bar).
HWND CreateWindowEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param);
inline HWND CreateWindow(LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                         int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menuOrId, instance,
                          param);
}
// Destroys owned windows first, then sends WM_DESTROY to the window and its
// children (parents first) and WM_NCDESTROY (children first). Only the
// creating thread may destroy a window.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL BringWindowToTop(HWND hwnd);

BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
HWND WindowFromPoint(POINT screenPoint);
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint);

HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND newParent);
HWND GetWindow(HWND hwnd, UINT relation);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);
// A top-level window by class name and title; either may be NULL for any.
HWND FindWindow(LPCTSTR className, LPCTSTR windowName);

BOOL SetWindowText(HWND hwnd, LPCTSTR text);
int GetWindowText(HWND hwnd, LPTSTR buffer, int maxCount);
int GetWindowTextLength(HWND hwnd);

LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Focus is one window of the whole screen; activation is one top-level window.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// Messages. SendMessage to a window of another thread waits while that thread
// handles it, and meanwhile answers messages sent to the waiting thread.
// PostMessage fails with ERROR_INVALID_WINDOW_HANDLE when the window is gone;
// a NULL window posts to the calling thread.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Retrieval order: messages sent from other threads are answered first, then
// posted messages, WM_QUIT, WM_PAINT for a window with something invalid, and
// WM_TIMER for a timer that is due. GetMessage returns 0 for WM_QUIT.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL WaitMessage();
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
DWORD GetMessagePos();
LONG GetMessageTime();
LPARAM GetMessageExtraInfo();
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Painting. Update regions are in client coordinates; WM_PAINT comes when the
// queue is otherwise empty. BeginPaint clips to the update region, validates
// it and sends WM_ERASEBKGND when an erase was asked for.
BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRect(HWND hwnd, LPCRECT rect);
BOOL ValidateRgn(HWND hwnd, HRGN region);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, LPCRECT rect, HRGN region, UINT flags);
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);

// The screen. Lengths are designed at 96 dots per inch and scaled to the
// screen's (BRISVANE_DPI); the size is BRISVANE_SCREEN until the display
// changes it.
int GetSystemMetrics(int index);
BOOL SystemParametersInfo(UINT action, UINT param, LPVOID value, UINT winIni);

// The cursor: the only one that shows is the wait cursor, drawn in the middle
// of the screen while it is set.
inline LPCTSTR const IDC_ARROW = MAKEINTRESOURCE(32512);
inline LPCTSTR const IDC_WAIT = MAKEINTRESOURCE(32514);
HCURSOR LoadCursor(HINSTANCE instance, LPCTSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// Keyboard state as the messages delivered so far left it (high bit: down).
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);
UINT GetDoubleClickTime();

namespace platform::gui {

// Dispatches messages until done() holds (checked after every message) or
// WM_QUIT arrives; WM_QUIT is posted again so that the enclosing loop ends
// too, and the answer is then false. Dialogs, menus and message boxes run
// their modal loops through this. Messages pass the message filter first.
bool RunModalLoop(const std::function<bool()>& done);

// A filter offered every message a loop of the platform retrieves before it
// is translated and dispatched; TRUE means it was handled (the class library
// runs PreTranslateMessage here).
using MessageFilter = BOOL (*)(MSG* msg);
void SetMessageFilter(MessageFilter filter);
BOOL FilterMessage(MSG* msg);

// Work done when a thread's queue runs dry, outside any message handler (the
// class library frees its temporary wrappers here).
void AddIdleHook(void (*hook)());

// Called for a window right after its handle exists, before its first
// message, on the creating thread; the class library attaches its objects here.
using CreateHook = void (*)(HWND hwnd, void* context);
void SetCreateHook(CreateHook hook, void* context);

// Handlers for the non-client area that other parts of the platform add (the
// scroll bars): asked first for WM_NCCALCSIZE, WM_NCPAINT, WM_NCHITTEST and
// the non-client mouse messages; TRUE with *result means handled.
using NonClientHandler = BOOL (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
void SetNonClientHandler(NonClientHandler handler);

// The marker in GetMessageExtraInfo of a WM_LBUTTONDOWN that is a
// tap-and-hold at once (a right click on the desktop).
constexpr LPARAM kImmediateHoldInfo = 0x484F4C44;

} // namespace platform::gui
