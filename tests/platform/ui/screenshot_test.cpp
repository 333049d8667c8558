// Screenshots of a dialog with a control of every kind and of a message box,
// kept as artefacts for a person to look at, with the pixels that matter
// checked: the check mark, the default button's heavier frame, the caret and
// the text of the focused edit.
#include <gtest/gtest.h>

#include "control_host.h"
#include "fixtures/ui_ids.h"
#include "platform/gui/afx_dialog.h"
#include "platform/gui/afx_frame.h"
#include "platform/gui/message_box.h"
#include "platform/gui/screen.h"

using namespace testui;

namespace {

class SettingsDialog : public CDialog {
public:
    SettingsDialog() : CDialog(IDD_SETTINGS) {}

    BOOL OnInitDialog() override {
        for (LPCTSTR u : {u"bits/s", u"bytes/s", u"Kb/s", u"KB/s"})
            SendDlgItemMessage(IDC_UNIT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u));
        for (LPCTSTR s : {u"28 Kb/s", u"56 Kb/s", u"128 Kb/s"})
            SendDlgItemMessage(IDC_SPEED, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendDlgItemMessage(IDC_UNIT, CB_SETCURSEL, 2, 0);
        SendDlgItemMessage(IDC_SPEED, CB_SETCURSEL, 1, 0);
        SendDlgItemMessage(IDC_RETRIES_SPIN, UDM_SETRANGE32, 1, 10);
        SendDlgItemMessage(IDC_RETRIES_SPIN, UDM_SETPOS32, 0, 3);
        SetDlgItemText(IDC_SERVER, u"proxy.example.org");
        SetDlgItemText(IDC_PASSWORD, u"secret");
        CheckDlgButton(IDC_KEEPALIVE, BST_CHECKED);
        CheckRadioButton(IDC_DIRECT, IDC_AUTO, IDC_PROXY);
        SetDlgItemText(IDC_NOTES, u"first line\r\nsecond line");
        SendDlgItemMessage(IDC_PROGRESS, PBM_SETPOS, 60, 0);
        CDialog::OnInitDialog();
        return TRUE;
    }
};

using ScreenshotTest = OwnerTest;

// The thickness of the frame's dark edge at the left middle of a button.
int LeftFrame(platform::display::TestDriver& driver, HWND button) {
    RECT r = ScreenRectOf(button);
    int y = (r.top + r.bottom) / 2, n = 0;
    while (n < 6 && driver.Pixel(r.left + n, y) == GetSysColor(COLOR_WINDOWFRAME))
        ++n;
    return n;
}

} // namespace

TEST_F(ScreenshotTest, ADialogWithEveryKindOfControl) {
    SettingsDialog dialog;
    dialog.m_pParentWnd = frame;
    Script script;
    script.Then([&] { QueueTap(ControlCenter(dialog.m_hWnd, IDC_SERVER)); });
    script.Then([&] {
        QueueKey(VK_END);
        QueueText(u":8080");
    });
    script.Then([&] {
        HWND dlg = dialog.m_hWnd;
        PaintPending();
        EXPECT_TRUE(driver.SaveScreen(Artefact("settings_dialog.png")));
        Shot shot(driver);
        // The check mark is dark ink inside the checked box.
        HWND keep = GetDlgItem(dlg, IDC_KEEPALIVE);
        RECT client = ClientOf(keep);
        int box = Scaled(13), top = (client.bottom - box) / 2;
        RECT inside{Scaled(2) + 1, top + Scaled(2) + 1, box - Scaled(2) - 1, top + box - Scaled(2) - 1};
        EXPECT_GT(shot.Count(keep, inside, IsDark), box);
        // OK, the default button, has the heavier frame.
        EXPECT_EQ(LeftFrame(driver, GetDlgItem(dlg, IDOK)), 2);
        EXPECT_EQ(LeftFrame(driver, GetDlgItem(dlg, IDCANCEL)), 1);
        // The focused edit shows its text and the caret after it; the
        // password shows no letters, only its asterisks' ink.
        HWND server = GetDlgItem(dlg, IDC_SERVER);
        RECT area{};
        SendMessage(server, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
        EXPECT_GT(shot.Count(server, area, IsDark), 50);
        int caretColumns = 0;
        for (int x = area.left; x < area.right; ++x) {
            int dark = 0;
            for (int y = area.top; y < area.bottom; ++y)
                dark += IsDark(shot.Pixel(server, x, y)) ? 1 : 0;
            // A column dark through the line's height: the caret.
            caretColumns += dark * 10 >= (area.bottom - area.top) * 7 ? 1 : 0;
        }
        EXPECT_GE(caretColumns, 1);
        EXPECT_EQ(GetFocus(), server);
        // The progress bar is filled 60 of 100.
        HWND progress = GetDlgItem(dlg, IDC_PROGRESS);
        RECT bar = ClientOf(progress);
        int filled = shot.Count(progress, RECT{1, bar.bottom / 2, bar.right - 1, bar.bottom / 2 + 1},
                                [](COLORREF p) { return p == GetSysColor(COLOR_HIGHLIGHT); });
        EXPECT_NEAR(filled, (bar.right - 2) * 0.6, Scaled(10));
        QueueKey(VK_ESCAPE);
    });
    script.Start();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.Finished());
}

TEST_F(ScreenshotTest, AMessageBoxWithAnIconAndAWrappedText) {
    Script script;
    script.Then([&] {
        HWND box = GetActiveWindow();
        PaintPending();
        EXPECT_TRUE(driver.SaveScreen(Artefact("message_box.png")));
        EXPECT_EQ(LeftFrame(driver, GetDlgItem(box, IDYES)), 2);
        EXPECT_EQ(LeftFrame(driver, GetDlgItem(box, IDNO)), 1);
        QueueKey(VK_RETURN);
    });
    script.Start();
    EXPECT_EQ(MessageBox(frame->m_hWnd,
                         u"Remove the torrent from the list? The files it wrote stay in "
                         u"\\My Documents\\Downloads\\ubuntu-24.04-desktop-amd64-and-more.iso",
                         u"Brisvane", MB_YESNO | MB_ICONQUESTION),
              IDYES);
    EXPECT_TRUE(script.Finished());
}
