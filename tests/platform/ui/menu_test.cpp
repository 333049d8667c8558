// Menus: the calls on menu objects, menus from the resource script, popup
// menus tracked on the screen, and the CCmdUI updates before they open.
#include <gtest/gtest.h>

#include <vector>

#include "fixtures/ui_ids.h"
#include "menu_recorder.h"
#include "platform/gui/afx_frame.h"
#include "platform/gui/afx_menu.h"
#include "platform/gui/menu_internal.h"
#include "platform/gui/screen.h"
#include "platform/gui/text.h"
#include "ui_test.h"

using namespace testui;

namespace {

// Handles two commands; 101 is shown disabled and 102 checked through CCmdUI.
class OwnerFrame : public MenuRecorderFrame {
    DECLARE_MESSAGE_MAP()
};

// The range gives 103, 104 and 105 a handler, so the frame's update pass leaves them enabled. 101
// has a handler too, but its own update entry greys it.
BEGIN_MESSAGE_MAP(OwnerFrame, MenuRecorderFrame)
ON_COMMAND_RANGE(101, 110, &OwnerFrame::OnCommandRange)
ON_UPDATE_COMMAND_UI(101, &OwnerFrame::OnDisable)
ON_UPDATE_COMMAND_UI(102, &OwnerFrame::OnCheck)
END_MESSAGE_MAP()

class MenuTest : public UiTest {
protected:
    // Tests address the items by position: 0 One, 1 the separator, 2 Two, 3 Three, 4 More, 5 Five.
    // Adding or reordering items here shifts the indices and the key sequences they use.
    void SetUp() override {
        frame = new OwnerFrame; // deletes itself with its window
        ASSERT_TRUE(frame->Create(nullptr, u"Owner", WS_VISIBLE));
        driver.PumpUntilIdle();
        // 101 "One", separator, 102 "Two", 103 "Three" (no handler: greyed),
        // "More" with 104 "Deep", 111 "Plain" (outside the handled range).
        popup = CreatePopupMenu();
        more = CreatePopupMenu();
        AppendMenu(more, MF_STRING, 104, u"Deep");
        // The mnemonics O, T, H, M and F differ within this popup, so typing "f" can only mean
        // 105.
        AppendMenu(popup, MF_STRING, 101, u"&One");
        AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
        AppendMenu(popup, MF_STRING, 102, u"&Two");
        AppendMenu(popup, MF_STRING, 103, u"T&hree");
        // From here popup owns more, and destroying popup destroys both.
        AppendMenu(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"&More");
        AppendMenu(popup, MF_STRING, 105, u"&Five");
    }
    // The menu is attached to no window, so nothing else would free it.
    void TearDown() override { DestroyMenu(popup); }

    // Taps item `index` of the open level `depth`.
    static void TapItem(size_t depth, int index) {
        // Call this from a Script step, while TrackPopupMenu's loop has the level open. Depth 0 is
        // the tracked popup and 1 the submenu opened from it, so TapItem(1, 0) hits 104.
        RECT r;
        ASSERT_TRUE(platform::gui::OpenMenuItemRect(depth, index, &r));
        QueueTap(Center(r));
    }

    OwnerFrame* frame = nullptr;
    HMENU popup = nullptr;
    HMENU more = nullptr;
};

} // namespace

// Works on the menu tree without opening it. The checks build on each other: later ones expect the
// marks and positions that earlier ones left.
TEST_F(MenuTest, ItemsAreFoundByCommandInSubmenusAndByPosition) {
    // The separator and the popup item count as one each; 104 belongs to the submenu and is not
    // counted.
    EXPECT_EQ(GetMenuItemCount(popup), 6);
    EXPECT_EQ(GetMenuItemID(popup, 0), 101u);
    EXPECT_EQ(GetMenuItemID(popup, 1), 0u);                    // separator
    EXPECT_EQ(GetMenuItemID(popup, 4), static_cast<UINT>(-1)); // popup
    EXPECT_EQ(GetSubMenu(popup, 4), more);

    // By command, the search goes into submenus.
    EXPECT_EQ(CheckMenuItem(popup, 104, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    // CheckMenuItem returned the state from before the call, so the new check is read back from
    // the submenu itself.
    EXPECT_EQ(GetMenuState(more, 0, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
    // MF_BYCOMMAND is zero, so leaving it out still searches by id.
    EXPECT_EQ(CheckMenuItem(popup, 999, MF_CHECKED), static_cast<DWORD>(-1));
    EXPECT_EQ(GetLastError(), ERROR_MENU_ITEM_NOT_FOUND);

    // Four units hold three characters and the terminator: "&Two" is cut to "&Tw" and 3 is
    // returned. The ampersand counts as a stored character.
    TCHAR text[4];
    EXPECT_EQ(GetMenuString(popup, 102, text, 4, MF_BYCOMMAND), 3);
    EXPECT_EQ(std::u16string(text), u"&Tw");
    // Without a buffer the call returns the full length: "T&hree" is 6, the terminator left out.
    EXPECT_EQ(GetMenuString(popup, 3, nullptr, 0, MF_BYPOSITION), 6);

    // The radio mark moves within the range and clears the others' checks.
    CheckMenuItem(popup, 101, MF_CHECKED);
    EXPECT_TRUE(CheckMenuRadioItem(popup, 101, 103, 102, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(popup, 101, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(popup, 102, MF_BYCOMMAND) & (MF_CHECKED | MFT_RADIOCHECK),
              MF_CHECKED | MFT_RADIOCHECK);
    // By position, the range 0 to 3 spans the separator as well; the mark goes to 101 and leaves
    // 102.
    EXPECT_TRUE(CheckMenuRadioItem(popup, 0, 3, 0, MF_BYPOSITION));
    EXPECT_EQ(GetMenuState(popup, 102, MF_BYCOMMAND) & MF_CHECKED, 0u);

    // The popup's state holds its item count in the high byte.
    EXPECT_EQ(GetMenuState(popup, 4, MF_BYPOSITION), MF_POPUP | (1u << 8));

    // ModifyMenu replaces an item; deleting a popup destroys its submenu,
    // removing it does not.
    EXPECT_TRUE(ModifyMenu(popup, 0, MF_BYPOSITION | MF_STRING | MF_GRAYED, 106, u"Six"));
    EXPECT_EQ(GetMenuItemID(popup, 0), 106u);
    // The whole state is compared, so this also shows that the radio mark 101 had at this position
    // did not pass to its replacement.
    EXPECT_EQ(GetMenuState(popup, 0, MF_BYPOSITION), MF_GRAYED);
    HMENU spare = CreatePopupMenu();
    InsertMenu(popup, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(spare), u"Spare");
    EXPECT_TRUE(RemoveMenu(popup, 0, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(spare));
    // Once removed from popup, spare has no owner and must be destroyed here.
    DestroyMenu(spare);
    // Inserting spare had moved More to position 5; with spare gone it is at 4 again.
    EXPECT_TRUE(DeleteMenu(popup, 4, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(more));
    // Five items are left, at positions 0 to 4, so 9 is out of range.
    EXPECT_FALSE(DeleteMenu(popup, 9, MF_BYPOSITION));
}

TEST_F(MenuTest, TheResourceMenuKeepsItsTreeAndIsDestroyedWithTheWrapper) {
    HMENU kept;
    {
        // The inner scope ends the wrapper's life before the handle is tested; kept is a plain
        // handle and does not keep the menu alive.
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(IDR_FRAME));
        ASSERT_EQ(menu.GetMenuItemCount(), 2);
        CMenu* top = menu.GetSubMenu(0);
        ASSERT_TRUE(top);
        CString label;
        top->GetMenuString(1, label, MF_BYPOSITION);
        EXPECT_EQ(label, u"Text");
        EXPECT_EQ(top->GetSubMenu(0)->GetMenuItemID(2), static_cast<UINT>(ID_VIEW_LOG));
        // The bar's second entry is a command of its own, not a popup, so it has an id instead of
        // -1.
        EXPECT_EQ(menu.GetMenuItemID(1), static_cast<UINT>(ID_ABOUT));
        kept = menu.m_hMenu;
    }
    EXPECT_FALSE(IsMenu(kept));
    EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(999)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

// TrackPopupMenu returns only when the menu closes, so the tap has to come from a script step run
// inside its loop. Without TPM_RETURNCMD the choice is posted to the frame, which sees it at the
// next pump.
TEST_F(MenuTest, ATappedItemIsPostedAfterTheLoopEnds) {
    Script script;
    // The separator counts as a position, so index 2 is 102.
    script.Then([&] { TapItem(0, 2); });
    script.Start();
    EXPECT_TRUE(TrackPopupMenu(popup, TPM_LEFTALIGN, 40, 120, 0, frame->m_hWnd, nullptr));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(frame->Messages(), (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP}));
    // TRUE tells that the loop belongs to a tracked popup, not to a menu bar.
    EXPECT_EQ(frame->seen[0].wParam, static_cast<WPARAM>(TRUE));
    EXPECT_EQ(frame->seen[1].wParam, reinterpret_cast<WPARAM>(popup));
    // The frame's CCmdUI pass ran before the popup opened.
    EXPECT_EQ(GetMenuState(popup, 101, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(GetMenuState(popup, 102, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(popup, 103, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(popup, 105, MF_BYCOMMAND) & MF_GRAYED, 0u);

    driver.PumpUntilIdle();
    // Stops the test before seen[3] is read if the command did not arrive.
    ASSERT_EQ(frame->seen.size(), 4u);
    EXPECT_EQ(frame->seen[3].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(frame->seen[3].wParam, 102u);
}

TEST_F(MenuTest, StylusAndKeysChooseCascadeOrEndWithoutAChoice) {
    // drive runs while the menu is open. chosen is what TPM_RETURNCMD makes the call return: the
    // command's id, or 0 when the menu ends without a choice.
    struct Case {
        const char* name;
        std::function<void()> drive;
        UINT chosen;
    };
    std::vector<Case> cases = {
        {"tap beside the menu",
         [] {
             QueueTap(POINT{400, 600});
         },
         0},
        {"a disabled item stays open until Escape",
         [] {
             // Item 3 is 103, greyed before the loop below; the tap must not choose it, and Escape
             // ends the menu.
             TapItem(0, 3);
             QueueKey(VK_ESCAPE);
         },
         0},
        {"cascade by taps", [] { TapItem(0, 4); }, 104},
        {"keys: down twice, then return",
         [] {
             // The first Down lands on 101, the second passes over the separator to 102.
             QueueKey(VK_DOWN);
             QueueKey(VK_DOWN);
             QueueKey(VK_RETURN);
         },
         102},
        {"keys: into the submenu and back out, then escape",
         [] {
             // Up starts from the bottom, so two of them reach More. Right opens it and Left
             // closes it, which leaves one level for Escape to end.
             for (UINT vk : {VK_UP, VK_UP, VK_RIGHT, VK_LEFT, VK_ESCAPE})
                 QueueKey(vk);
         },
         0},
        {"mnemonic letter", [] { QueueText(u"f"); }, 105},
    };
    // TPM_NONOTIFY holds back the message that starts the CCmdUI pass, so the greying is set by
    // hand and stays for all the cases.
    EnableMenuItem(popup, 103, MF_GRAYED);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        script.Then(c.drive);
        // The submenu has to be open before its item can be located, so the second tap gets a step
        // of its own.
        if (c.chosen == 104)
            script.Then([] { TapItem(1, 0); });
        script.Start();
        UINT chosen = static_cast<UINT>(
            TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY, 40, 120, 0, frame->m_hWnd, nullptr));
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_FALSE(platform::gui::MenuLoopRunning());
    }
    // TPM_RETURNCMD posts nothing; TPM_NONOTIFY leaves out WM_INITMENUPOPUP
    // but not the loop's start and end.
    driver.PumpUntilIdle();
    for (const auto& s : frame->seen) {
        EXPECT_NE(s.message, static_cast<UINT>(WM_COMMAND));
        EXPECT_NE(s.message, static_cast<UINT>(WM_INITMENUPOPUP));
    }
    // Each case leaves one loop start and one loop end: 6 cases give 12 messages.
    EXPECT_EQ(frame->seen.size(), 2 * cases.size());
}

TEST_F(MenuTest, TheOpenMenuShowsMarksHighlightAndSubmenuArrow) {
    CheckMenuItem(popup, 105, MF_CHECKED);
    Script script;
    // Filled inside the script, because the pixels can be read only while the menu is on the
    // screen, and compared after it closes.
    RECT second{}, checked{}, cascading{};
    COLORREF highlight = 0, background = 0, border = 0, mark = 0, arrow = 0;
    // Down is sent in a step of its own so that the highlight is in place when the next step
    // paints and reads.
    script.Then([] { QueueKey(VK_DOWN); }).Then([&] {
        PaintPending();
        EXPECT_TRUE(driver.SaveScreen(Artefact("menu_open.png")));
        // second is the rectangle of item 0, the one Down highlighted.
        platform::gui::OpenMenuItemRect(0, 0, &second);
        platform::gui::OpenMenuItemRect(0, 5, &checked);
        platform::gui::OpenMenuItemRect(0, 4, &cascading);
        highlight = driver.Pixel(second.right - 4, second.top + 2);
        background = driver.Pixel(checked.right - 4, checked.top + 2);
        border = driver.Pixel(second.left - 1, second.top + 2);
        // The tick crosses the middle of the mark column.
        int markColumn = checked.left + platform::gui::Screen::Get().Scale(9);
        // Keeps the last pixel in the column that differs from the background, so the tick's exact
        // rows need not be known. background must be read first.
        for (int y = checked.top; y < checked.bottom; ++y)
            if (driver.Pixel(markColumn, y) != background)
                mark = driver.Pixel(markColumn, y);
        arrow = driver.Pixel(cascading.right - platform::gui::Screen::Get().Scale(8), Center(cascading).y);
        // Ends the loop; TrackPopupMenu below does not return before that.
        QueueKey(VK_ESCAPE);
    });
    script.Start();
    TrackPopupMenu(popup, 0, 40, 120, 0, frame->m_hWnd, nullptr);
    EXPECT_EQ(highlight, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(background, GetSysColor(COLOR_MENU));
    EXPECT_EQ(border, RGB(0, 0, 0));
    EXPECT_EQ(mark, GetSysColor(COLOR_MENUTEXT));
    EXPECT_EQ(arrow, GetSysColor(COLOR_MENUTEXT));
}
