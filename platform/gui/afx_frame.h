// The class library's frame window: a top-level window that carries one pane
// (the child with the id AFX_IDW_PANE_FIRST, kept over its client area),
// passes commands it does not handle to the application, closes by
// destroying itself and deletes its object when its window is gone.
#pragma once

#include "platform/gui/afx_wnd.h"

constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;

class CFrameWnd : public CWnd {
public:
    using CWnd::Create;
    // CW_USEDEFAULT: the work area of the screen.
    static const RECT rectDefault;

    virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style = WS_OVERLAPPED,
                        const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCTSTR menuName = nullptr,
                        DWORD exStyle = 0, void* context = nullptr);
    // Creates the frame with the title of the string-table entry nIDResource.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD style = WS_OVERLAPPED, CWnd* parent = nullptr,
                           void* context = nullptr);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // Keeps the pane over the client area.
    virtual void RecalcLayout(BOOL notify = TRUE);

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    // Updates the popup's commands through CCmdUI before it opens.
    afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);

    // Commands that nothing handles are greyed in the frame's menus.
    BOOL m_bAutoMenuEnable = TRUE;

    DECLARE_MESSAGE_MAP()

protected:
    void PostNcDestroy() override;
};
