/*
 * Forwards the command bar's calls to the shell's menu bar, whose window Create attaches to this
 * object and the later calls then work on.
 */
#include "platform/shell/command_bar.h"

#include "platform/gui/menu.h"

BOOL CCommandBar::Create(CWnd* parent, DWORD style, UINT) {
    CWnd* owner = parent ? parent->GetTopLevelParent() : nullptr;
    if (!owner || m_hWnd)
        return FALSE;
    SHMENUBARINFO info;
    info.hwndParent = owner->m_hWnd;
    info.dwFlags = SHCMBF_EMPTYBAR | ((style & WS_VISIBLE) ? 0 : SHCMBF_HIDDEN);
    if (!SHCreateMenuBar(&info))
        return FALSE;
    // Keeps the low 16 bits, where the CBRS_ values lie; window styles such as WS_VISIBLE are
    // above them.
    m_barStyle = style & 0xFFFF;
    return Attach(info.hwndMB);
}

BOOL CCommandBar::InsertMenuBar(UINT menuId, int) {
    HMENU menu = ::LoadMenu(nullptr, MAKEINTRESOURCE(menuId));
    if (!menu)
        return FALSE;
    // The bar owns the menu only on success, so a refused menu is destroyed here.
    if (!platform::shell::SetMenuBarMenu(m_hWnd, menu)) {
        ::DestroyMenu(menu);
        return FALSE;
    }
    return TRUE;
}

BOOL CCommandBar::AddAdornments(DWORD) { return m_hWnd != nullptr; }

BOOL CCommandBar::LoadToolBar(UINT toolbarId) {
    return platform::shell::AddMenuBarButtons(m_hWnd, toolbarId);
}
