// The class library's windows: message maps, command routing, notifications,
// PreTranslateMessage, frames, modal loops, the wait cursor and the drawing
// wrappers.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gui/afx_frame.h"
#include "platform/gui/screen.h"
#include "test_window.h"

using testgui::GuiTest;

namespace {

// The handlers below write here in the order they run, so a test can compare whole sequences. The
// fixture clears it before each test.
std::vector<std::string> g_calls;

// A window that logs what reaches it. Its handlers are found through the message map, while
// PreTranslateMessage is an ordinary virtual, so derived windows inherit it without a map entry.
class CProbeWnd : public CWnd {
public:
    afx_msg int OnCreate(LPCREATESTRUCT cs) {
        g_calls.push_back("create");
        return CWnd::OnCreate(cs);
    }
    afx_msg void OnSize(UINT, int cx, int) { g_calls.push_back("size " + std::to_string(cx)); }
    afx_msg void OnLButtonDown(UINT, CPoint p) {
        g_calls.push_back("tap " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    afx_msg LRESULT OnPing(WPARAM w, LPARAM) { return static_cast<LRESULT>(w) * 2; }
    afx_msg void OnPaint() {
        // Has to be built even if nothing were drawn: it validates the area to paint, and without
        // that the paint message would keep coming back.
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, RGB(0, 128, 0));
    }
    // The value stored in the result becomes the return value of the parent's WM_NOTIFY, so 5
    // tells that this handler answered.
    afx_msg void OnNotifyFromChild(NMHDR* n, LRESULT* result) {
        g_calls.push_back("notify " + std::to_string(n->code));
        *result = 5;
    }
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
            g_calls.push_back("pretranslate");
            // TRUE keeps the key: it is not dispatched, so no key handler sees it.
            return TRUE;
        }
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_PAINT()
ON_MESSAGE(WM_USER + 1, &CProbeWnd::OnPing)
ON_NOTIFY(7, 42, &CProbeWnd::OnNotifyFromChild)
END_MESSAGE_MAP()

// A derived class: its own entries first, the base's still there.
class CDerivedWnd : public CProbeWnd {
public:
    // Not virtual, so the map decides: the derived entry is found first and the base handler,
    // which would log the width, does not run.
    afx_msg void OnSize(UINT, int, int) { g_calls.push_back("derived size"); }
    afx_msg void OnKeyDown(UINT key, UINT, UINT) { g_calls.push_back("key " + std::to_string(key)); }
    afx_msg void OnReflected(NMHDR*, LRESULT* result) {
        g_calls.push_back("reflected");
        *result = 9;
    }
    DECLARE_MESSAGE_MAP()
};

// Naming the base class chains the maps. A message without an entry here, such as WM_CREATE or
// WM_PAINT, is still handled by CProbeWnd.
BEGIN_MESSAGE_MAP(CDerivedWnd, CProbeWnd)
ON_WM_SIZE()
ON_WM_KEYDOWN()
ON_NOTIFY_REFLECT(8, &CDerivedWnd::OnReflected)
END_MESSAGE_MAP()

class CCommandTarget : public CCmdTarget {
public:
    afx_msg void OnAppCommand() { g_calls.push_back("app 300"); }
    DECLARE_MESSAGE_MAP()
};

// Neither the pane nor the frame has an entry for 300, so its log line proves that the command got
// as far as the application.
BEGIN_MESSAGE_MAP(CCommandTarget, CCmdTarget)
ON_COMMAND(300, &CCommandTarget::OnAppCommand)
END_MESSAGE_MAP()

class CTestFrame : public CFrameWnd {
public:
    // The frame's object is deleted when its window goes, so it must come from new. The log entry
    // is how a test can tell without touching the dead object.
    ~CTestFrame() override { g_calls.push_back("frame deleted"); }
    CDerivedWnd m_pane;
    afx_msg int OnCreate(LPCREATESTRUCT cs) {
        if (CFrameWnd::OnCreate(cs) == -1)
            return -1;
        // The pane starts with an empty rectangle; the frame's layout stretches the child with
        // this ID over the client area. Returning -1 makes the creation of the frame fail.
        return m_pane.Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 0, 0), this, AFX_IDW_PANE_FIRST) ? 0
                                                                                                        : -1;
    }
    // The pane gets the first offer of every command.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* info) override {
        // The first to handle a command ends its route. The base call then tries the frame and
        // after it the application.
        if (m_pane.OnCmdMsg(nID, nCode, pExtra, info))
            return TRUE;
        return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, info);
    }
    afx_msg void OnCommand100() { g_calls.push_back("100"); }
    afx_msg void OnCommand101() { g_calls.push_back("101"); }
    // Disabling 101 here also stops the command itself, so OnCommand101 does not run although it
    // is in the map.
    afx_msg void OnUpdate101(CCmdUI* ui) { ui->Enable(FALSE); }
    afx_msg void OnRange(UINT id) { g_calls.push_back("range " + std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
ON_WM_CREATE()
ON_COMMAND(100, &CTestFrame::OnCommand100)
ON_COMMAND(101, &CTestFrame::OnCommand101)
ON_UPDATE_COMMAND_UI(101, &CTestFrame::OnUpdate101)
ON_COMMAND_RANGE(200, 210, &CTestFrame::OnRange)
END_MESSAGE_MAP()

class AfxTest : public GuiTest {
protected:
    void SetUp() override { g_calls.clear(); }
    void TearDown() override {
        // The link is global and points at an application object local to a test, so it must not
        // outlive that test.
        platform::afx::SetApplicationLink({});
        GuiTest::TearDown();
    }
};

} // namespace

TEST_F(AfxTest, MessageMapsReachTheirHandlersFromTheFirstMessage) {
    CProbeWnd wnd;
    ASSERT_TRUE(
        wnd.CreateEx(0, AfxRegisterWndClass(0), u"probe", WS_VISIBLE, 0, 100, 120, 80, nullptr, nullptr));
    // Stops the test if too little was logged, since the next lines index the first two entries.
    ASSERT_GE(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0], "create");
    EXPECT_EQ(g_calls[1], "size 120");
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    EXPECT_EQ(wnd.SendMessage(WM_USER + 1, 21), 42);
    // What the map does not handle goes to the default procedure.
    wnd.SetWindowText(u"renamed");
    CString text;
    wnd.GetWindowText(text);
    EXPECT_EQ(text, u"renamed");
    // The tap is in screen coordinates and the window starts at (0, 100), so the handler gets (5,
    // 107 - 100), which is "tap 5,7".
    driver.Tap(5, 107);
    EXPECT_EQ(g_calls.back(), "tap 5,7");
    EXPECT_EQ(driver.WindowPixel(wnd, 60, 40), RGB(0, 128, 0));
    // Kept aside because DestroyWindow clears the member, and the lookup below needs the old
    // handle.
    HWND hwnd = wnd.m_hWnd;
    wnd.DestroyWindow();
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

TEST_F(AfxTest, CommandsRouteThroughPaneFrameAndApplication) {
    CCommandTarget app;
    CTestFrame* frame = new CTestFrame;
    platform::afx::SetApplicationLink({&app, nullptr});
    ASSERT_TRUE(frame->Create(nullptr, u"frame"));
    frame->ShowWindow(SW_SHOW);
    // The pane fills the frame's client area.
    CRect client, pane;
    frame->GetClientRect(&client);
    frame->m_pane.GetWindowRect(&pane);
    EXPECT_EQ(pane.Size(), client.Size());
    // Drops what the creation of the pane logged, so that only commands are compared.
    g_calls.clear();
    for (UINT id : {100u, 101u, 205u, 211u, 300u})
        frame->SendMessage(WM_COMMAND, id, 0);
    // 101 is disabled by its update handler, 211 has no handler.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"100", "range 205", "app 300"}));

    CCmdUI ui;
    ui.m_nID = 211;
    // DoUpdate tells whether a handler was found, not whether the command is enabled: 211 has
    // none, while 101 has one that disables it.
    EXPECT_FALSE(ui.DoUpdate(frame, TRUE));
    ui.m_nID = 101;
    EXPECT_TRUE(ui.DoUpdate(frame, TRUE));

    // Closing destroys the frame, deletes its object and, for the main window,
    // ends the message loop.
    static CWnd* main;
    // Static so that the lambda below can read it without a capture.
    main = frame;
    platform::afx::SetApplicationLink({&app, [] { return main; }});
    frame->PostMessage(WM_CLOSE);
    driver.PumpUntilIdle();
    // The frame object no longer exists here, so the pointer must not be used any more.
    EXPECT_EQ(g_calls.back(), "frame deleted");
    EXPECT_TRUE(driver.QuitReceived());
}

TEST_F(AfxTest, NotificationsReachTheParentAfterTheChildHadItsTurn) {
    CProbeWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, AfxRegisterWndClass(0), u"", WS_VISIBLE, 0, 100, 100, 100, nullptr, nullptr));
    CDerivedWnd child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 42));
    EXPECT_EQ(g_calls.back(), "derived size");
    // The fields are the sender, its ID and the code. The child has no entry for code 7, so the
    // parent's entry for 7 from 42 answers with 5.
    NMHDR n{child.m_hWnd, 42, 7};
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 42, reinterpret_cast<LPARAM>(&n)), 5);
    n.code = 8; // reflected: the child answers
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 42, reinterpret_cast<LPARAM>(&n)), 9);
    EXPECT_EQ(g_calls.back(), "reflected");

    // PreTranslateMessage sees the keys before the window does, from the
    // focus window up through its parents, and can keep them.
    CWnd plain;
    ASSERT_TRUE(plain.Create(nullptr, nullptr, WS_VISIBLE, CRect(20, 20, 30, 30), &parent, 43));
    plain.SetFocus();
    g_calls.clear();
    // The focus is on a plain window that lets the key pass, so the parent is the one that logs
    // it. All three keys leave one entry each, the last being 'A', code 65, from the child's key
    // handler.
    driver.Key(VK_ESCAPE); // the parent keeps it
    child.SetFocus();
    driver.Key(VK_ESCAPE); // the child keeps it itself
    driver.Key('A');
    EXPECT_EQ(g_calls, (std::vector<std::string>{"pretranslate", "pretranslate", "key 65"}));
}

TEST_F(AfxTest, ModalLoopsAndTheWaitCursor) {
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), u"", WS_VISIBLE, 0, 100, 100, 100, nullptr, nullptr));
    static CWnd* target;
    target = &wnd;
    // Must be set before the modal loop, which blocks until it is ended from within. The timer
    // removes itself at its first tick, and the 17 it hands over comes back from RunModalLoop.
    SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        target->EndModalLoop(17);
    });
    EXPECT_EQ(wnd.RunModalLoop(), 17);

    const auto& screen = platform::gui::Screen::Get();
    SIZE size = screen.Size();
    // A spot left of the screen's centre that the wait ring covers. If Scale(16) gives 16 on a
    // screen 240 wide, its left edge is at 120 - 16 = 104.
    RECT ring{size.cx / 2 - screen.Scale(16), size.cy / 2, size.cx / 2 - screen.Scale(16) + 2,
              size.cy / 2 + 1};
    COLORREF before = driver.Pixel(ring.left, ring.top);
    {
        CWaitCursor wait;
        // The nested pair is balanced, so the outer wait still holds and the cursor must stay as
        // it is.
        wnd.BeginWaitCursor();
        wnd.EndWaitCursor();
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
        EXPECT_EQ(driver.Pixel(ring.left + 1, ring.top), GetSysColor(COLOR_HIGHLIGHT));
    }
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(driver.Pixel(ring.left, ring.top), before);
}

TEST_F(AfxTest, DrawingWrappersOwnTheirHandles) {
    // Other pens may exist already, so later counts are compared with this one.
    size_t pens = platform::gui::CountGdiObjects(OBJ_PEN);
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, 8, 8);
    CBitmap* oldBitmap = dc.SelectObject(&bitmap);
    {
        CPen red(PS_SOLID, 1, RGB(255, 0, 0)), blue(PS_SOLID, 1, RGB(0, 0, 255));
        CPen* original = dc.SelectObject(&red);
        // Returns the address of the very object selected before, not a temporary wrapper around
        // its handle.
        EXPECT_EQ(dc.SelectObject(&blue), &red); // our own object comes back
        dc.MoveTo(0, 0);
        // A line leaves out its end point, so this one covers x from 0 to 7.
        dc.LineTo(8, 0);
        EXPECT_EQ(dc.GetPixel(3, 0), RGB(0, 0, 255));
        // The blue pen has to leave the device context before its destructor runs at the end of
        // this scope, since a selected pen should not be deleted.
        dc.SelectObject(original);
        EXPECT_EQ(platform::gui::CountGdiObjects(OBJ_PEN), pens + 2);
    }
    EXPECT_EQ(platform::gui::CountGdiObjects(OBJ_PEN), pens);
    CRgn a, b;
    a.CreateRectRgn(0, 0, 4, 4);
    b.CreateRectRgn(2, 2, 6, 6);
    // The target is also a source. Two overlapping squares don't form a rectangle, hence a complex
    // region, and (5, 5) lies only in the second one.
    EXPECT_EQ(a.CombineRgn(&a, &b, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(a.PtInRegion(5, 5));
    // The last two sizes are width and height: x runs from 0 to 7 and y from 2 to 7, so (0, 2) and
    // (7, 7) are opposite corners, one in each colour.
    dc.Draw3dRect(0, 2, 8, 6, RGB(1, 1, 1), RGB(2, 2, 2));
    EXPECT_EQ(dc.GetPixel(0, 2), RGB(1, 1, 1));
    EXPECT_EQ(dc.GetPixel(7, 7), RGB(2, 2, 2));
    EXPECT_EQ(dc.GetBkColor(), RGB(2, 2, 2)); // as the class library leaves it
    // The bitmap was declared after the device context and is destroyed before it, so it must be
    // deselected first.
    dc.SelectObject(oldBitmap);
}
