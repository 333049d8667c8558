// The shell's calls on the screen: full-screen mode (the title bar and the
// work area), the input panel, which never takes any room, and the extra
// controls.
#include <gtest/gtest.h>

#include "platform/display/test_driver.h"
#include "platform/gui/gdi.h"
#include "platform/gui/screen.h"
#include "platform/gui/window.h"
#include "platform/shell/menu_bar.h"
#include "platform/shell/shell_ui.h"

namespace {

int S(int v) { return platform::gui::Screen::Get().Scale(v); }

RECT WorkArea() {
    RECT r{};
    EXPECT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0));
    return r;
}

class ShellUi : public ::testing::Test {
protected:
    void SetUp() override {
        window = CreateWindowEx(0, u"Static", u"Full", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(window);
        SHMENUBARINFO info;
        info.hwndParent = window;
        info.dwFlags = SHCMBF_EMPTYBAR;
        ASSERT_TRUE(SHCreateMenuBar(&info));
        bar = info.hwndMB;
        driver.PumpUntilIdle();
    }

    platform::display::TestDriver driver;
    HWND window = nullptr;
    HWND bar = nullptr;
};

} // namespace

TEST_F(ShellUi, HidingTheTaskBarGivesItsPlaceToTheWorkArea) {
    const RECT normal{0, S(26), 480, 640 - S(26)};
    RECT work = WorkArea(), placed{};
    EXPECT_TRUE(EqualRect(&work, &normal));
    GetWindowRect(window, &placed);
    EXPECT_TRUE(EqualRect(&placed, &normal));
    EXPECT_EQ(driver.Pixel(240, 2), GetSysColor(COLOR_ACTIVECAPTION));

    // The program's full-screen mode: task bar and input-panel button hidden,
    // then the frame moves over the title bar's place itself.
    ASSERT_TRUE(SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON));
    work = WorkArea();
    EXPECT_EQ(work.top, 0);
    EXPECT_EQ(work.bottom, normal.bottom); // the menu bar's place stays out
    GetWindowRect(window, &placed);
    EXPECT_TRUE(EqualRect(&placed, &normal)); // not moved by the shell
    EXPECT_TRUE(IsWindowVisible(bar));        // the menu bar is the caller's to hide
    MoveWindow(window, 0, 0, 480, normal.bottom, TRUE);
    driver.PumpUntilIdle();
    EXPECT_NE(driver.Pixel(240, 2), GetSysColor(COLOR_ACTIVECAPTION)); // the window shows there

    // The start icon and the input-panel button take no room: nothing changes.
    ASSERT_TRUE(SHFullScreen(window, SHFS_SHOWSIPBUTTON | SHFS_SHOWSTARTICON | SHFS_HIDESTARTICON));
    EXPECT_EQ(WorkArea().top, 0);

    // Leaving it: the title bar comes back over the window until it moves.
    ASSERT_TRUE(SHFullScreen(window, SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON));
    work = WorkArea();
    EXPECT_TRUE(EqualRect(&work, &normal));
    driver.PumpUntilIdle();
    EXPECT_EQ(driver.Pixel(240, 2), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_TRUE(IsWindowVisible(bar));

    // Hiding wins over showing; no window, no change.
    ASSERT_TRUE(SHFullScreen(window, SHFS_SHOWTASKBAR | SHFS_HIDETASKBAR));
    EXPECT_EQ(WorkArea().top, 0);
    DestroyWindow(bar);
    EXPECT_FALSE(SHFullScreen(bar, SHFS_SHOWTASKBAR));
    EXPECT_EQ(WorkArea().top, 0);
    ASSERT_TRUE(SHFullScreen(window, SHFS_SHOWTASKBAR));
    EXPECT_EQ(WorkArea().top, S(26));
}

TEST_F(ShellUi, TheInputPanelHasNoHeightAndItsCallsChangeNothing) {
    const RECT work = WorkArea();
    for (SIPSTATE state : {SIP_UP, SIP_DOWN, SIP_FORCEDOWN, SIP_UNCHANGED, SIP_INPUTDIALOG})
        EXPECT_TRUE(SHSipPreference(window, state));
    EXPECT_FALSE(SHSipPreference(nullptr, SIP_UP));

    SIPINFO sip;
    ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0));
    EXPECT_EQ(sip.fdwFlags & SIPF_ON, 0u);
    EXPECT_TRUE(EqualRect(&sip.rcVisibleDesktop, &work));
    EXPECT_EQ(sip.rcSipRect.top, sip.rcSipRect.bottom);
    EXPECT_EQ(sip.rcSipRect.top, work.bottom);

    SIPINFO on = sip;
    on.fdwFlags = SIPF_ON;
    EXPECT_TRUE(SHSipInfo(SPI_SETSIPINFO, 0, &on, 0));
    SIPINFO again;
    ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &again, 0));
    EXPECT_EQ(again.fdwFlags & SIPF_ON, 0u);
    RECT after = WorkArea(), placed{};
    EXPECT_TRUE(EqualRect(&after, &work));
    GetWindowRect(window, &placed);
    EXPECT_TRUE(EqualRect(&placed, &work));

    SIPINFO small;
    small.cbSize = sizeof(SIPINFO) - 4;
    EXPECT_FALSE(SHSipInfo(SPI_GETSIPINFO, 0, &small, 0));
    EXPECT_FALSE(SHSipInfo(SPI_GETSIPINFO, 0, nullptr, 0));
    EXPECT_FALSE(SHSipInfo(12345, 0, &sip, 0));

    EXPECT_TRUE(SHInitExtraControls());
}
