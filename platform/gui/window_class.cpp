// Window classes.
#include <algorithm>

#include "platform/gui/window.h"
#include "platform/gui/window_manager.h"

using namespace platform::gui;

// Keeps the table of window classes that windows are created from, held by the WindowManager. Each
// function takes the manager's lock before touching the table; registration validates and builds
// its record first. Failures return zero, and all but GetClassName also set the last error.
ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !*wc->lpszClassName ||
        wc->cbWndExtra < 0 || wc->cbClsExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->wc = *wc;
    cls->name = wc->lpszClassName;
    // Points the record at its own copy of the name, so the caller's buffer need not outlive the
    // call.
    cls->wc.lpszClassName = cls->name;
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
        cls->menuName = wc->lpszMenuName;
        cls->wc.lpszMenuName = cls->menuName;
    }
    auto& manager = WindowManager::Get();
    auto lock = manager.Lock();
    if (!manager.AddClass(cls)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    return cls->atom;
}

BOOL UnregisterClass(LPCTSTR className, HINSTANCE) {
    auto& manager = WindowManager::Get();
    auto lock = manager.Lock();
    auto cls = FindClassByNameOrAtom(className);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    auto all = manager.AllWindows();
    if (std::any_of(all.begin(), all.end(), [&](Window* w) { return w->cls == cls; })) {
        SetLastError(ERROR_ACCESS_DENIED); // windows of the class still live
        return FALSE;
    }
    // Removes by the stored name, since className may be an atom.
    return manager.RemoveClass(cls->name);
}

// The copied structure's name pointers still refer to the class record's strings.
BOOL GetClassInfo(HINSTANCE, LPCTSTR className, WNDCLASS* wc) {
    auto& manager = WindowManager::Get();
    auto lock = manager.Lock();
    auto cls = FindClassByNameOrAtom(className);
    if (!cls || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *wc = cls->wc;
    return TRUE;
}

int GetClassName(HWND hwnd, LPTSTR buffer, int maxCount) {
    auto& manager = WindowManager::Get();
    auto lock = manager.Lock();
    Window* w = manager.Find(hwnd);
    if (!w || !buffer || maxCount <= 0)
        return 0;
    // Leaves room for the terminator: "Button" with maxCount 5 gives "Butt" and returns 4.
    int n = std::min(w->cls->name.GetLength(), maxCount - 1);
    std::copy_n(w->cls->name.GetString(), n, buffer);
    buffer[n] = 0;
    return n;
}
