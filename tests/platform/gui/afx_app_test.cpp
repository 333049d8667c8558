// The class library's application: its main window, the loop that ends with
// it, commands that reach it last, and more than one application object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/afx_app.h"
#include "platform/gui/afx_frame.h"
#include "test_window.h"

namespace {

std::vector<std::string> g_calls;

class CTestApp : public CWinApp {
public:
    BOOL InitInstance() override {
        CFrameWnd* frame = new CFrameWnd;
        m_pMainWnd = frame;
        if (!frame->Create(nullptr, u"main"))
            return FALSE;
        frame->ShowWindow(SW_SHOW);
        frame->PostMessage(WM_COMMAND, 300);
        frame->PostMessage(WM_CLOSE);
        return TRUE;
    }
    int ExitInstance() override {
        g_calls.push_back(m_pMainWnd ? "exit with a main window" : "exit");
        return CWinApp::ExitInstance() + 1;
    }
    afx_msg void OnAppCommand() { g_calls.push_back("app 300"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
ON_COMMAND(300, &CTestApp::OnAppCommand)
END_MESSAGE_MAP()

class AfxApp : public testgui::GuiTest {
protected:
    void SetUp() override { g_calls.clear(); }
};

TEST_F(AfxApp, TheLoopRunsUntilTheMainWindowIsGone) {
    CTestApp app;
    ASSERT_EQ(AfxGetApp(), &app);
    TCHAR commandLine[] = u"\"\\x.torrent\"";
    ASSERT_TRUE(AfxWinInit(nullptr, nullptr, commandLine, SW_SHOW));
    EXPECT_EQ(app.m_lpCmdLine, commandLine);
    EXPECT_EQ(app.m_nCmdShow, SW_SHOW);
    ASSERT_TRUE(app.InitApplication());
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(AfxGetMainWnd(), app.m_pMainWnd);
    // The frame passes the command on to the application; closing it deletes
    // it, forgets it as the main window and ends the loop with code 0.
    EXPECT_EQ(app.Run(), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"app 300", "exit"}));
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    AfxWinTerm();
}

TEST_F(AfxApp, TheLastApplicationBuiltIsTheApplication) {
    EXPECT_EQ(AfxGetApp(), nullptr);
    TCHAR none[] = u"";
    EXPECT_FALSE(AfxWinInit(nullptr, nullptr, none, SW_SHOW));
    {
        CWinApp outer(u"outer");
        {
            CWinApp inner(u"inner");
            EXPECT_EQ(AfxGetApp(), &inner);
            inner.SetRegistryKey(u"Corvessa");
            EXPECT_EQ(inner.m_strRegistryKey, u"Corvessa");
        }
        EXPECT_EQ(AfxGetApp(), &outer);
        EXPECT_EQ(platform::afx::GetApplicationLink().commands, &outer);
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
    EXPECT_EQ(platform::afx::GetApplicationLink().commands, nullptr);
}

} // namespace
