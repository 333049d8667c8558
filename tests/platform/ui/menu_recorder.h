// A frame that records the menu messages it gets and the commands it is
// sent, for the menu and menu-bar tests. Each test's own frame derives from
// it and adds the commands it handles and their CCmdUI updates to its map.
#pragma once

#include <vector>

#include "platform/gui/afx_frame.h"
#include "platform/gui/afx_menu.h"

namespace testui {

struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class MenuRecorderFrame : public CFrameWnd {
public:
    std::vector<Seen> seen;

    afx_msg void OnEnterMenuLoop(BOOL popup);
    afx_msg void OnExitMenuLoop(BOOL popup);
    afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sys);
    // For the derived maps' ON_COMMAND_RANGE entries.
    afx_msg void OnCommandRange(UINT id);
    afx_msg void OnDisable(CCmdUI* ui) { ui->Enable(FALSE); }
    afx_msg void OnCheck(CCmdUI* ui) { ui->SetCheck(1); }

    // The messages seen so far, in order.
    std::vector<UINT> Messages() const;

    DECLARE_MESSAGE_MAP()
};

} // namespace testui
