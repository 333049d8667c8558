// The class library's command bar: the menu bar's soft keys with tool-bar
// buttons after them, a tapped button's command, and its tool tip while the
// stylus holds it.
#include <gtest/gtest.h>

#include <vector>

#include "fixtures/ui_ids.h"
#include "platform/display/display.h"
#include "platform/gui/afx_frame.h"
#include "platform/gui/afx_menu.h"
#include "platform/gui/screen.h"
#include "platform/shell/command_bar.h"
#include "ui_test.h"

using namespace testui;

namespace {

class CommandFrame : public CFrameWnd {
public:
    CCommandBar bar;
    std::vector<UINT> commands;

    afx_msg void OnCommandRange(UINT id) { commands.push_back(id); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CommandFrame, CFrameWnd)
ON_COMMAND_RANGE(ID_LEECH, ID_LEECH, &CommandFrame::OnCommandRange)
ON_COMMAND_RANGE(ID_ABOUT, ID_ABOUT, &CommandFrame::OnCommandRange)
END_MESSAGE_MAP()

class CommandBarTest : public UiTest {
protected:
    void SetUp() override {
        frame = new CommandFrame; // deletes itself with its window
        ASSERT_TRUE(frame->Create(nullptr, u"Owner", WS_VISIBLE));
        ASSERT_TRUE(frame->bar.Create(frame, 0x50002800, AFX_IDW_TOOLBAR));
        ASSERT_TRUE(frame->bar.InsertMenuBar(IDR_FRAME, 0xFFFF));
        ASSERT_TRUE(frame->bar.AddAdornments(0));
        ASSERT_TRUE(frame->bar.LoadToolBar(IDR_FRAME));
        // One text more than there are buttons: the first is left over.
        LPCTSTR tips[] = {u"Left over", u"Start leeching", u"About the program"};
        frame->bar.SendMessage(TB_SETTOOLTIPS, 3, reinterpret_cast<LPARAM>(tips));
        driver.PumpUntilIdle();
    }

    // Where key `index` (soft keys, then buttons) shows on the screen.
    POINT KeyCenter(int index) const {
        RECT r{};
        EXPECT_TRUE(
            frame->bar.SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
        MapWindowPoints(frame->bar.m_hWnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return Center(r);
    }

    // The tool tip on the screen: its text, or "(none)".
    static CString Tip(RECT* where = nullptr) {
        HWND tip = FindWindow(u"MenuBarTip", nullptr);
        if (!tip || !IsWindowVisible(tip))
            return u"(none)";
        if (where)
            GetWindowRect(tip, where);
        TCHAR text[64];
        int n = GetWindowText(tip, text, 64);
        return CString(text, n);
    }

    CommandFrame* frame = nullptr;
    static constexpr int kLeech = 2, kAboutButton = 3;
};

} // namespace

TEST_F(CommandBarTest, TheBarIsTheFramesMenuBarWithItsButtonsAfterTheSoftKeys) {
    EXPECT_EQ(SHFindMenuBar(frame->m_hWnd), frame->bar.m_hWnd);
    EXPECT_TRUE(frame->bar.IsWindowVisible());
    CMenu* menu = CMenu::FromHandle(frame->bar.GetMenu());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->GetMenuItemCount(), 2);
    // Two soft keys, then the two buttons (the separator takes no place).
    POINT about = KeyCenter(1), leech = KeyCenter(kLeech), aboutButton = KeyCenter(kAboutButton);
    EXPECT_LT(about.x, leech.x);
    EXPECT_LT(leech.x, aboutButton.x);
    RECT none;
    EXPECT_FALSE(frame->bar.SendMessage(TB_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&none)));
    EXPECT_FALSE(CCommandBar().LoadToolBar(IDR_FRAME));
    EXPECT_FALSE(frame->bar.Create(frame)); // once only
}

TEST_F(CommandBarTest, ATappedButtonSendsItsCommandAndAHeldOneShowsItsTip) {
    POINT leech = KeyCenter(kLeech), about = KeyCenter(kAboutButton);
    RECT barRect = ScreenRectOf(frame->bar.m_hWnd);

    driver.Tap(leech.x, leech.y);
    driver.Tap(about.x, about.y);
    EXPECT_EQ(frame->commands, (std::vector<UINT>{ID_LEECH, ID_ABOUT}));
    EXPECT_EQ(Tip(), u"(none)");

    // Held shorter than the tip takes: a tap still.
    frame->commands.clear();
    driver.PointerDown(leech.x, leech.y);
    driver.Advance(400);
    EXPECT_EQ(Tip(), u"(none)");
    driver.PointerUp(leech.x, leech.y);
    EXPECT_EQ(frame->commands, std::vector<UINT>{ID_LEECH});

    // Held half a second: the tip shows above the bar, and the release only
    // takes it away.
    frame->commands.clear();
    driver.PointerDown(leech.x, leech.y);
    driver.Advance(500);
    RECT tip{};
    EXPECT_EQ(Tip(&tip), u"Start leeching");
    EXPECT_EQ(tip.bottom, barRect.top);
    EXPECT_EQ(driver.Pixel(tip.left + 2, tip.top + 2), GetSysColor(COLOR_INFOBK));
    EXPECT_TRUE(driver.SaveScreen(Artefact("command_bar_tip.png")));
    driver.PointerUp(leech.x, leech.y);
    EXPECT_EQ(Tip(), u"(none)");
    EXPECT_TRUE(frame->commands.empty());

    // A right click is a hold at once.
    platform::display::InputEvent press;
    press.kind = platform::display::InputEvent::Kind::HoldDown;
    press.x = about.x;
    press.y = about.y;
    platform::gui::Screen::Get().Deliver(press);
    driver.PumpUntilIdle();
    EXPECT_EQ(Tip(), u"About the program");
    driver.PointerUp(about.x, about.y);
    EXPECT_EQ(Tip(), u"(none)");
    EXPECT_TRUE(frame->commands.empty());

    // A disabled button shows nothing and sends nothing.
    EXPECT_TRUE(frame->bar.SendMessage(TB_ENABLEBUTTON, ID_LEECH, MAKELPARAM(FALSE, 0)));
    driver.PointerDown(leech.x, leech.y);
    driver.Advance(600);
    EXPECT_EQ(Tip(), u"(none)");
    driver.PointerUp(leech.x, leech.y);
    EXPECT_TRUE(frame->commands.empty());
}
