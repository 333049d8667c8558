/*
 * Keeps CMenu wrappers for menu handles and brings a popup's items up to date. UpdateMenuCommands
 * walks the popup with one MenuCmdUI, gives it the position and command id of each item to be
 * asked, and lets DoUpdate take it to the target; what is set through it acts on the item by
 * position. Wrappers made only for a lookup are freed by an idle hook and leave their menu alone.
 */
#include "platform/gui/afx_menu.h"

#include "platform/gui/afx_handle_map.h"

using platform::afx::HandleMap;

namespace {

HandleMap<HMENU, CMenu>& Menus() {
    static auto* map = new HandleMap<HMENU, CMenu>; // lives until the process ends
    return *map;
}

void FreeTemporaries() {
    Menus().FreeTemporaries([](CMenu& m) { m.m_hMenu = nullptr; });
}

const bool g_registered = (platform::gui::AddIdleHook(&FreeTemporaries), true);

// The CCmdUI of a menu item: acts on the item at m_nIndex of m_pMenu.
class MenuCmdUI : public CCmdUI {
public:
    void Enable(BOOL on) override {
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check) override {
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    }
    void SetRadio(BOOL on) override {
        // The range is this one item, so no neighbour loses its mark here; the other items of a
        // group are updated in their own turn.
        if (on)
            m_pMenu->CheckMenuRadioItem(m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
        else
            SetCheck(0);
    }
    void SetText(LPCTSTR text) override {
        UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
        // ModifyMenu replaces the item's state along with its text, so the bits to keep are passed
        // back in: a greyed, checked item holds 0x1 + 0x8 = 0x9 and stays so.
        state &= MF_GRAYED | MF_DISABLED | MF_CHECKED | MFT_RADIOCHECK;
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, text);
    }
};

} // namespace

CMenu* CMenu::FromHandle(HMENU menu) {
    return Menus().FromHandle(menu, [](HMENU h) {
        auto m = std::make_unique<CMenu>();
        m->m_hMenu = h;
        return m;
    });
}

BOOL CMenu::Attach(HMENU menu) {
    // A wrapper that already holds a menu refuses another; detach or destroy the first.
    if (!menu || m_hMenu)
        return FALSE;
    m_hMenu = menu;
    Menus().Add(menu, this);
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    if (h)
        Menus().Remove(h, this);
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu)
        return FALSE;
    return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
    // The first call only measures: for a text of 4 characters it gives 4, and the buffer gets 5
    // for the closing null.
    int n = ::GetMenuString(m_hMenu, item, nullptr, 0, flags);
    TCHAR* buffer = text.GetBuffer(n + 1);
    n = ::GetMenuString(m_hMenu, item, buffer, n + 1, flags);
    text.ReleaseBuffer(n);
    return n;
}

namespace platform::afx {

void UpdateMenuCommands(CCmdTarget* target, HMENU popup, BOOL disableIfNoHandler) {
    MenuCmdUI ui;
    ui.m_pMenu = CMenu::FromHandle(popup);
    int count = ::GetMenuItemCount(popup);
    // A count of -1 means failure; as an unsigned limit it would run the loop some four billion
    // times.
    ui.m_nIndexMax = static_cast<UINT>(count < 0 ? 0 : count);
    for (ui.m_nIndex = 0; ui.m_nIndex < ui.m_nIndexMax; ++ui.m_nIndex) {
        UINT id = ::GetMenuItemID(popup, static_cast<int>(ui.m_nIndex));
        // Separators, submenus and the system's own commands are not asked.
        if (id == 0 || id == static_cast<UINT>(-1) || id >= 0xF000)
            continue;
        ui.m_nID = id;
        ui.DoUpdate(target, disableIfNoHandler);
    }
}

} // namespace platform::afx
