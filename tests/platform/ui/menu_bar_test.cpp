// The menu bar: soft keys along the bottom of the screen from a menu
// resource, their popups above the bar with the owner's notifications and
// CCmdUI updates, command keys, disabled keys, and the work area above it.
#include <gtest/gtest.h>

#include <vector>

#include "fixtures/ui_ids.h"
#include "menu_recorder.h"
#include "platform/gui/afx_frame.h"
#include "platform/gui/afx_menu.h"
#include "platform/gui/menu.h"
#include "platform/gui/menu_internal.h"
#include "platform/gui/screen.h"
#include "platform/shell/menu_bar.h"
#include "ui_test.h"

using namespace testui;

namespace {

// These commands belong to the menu made by UseBuiltMenu. The bar must report the same numbers in
// WM_COMMAND, and TB_ENABLEBUTTON finds a key by them, not by its position.
constexpr UINT ID_GO = 32780;
constexpr UINT ID_DEEP = 32790;
constexpr UINT ID_OFF = 32791;

// "RSS" is disabled through CCmdUI and "Log" checked.
class BarFrame : public MenuRecorderFrame {
    DECLARE_MESSAGE_MAP()
};

// The second range holds a single command, which lets it share the handler of the first. The
// update handlers act when a popup is about to open, so "RSS" and "Log" get their state only then.
BEGIN_MESSAGE_MAP(BarFrame, MenuRecorderFrame)
ON_COMMAND_RANGE(ID_EXIT, ID_LEECH, &BarFrame::OnCommandRange)
ON_COMMAND_RANGE(ID_ABOUT, ID_ABOUT, &BarFrame::OnCommandRange)
ON_UPDATE_COMMAND_UI(ID_VIEW_RSS, &BarFrame::OnDisable)
ON_UPDATE_COMMAND_UI(ID_VIEW_LOG, &BarFrame::OnCheck)
END_MESSAGE_MAP()

class MenuBarTest : public UiTest {
protected:
    // The order matters: the bar needs the frame's window as its parent, and hwndMB is filled in
    // by SHCreateMenuBar. Pumping at the end gets the first painting done before a test reads
    // pixels.
    void SetUp() override {
        frame = new BarFrame; // deletes itself with its window
        ASSERT_TRUE(frame->Create(nullptr, u"Owner", WS_VISIBLE));
        SHMENUBARINFO info;
        info.hwndParent = frame->m_hWnd;
        info.nToolBarId = IDR_FRAME;
        ASSERT_TRUE(SHCreateMenuBar(&info));
        bar = info.hwndMB;
        driver.PumpUntilIdle();
    }

    // Where soft key `index` shows on the screen.
    RECT KeyRect(int index) const {
        // The message answers in the bar's own coordinates, so both corners are mapped to the
        // screen, where taps and pixels are counted. For an index without a key the mapping is
        // skipped.
        RECT r{};
        if (SendMessage(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
            MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    // Replaces the bar's menu by "Go" (a command), "More" (a popup with
    // "Deep") and "Off" (a command, disabled).
    void UseBuiltMenu() {
        HMENU top = CreateMenu(), more = CreatePopupMenu();
        AppendMenu(more, MF_STRING, ID_DEEP, u"Deep");
        AppendMenu(top, MF_STRING, ID_GO, u"Go");
        // Once appended, the popup belongs to the top menu and is destroyed with it. The order of
        // the calls gives the key positions the tests use: 0 for "Go", 1 for "More", 2 for "Off".
        AppendMenu(top, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"More");
        AppendMenu(top, MF_STRING | MF_GRAYED, ID_OFF, u"Off");
        ASSERT_TRUE(platform::shell::SetMenuBarMenu(bar, top));
        driver.PumpUntilIdle();
    }

    // Depth 0 is the popup opened from the bar and 1 the one cascading from it. The tap is only
    // queued, so the menu's loop handles it after the calling step has returned.
    static void TapItem(size_t depth, int index) {
        RECT r;
        ASSERT_TRUE(platform::gui::OpenMenuItemRect(depth, index, &r));
        QueueTap(Center(r));
    }

    // True when some pixel of the rectangle has the colour.
    bool Shows(const RECT& r, COLORREF color) {
        // Right and bottom are exclusive, and an empty rectangle gives false.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (driver.Pixel(x, y) == color)
                    return true;
        return false;
    }

    BarFrame* frame = nullptr;
    HWND bar = nullptr;
};

int S(int v) { return platform::gui::Screen::Get().Scale(v); }

} // namespace

TEST_F(MenuBarTest, TheSoftKeysLieAlongTheBottomBelowTheWorkArea) {
    EXPECT_EQ(SHFindMenuBar(frame->m_hWnd), bar);
    // The lookup goes from the owner to its bar; the bar itself owns none.
    EXPECT_EQ(SHFindMenuBar(bar), nullptr);
    RECT barRect = ScreenRectOf(bar), screen = platform::gui::Screen::Get().Bounds();
    EXPECT_EQ(barRect.left, 0);
    EXPECT_EQ(barRect.right, screen.right);
    EXPECT_EQ(barRect.bottom, screen.bottom);
    EXPECT_EQ(barRect.bottom - barRect.top, S(26));
    RECT work{};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.bottom, barRect.top);
    EXPECT_LE(ScreenRectOf(frame->m_hWnd).bottom, barRect.top);

    // "Menu" and "About", side by side from the left, each the bar's height,
    // their captions in the caption colour on the bar's.
    RECT menuKey = KeyRect(0), aboutKey = KeyRect(1);
    EXPECT_EQ(menuKey.left, 0);
    EXPECT_EQ(aboutKey.left, menuKey.right);
    EXPECT_EQ(menuKey.top, barRect.top);
    EXPECT_EQ(aboutKey.bottom, barRect.bottom);
    RECT none;
    // The resource has two keys, at 0 and 1, so index 2 is the first to be refused.
    EXPECT_FALSE(SendMessage(bar, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&none)));
    // A point close to the right edge lies beyond both keys and shows the bare bar.
    EXPECT_EQ(driver.Pixel(screen.right - 2, barRect.top + 2), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_TRUE(Shows(menuKey, GetSysColor(COLOR_CAPTIONTEXT)));
    EXPECT_TRUE(Shows(aboutKey, GetSysColor(COLOR_CAPTIONTEXT)));

    // A second bar replaces the first; the bar goes with its window.
    SHMENUBARINFO again;
    again.hwndParent = frame->m_hWnd;
    again.nToolBarId = IDR_CONTEXT;
    ASSERT_TRUE(SHCreateMenuBar(&again));
    EXPECT_FALSE(IsWindow(bar));
    EXPECT_EQ(SHFindMenuBar(frame->m_hWnd), again.hwndMB);
    SHMENUBARINFO missing;
    missing.hwndParent = frame->m_hWnd;
    missing.nToolBarId = 999;
    // A menu resource that does not exist makes the call fail, and the failure must leave the
    // present bar in place, which the next line checks.
    EXPECT_FALSE(SHCreateMenuBar(&missing));
    EXPECT_EQ(SHFindMenuBar(frame->m_hWnd), again.hwndMB);
    frame->DestroyWindow();
    // The handle comes from the local structure, because the frame object has deleted itself along
    // with its window and must not be touched any more.
    EXPECT_FALSE(IsWindow(again.hwndMB));
}

TEST_F(MenuBarTest, APopupKeyOpensAboveTheBarAndItsChoiceArrivesAfterTheLoop) {
    HMENU barMenu = reinterpret_cast<HMENU>(SendMessage(bar, SHCMBM_GETMENU, 0, 0));
    HMENU popup = GetSubMenu(barMenu, 0), view = GetSubMenu(popup, 0);
    ASSERT_TRUE(view);
    RECT barRect = ScreenRectOf(bar);
    std::vector<UINT> seenWhileOpen;
    RECT lastItem{};
    Script script;
    script
        .Then([&] {
            EXPECT_TRUE(platform::gui::MenuLoopRunning());
            // The messages are copied while the popup is open. The full list read at the end could
            // not show that the notifications had arrived before the choice.
            seenWhileOpen = frame->Messages();
            // The item's place can be asked for only while the menu is open, so it is kept for the
            // checks after the loop.
            platform::gui::OpenMenuItemRect(0, GetMenuItemCount(popup) - 1, &lastItem);
            TapItem(0, 0); // "View" cascades
        })
        .Then([&] { TapItem(1, 1); }) // "RSS", disabled by its update handler: stays open
        .Then([&] {
            // The tap on the disabled item has been handled by now, and the loop still runs: it
            // neither chose anything nor closed the menu.
            EXPECT_TRUE(platform::gui::MenuLoopRunning());
            TapItem(1, 0); // "Home"
        });
    // The tap goes into the queue before the script starts, so that the popup is open when the
    // first step runs. The menu's loop and the steps then all run inside the one call to
    // PumpUntilIdle.
    QueueTap(Center(KeyRect(0)));
    script.Start();
    driver.PumpUntilIdle();
    EXPECT_TRUE(script.Finished());
    EXPECT_FALSE(platform::gui::MenuLoopRunning());

    // The popup's notification came first, and the popup lay above the bar.
    EXPECT_EQ(seenWhileOpen, (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP}));
    // Together with the next line this puts the popup's last item directly over the bar. At a
    // scale of 1 and a bar from 294, its bottom must lie from 269 to 294.
    EXPECT_GT(lastItem.bottom, barRect.top - S(26));
    EXPECT_LE(lastItem.bottom, barRect.top);
    EXPECT_LT(lastItem.left, KeyRect(0).right);

    // The command arrived after the loop had ended.
    ASSERT_EQ(frame->Messages(), (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_INITMENUPOPUP,
                                                    WM_EXITMENULOOP, WM_COMMAND}));
    EXPECT_EQ(frame->seen[0].wParam, static_cast<WPARAM>(FALSE)); // a menu bar's loop, no popup's
    EXPECT_EQ(frame->seen[1].wParam, reinterpret_cast<WPARAM>(popup));
    EXPECT_EQ(frame->seen[1].lParam, 0);
    EXPECT_EQ(frame->seen[2].wParam, reinterpret_cast<WPARAM>(view));
    // The whole of wParam is compared, so its high word has to be 0, as it is for a choice from a
    // menu.
    EXPECT_EQ(frame->seen[4].wParam, static_cast<WPARAM>(ID_VIEW_HOME));
    // The update handlers changed the menu itself, so the state can still be read after the popup
    // has gone.
    EXPECT_EQ(GetMenuState(view, ID_VIEW_RSS, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(GetMenuState(view, ID_VIEW_LOG, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    // The key no longer shows pressed.
    EXPECT_EQ(driver.Pixel(KeyRect(0).left + 1, KeyRect(0).top + 1), GetSysColor(COLOR_ACTIVECAPTION));
}

TEST_F(MenuBarTest, CommandKeysSendAtOnceAndDisabledKeysDoNothing) {
    UseBuiltMenu();
    HMENU top = reinterpret_cast<HMENU>(SendMessage(bar, SHCMBM_GETMENU, 0, 0));
    EXPECT_TRUE(Shows(KeyRect(2), GetSysColor(COLOR_GRAYTEXT)));
    Script escape;
    // Only prepared here; the one case that opens a popup starts it. Without the Escape that popup
    // would stay open with its loop waiting for input.
    escape.Then([] { QueueKey(VK_ESCAPE); });
    struct Case {
        const char* name;
        std::function<void()> prepare;
        int key;
        std::vector<Seen> expected;
    };
    const std::vector<Case> cases = {
        {"a command key", [] {}, 0, {{WM_COMMAND, ID_GO, 0}}},
        {"a disabled command key", [] {}, 2, {}},
        {"enabled again by the bar",
         [&] { EXPECT_TRUE(SendMessage(bar, TB_ENABLEBUTTON, ID_OFF, MAKELPARAM(TRUE, 0))); },
         2,
         {{WM_COMMAND, ID_OFF, 0}}},
        {"disabled again by the bar",
         [&] { EXPECT_TRUE(SendMessage(bar, TB_ENABLEBUTTON, ID_OFF, MAKELPARAM(FALSE, 0))); },
         2,
         {}},
        {"a disabled popup key opens nothing",
         [&] {
             // A popup key has no command of its own, so it is addressed by position. This changes
             // the menu behind the bar's back, hence the request to repaint, which the cases that
             // go through the bar's own message do without.
             EnableMenuItem(top, 1, MF_BYPOSITION | MF_GRAYED);
             InvalidateRect(bar, nullptr, TRUE);
         },
         1,
         {}},
        {"the second key's popup tells its position",
         [&] {
             EnableMenuItem(top, 1, MF_BYPOSITION | MF_ENABLED);
             escape.Start();
         },
         1,
         {{WM_ENTERMENULOOP, FALSE, 0}, {WM_INITMENUPOPUP, 0, 1}, {WM_EXITMENULOOP, FALSE, 0}}},
        {"nothing while the owner is disabled", [&] { frame->EnableWindow(FALSE); }, 0, {}},
    };
    // The cases build on each other and their order must stay: each starts from the key states the
    // one before left behind. The disabled owner comes last because nothing enables it again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frame->seen.clear();
        // The tap is queued first but handled only by PumpUntilIdle, so what prepare changes is
        // already in force when the key is pressed.
        QueueTap(Center(KeyRect(c.key)));
        c.prepare();
        driver.PumpUntilIdle();
        // A wrong count ends the test here, before the loop below could index past the end of the
        // recorded messages.
        ASSERT_EQ(frame->seen.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(frame->seen[i].message, c.expected[i].message);
            // For this message wParam is the popup's handle, which the table does not hold. Its
            // lParam is still compared and must be 1, the position of the key.
            if (c.expected[i].message != WM_INITMENUPOPUP) {
                EXPECT_EQ(frame->seen[i].wParam, c.expected[i].wParam);
            }
            EXPECT_EQ(frame->seen[i].lParam, c.expected[i].lParam);
        }
    }
    // No key has this command, so the bar must report failure.
    EXPECT_FALSE(SendMessage(bar, TB_ENABLEBUTTON, 1234, MAKELPARAM(TRUE, 0)));
}

TEST_F(MenuBarTest, TheOpenSoftKeyMenuOnTheScreen) {
    RECT key = KeyRect(0), barRect = ScreenRectOf(bar), first{}, last{};
    COLORREF pressedKey = 0, restOfBar = 0, menuBackground = 0, border = 0, belowMenu = 0;
    Script script;
    script.Then([&] {
        // The popup has to be drawn before its pixels are read, and the step runs inside the
        // menu's loop, where painting may still be waiting.
        PaintPending();
        EXPECT_TRUE(driver.SaveScreen(Artefact("menu_bar_open.png")));
        platform::gui::OpenMenuItemRect(0, 0, &first);
        platform::gui::OpenMenuItemRect(0, 3, &last); // "Exit", below the separator
        pressedKey = driver.Pixel(key.left + 2, key.top + 2);
        restOfBar = driver.Pixel(barRect.right - 2, barRect.top + 2);
        // The point is set in from the item's right and top edges to miss its caption.
        menuBackground = driver.Pixel(last.right - 4, last.top + 2);
        border = driver.Pixel(first.left - 1, first.top + 2);
        // The bottom of a rectangle is exclusive, so this is the first row under the item. If the
        // item ends at 293, row 293 is the popup's border and the bar starts at 294, as the check
        // on last.bottom + 1 demands.
        belowMenu = driver.Pixel(last.left + 2, last.bottom);
        QueueKey(VK_ESCAPE);
    });
    QueueTap(Center(key));
    script.Start();
    driver.PumpUntilIdle();
    EXPECT_EQ(pressedKey, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(restOfBar, GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(menuBackground, GetSysColor(COLOR_MENU));
    EXPECT_EQ(border, RGB(0, 0, 0));
    EXPECT_EQ(belowMenu, RGB(0, 0, 0)); // the popup's lower edge, just above the bar
    EXPECT_EQ(last.bottom + 1, barRect.top);
    // With the end of the loop as the last message, no WM_COMMAND followed: Escape chose nothing.
    EXPECT_EQ(frame->Messages().back(), static_cast<UINT>(WM_EXITMENULOOP));
}
