/*
 * Appends one Seen record for each menu-loop start, menu-loop end, popup opening and ranged
 * command, in order of arrival. OnCommandRange has no entry in this map, so it runs only when a
 * derived map routes ids to it.
 */
#include "menu_recorder.h"

namespace testui {

BEGIN_MESSAGE_MAP(MenuRecorderFrame, CFrameWnd)
ON_WM_ENTERMENULOOP()
ON_WM_EXITMENULOOP()
ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

void MenuRecorderFrame::OnEnterMenuLoop(BOOL popup) {
    seen.push_back({WM_ENTERMENULOOP, static_cast<WPARAM>(popup), 0});
}

void MenuRecorderFrame::OnExitMenuLoop(BOOL popup) {
    seen.push_back({WM_EXITMENULOOP, static_cast<WPARAM>(popup), 0});
}

void MenuRecorderFrame::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sys) {
    // The base handler runs the CCmdUI updates; without it the derived maps' OnDisable and OnCheck
    // are not reached.
    CFrameWnd::OnInitMenuPopup(popup, index, sys);
    seen.push_back({WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup->m_hMenu), index});
}

void MenuRecorderFrame::OnCommandRange(UINT id) { seen.push_back({WM_COMMAND, id, 0}); }

std::vector<UINT> MenuRecorderFrame::Messages() const {
    std::vector<UINT> out;
    for (const auto& s : seen)
        out.push_back(s.message);
    return out;
}

} // namespace testui
