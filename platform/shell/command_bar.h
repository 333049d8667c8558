// The class library's command bar: the frame's menu bar (soft keys of a menu
// resource) with tool-bar buttons and their tool tips, over the shell's menu
// bar (menu_bar.h).
#pragma once

#include "platform/gui/afx_frame.h"
#include "platform/shell/menu_bar.h"

// Bar styles, kept for the frame that sets them; they change nothing here.
constexpr DWORD CBRS_SIZE_FIXED = 0x0002;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;

class CCommandBar : public CWnd {
public:
    // An empty bar for the parent's top-level window; the style's WS_VISIBLE
    // shows it.
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = AFX_IDW_TOOLBAR);
    // The soft keys of the menu resource (the bar owns the menu).
    BOOL InsertMenuBar(UINT menuId, int button = 0);
    // The close and help buttons of a desktop command bar: the title bar has
    // the OK button here, so nothing is added.
    BOOL AddAdornments(DWORD flags = 0);
    // The buttons of the tool-bar resource, after the soft keys.
    BOOL LoadToolBar(UINT toolbarId);
    HMENU GetMenu() const { return reinterpret_cast<HMENU>(SendMessage(SHCMBM_GETMENU)); }

    DWORD GetBarStyle() const { return m_barStyle; }
    void SetBarStyle(DWORD style) { m_barStyle = style; }

private:
    DWORD m_barStyle = 0;
};
