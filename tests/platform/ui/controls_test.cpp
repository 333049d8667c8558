// Buttons, combo boxes, up-downs and progress bars driven as a user drives
// them, and what every control shares: disabled controls ignore the stylus
// and show grey, the font of WM_SETFONT, and the parent's WM_CTLCOLOR*
// colours.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "control_host.h"
#include "platform/gui/scroll_bar.h"
#include "platform/gui/text.h"

using namespace testui;

namespace {

// A fixture object is built anew for each test, so every test starts with an empty host, an empty
// log and no preset colours.
class ControlsTest : public UiTest {
protected:
    void TapOn(HWND control) {
        POINT p = Center(ScreenRectOf(control));
        driver.Tap(p.x, p.y);
    }
    LRESULT Check(int id) { return SendMessage(GetDlgItem(host.hwnd(), id), BM_GETCHECK, 0, 0); }

    ControlHost host;
};

// The rows of a part of a window that hold ink.
int InkHeight(const Shot& shot, HWND hwnd, RECT part) {
    // Keeps the first and last dark row. Rows 5 to 14 give 10, and blank rows between them count
    // too; with no ink at all bottom stays -1 and the result is 0.
    int top = INT_MAX, bottom = -1;
    for (int y = part.top; y < part.bottom; ++y)
        for (int x = part.left; x < part.right; ++x)
            if (IsDark(shot.Pixel(hwnd, x, y))) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return bottom < 0 ? 0 : bottom - top + 1;
}

RECT Inset(RECT r, int by) {
    // A negative amount shrinks the rectangle on all four sides: {0, 0, 140, 26} inset by 3
    // becomes {3, 3, 137, 23}.
    InflateRect(&r, -by, -by);
    return r;
}

} // namespace

TEST_F(ControlsTest, CheckBoxesAndRadioGroupsFollowTapsAndTellTheParent) {
    enum { kKeep = 1, kDirect, kProxy, kAuto, kOk, kOther };
    host.Add(WC_BUTTON, u"Keep Alive", BS_AUTOCHECKBOX | WS_TABSTOP, Scaled(RECT{10, 10, 150, 30}), kKeep);
    // WS_GROUP starts a group that runs to the next control with that style. Direct, Proxy and
    // Auto therefore exclude one another, the OK button ends their group, and Other stands alone
    // in its own. This rests on the order in which the controls are added.
    host.Add(WC_BUTTON, u"Direct", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, Scaled(RECT{10, 40, 80, 60}),
             kDirect);
    host.Add(WC_BUTTON, u"Proxy", BS_AUTORADIOBUTTON, Scaled(RECT{80, 40, 150, 60}), kProxy);
    host.Add(WC_BUTTON, u"Auto", BS_AUTORADIOBUTTON, Scaled(RECT{150, 40, 220, 60}), kAuto);
    host.Add(WC_BUTTON, u"OK", BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, Scaled(RECT{10, 70, 80, 94}), kOk);
    host.Add(WC_BUTTON, u"Other", BS_AUTORADIOBUTTON | WS_GROUP, Scaled(RECT{10, 100, 150, 120}), kOther);
    struct Case {
        int tapped;
        std::vector<int> checked; // of the check box and the radio buttons, afterwards
    };
    // The rows run in order on the same controls, so each starts from the state the one before
    // left. The second tap on the check box, in the sixth row, clears it again, and it is still
    // clear when the loop ends.
    const std::vector<Case> cases = {
        {kKeep, {kKeep}},
        {kProxy, {kKeep, kProxy}},
        {kAuto, {kKeep, kAuto}},
        {kAuto, {kKeep, kAuto}},          // a checked radio button stays checked
        {kOther, {kKeep, kAuto, kOther}}, // another group keeps its own
        {kKeep, {kAuto, kOther}},
        {kOk, {kAuto, kOther}},
        {kDirect, {kDirect, kOther}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tapped);
        host.heard.clear();
        TapOn(GetDlgItem(host.hwnd(), c.tapped));
        // Exactly one click is reported, even for a radio button that was already checked.
        EXPECT_EQ(host.heard, (std::vector<Notification>{{c.tapped, BN_CLICKED}}));
        for (int id : {kKeep, kDirect, kProxy, kAuto, kOther}) {
            bool expected = std::find(c.checked.begin(), c.checked.end(), id) != c.checked.end();
            EXPECT_EQ(Check(id), expected ? BST_CHECKED : BST_UNCHECKED) << id;
        }
    }
    // The space bar presses the focused button; a press that slides off
    // before the release does nothing.
    HWND keep = GetDlgItem(host.hwnd(), kKeep);
    SetFocus(keep);
    // Cleared after the focus has moved, so the log holds only what the key and the drag below
    // cause.
    host.heard.clear();
    driver.Key(VK_SPACE);
    EXPECT_EQ(Check(kKeep), BST_CHECKED);
    RECT r = ScreenRectOf(keep);
    POINT p = Center(r);
    driver.PointerDown(p.x, p.y);
    EXPECT_TRUE(SendMessage(keep, BM_GETSTATE, 0, 0) & BST_PUSHED);
    // Well below the button's lower edge, so the release falls outside it and the press is
    // dropped.
    driver.PointerMove(p.x, r.bottom + Scaled(40));
    driver.PointerUp(p.x, r.bottom + Scaled(40));
    EXPECT_EQ(Check(kKeep), BST_CHECKED);
    // The single click is that of the space bar; the abandoned press adds none.
    EXPECT_EQ(host.heard, (std::vector<Notification>{{kKeep, BN_CLICKED}}));
    // The mark is drawn: ink inside the box when checked, none when not.
    RECT box = ClientOf(keep);
    int size = Scaled(13);
    // The mark's box is taken as a 13 unit square at the left edge, centred in the height, and the
    // inset cuts off its frame. At 96 dots per inch a control 20 high gives {0, 3, 13, 16}, and
    // {3, 6, 10, 13} after the inset, so neither frame nor label is counted as ink.
    box = Inset(RECT{0, (box.bottom - size) / 2, size, (box.bottom + size) / 2}, Scaled(2) + 1);
    EXPECT_GT(Shot(driver).Count(keep, box, IsDark), size / 2);
    // The focus is still on the check box, so the space bar clears the mark and the same area must
    // lose its ink.
    driver.Key(VK_SPACE);
    EXPECT_EQ(Check(kKeep), BST_UNCHECKED);
    EXPECT_EQ(Shot(driver).Count(keep, box, IsDark), 0);
}

TEST_F(ControlsTest, ADropDownListIsChosenFromByTapsAndKeys) {
    const int id = 7;
    // The height given to a drop-down combo box covers its open list as well, so these 110 units
    // are not the height of the field.
    HWND combo = host.Add(WC_COMBOBOX, nullptr, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                          Scaled(RECT{10, 10, 150, 120}), id);
    for (LPCTSTR u : {u"bits/s", u"bytes/s", u"Kb/s", u"KB/s"})
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u));
    // Adding strings selects nothing, so there is no current item until the user chooses one.
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    RECT field = ScreenRectOf(combo);
    EXPECT_LT(field.bottom - field.top, Scaled(110)); // the field's height, not the list's
    int row = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
    // A tap opens the list below the field; a tap on an item chooses it.
    RECT list{};
    bool dropped = false;
    {
        Script script;
        script.Then([&] { QueueTap(Center(field)); });
        // This step has to run while the list is open: only then can it see the dropped state and
        // find where the list lies. The results go into variables outside the script, to be
        // checked once the pump is done.
        script.Then([&] {
            dropped = SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
            SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
            // Aims at the middle of the third item, past a border of one pixel. With the list's
            // top at 50 and rows of 16 that is 50 + 1 + 32 + 8 = 91.
            QueueTap(POINT{Center(list).x, list.top + 1 + 2 * row + row / 2});
        });
        script.Start();
        driver.PumpUntilIdle();
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_TRUE(dropped);
    EXPECT_EQ(list.top, field.bottom);
    EXPECT_GE(list.bottom - list.top, 4 * row);
    EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(TextOf(combo), u"Kb/s");
    // The whole sequence is compared, so order matters and nothing may be sent twice. CBN_SETFOCUS
    // comes first because this tap also brings the focus; the next round, with the focus already
    // there, has none.
    EXPECT_EQ(host.heard, (std::vector<Notification>{{id, CBN_SETFOCUS},
                                                     {id, CBN_DROPDOWN},
                                                     {id, CBN_SELCHANGE},
                                                     {id, CBN_SELENDOK},
                                                     {id, CBN_CLOSEUP}}));
    // A tap beside the open list closes it without a choice.
    host.heard.clear();
    {
        Script script;
        script.Then([&] { QueueTap(Center(field)); });
        // Uses the list's rectangle from the first round, as the list opens in the same place. The
        // point is to the right of the field and below the list, so it hits neither.
        script.Then([&] { QueueTap(POINT{field.right + Scaled(40), list.bottom + Scaled(40)}); });
        script.Start();
        driver.PumpUntilIdle();
        EXPECT_TRUE(script.Finished());
    }
    // The choice made in the first round survives the cancelled one.
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(host.heard,
              (std::vector<Notification>{{id, CBN_DROPDOWN}, {id, CBN_SELENDCANCEL}, {id, CBN_CLOSEUP}}));
    // The arrows and a letter choose with the list closed.
    struct Step {
        // A key of 0 means that the letter is typed instead.
        UINT key;
        TCHAR letter;
        int chosen;
    };
    // Starts from item 2, as chosen above. Down goes to 3 and then has nowhere to go; Up returns
    // to 2. The first b searches on past the end and wraps round to "bits/s" at 0, the second
    // moves on to "bytes/s" at 1. End and Home go to 3 and 0.
    for (Step s : std::vector<Step>{{VK_DOWN, 0, 3},
                                    {VK_DOWN, 0, 3},
                                    {VK_UP, 0, 2},
                                    {0, u'b', 0},
                                    {0, u'b', 1},
                                    {VK_END, 0, 3},
                                    {VK_HOME, 0, 0}}) {
        host.heard.clear();
        int before = static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0));
        if (s.key)
            driver.Key(s.key);
        else
            driver.Type(std::u16string(1, s.letter));
        EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), s.chosen);
        // Counts every notification of the combo box, not just CBN_SELCHANGE: one when the
        // selection moves, none when the key leaves it where it was.
        EXPECT_EQ(host.Heard(id).size(), before != s.chosen ? 1u : 0u);
    }
}

TEST_F(ControlsTest, ADropDownComboTakesTypingAndChoicesIntoItsEdit) {
    const int id = 8;
    HWND combo = host.Add(WC_COMBOBOX, nullptr, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP,
                          Scaled(RECT{10, 10, 150, 120}), id);
    for (LPCTSTR s : {u"28 Kb/s", u"56 Kb/s", u"128 Kb/s"})
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    RECT field = ScreenRectOf(combo);
    // A tap on the field puts the caret in the edit; typing is the combo's.
    driver.Tap(field.left + Scaled(20), (field.top + field.bottom) / 2);
    // The focus lands in the combo box's inner edit control, not in the combo box itself, which
    // the check of its parent confirms.
    HWND edit = GetFocus();
    ASSERT_TRUE(edit);
    EXPECT_EQ(GetParent(edit), combo);
    driver.Type(u"64 Kb/s");
    EXPECT_EQ(TextOf(combo), u"64 Kb/s");
    auto heard = host.Heard(id);
    // "64 Kb/s" has seven characters, and each one typed reports a change.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), Notification{id, CBN_EDITCHANGE}), 7);
    // Typing must not add to the list. A start of -1 searches it from the first item, and the
    // search ignores case, so the lower-case k would still match such an entry.
    EXPECT_EQ(
        SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"64 kb/s")),
        CB_ERR);
    // The arrow opens the list; the item chosen replaces the typed text.
    int row = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
    // Drops the notifications of the typing, so that the count below covers only the choice from
    // the list.
    host.heard.clear();
    Script script;
    // Close to the right edge, where the arrow is; the earlier tap, near the left edge, went to
    // the edit.
    script.Then([&] { QueueTap(POINT{field.right - Scaled(5), (field.top + field.bottom) / 2}); });
    script.Then([&] {
        RECT list{};
        SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
        // The middle of the third item, "128 Kb/s", past the list's border of one pixel.
        QueueTap(POINT{Center(list).x, list.top + 1 + 2 * row + row / 2});
    });
    script.Start();
    driver.PumpUntilIdle();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(TextOf(combo), u"128 Kb/s");
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    heard = host.Heard(id);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), Notification{id, CBN_SELCHANGE}), 1);
    // Up and Down in the edit step through the list.
    SetFocus(edit);
    // One step up from item 2, and the edit takes over the text of item 1.
    driver.Key(VK_UP);
    EXPECT_EQ(TextOf(combo), u"56 Kb/s");
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
}

TEST_F(ControlsTest, AnUpDownStepsItsBuddyOverA32BitRangeAndStopsAtItsEnds) {
    enum Press { TapUp, TapDown, KeyUp, KeyDown };
    struct Case {
        const char* name;
        int lower, upper, start;
        std::vector<Press> presses;
        std::u16string shown;
        int steps; // the steps the parent was asked about
    };
    // A press that can't move the position is not put to the parent. From 9 with an end of 10, the
    // first tap steps and asks, the other two do neither: 1 step. From 1, three presses down pass
    // 0 and -1 to reach -2: 3 steps. In the range from 10 to 0, up moves towards the second bound,
    // so 5 becomes 4 and then 3.
    const std::vector<Case> cases = {
        {"taps up stop at the upper end", 0, 10, 9, {TapUp, TapUp, TapUp}, u"10", 1},
        {"taps down stop at the lower end", 0, 10, 1, {TapDown, TapDown}, u"0", 1},
        {"the top of 32 bits", INT_MAX - 2, INT_MAX, INT_MAX - 1, {TapUp, KeyUp, TapUp}, u"2,147,483,647", 1},
        {"the bottom of 32 bits",
         INT_MIN,
         INT_MIN + 2,
         INT_MIN + 1,
         {KeyDown, TapDown},
         u"-2,147,483,648",
         1},
        {"keys across zero", -5, 5, 1, {KeyDown, KeyDown, KeyDown}, u"-2", 3},
        {"a range running downwards counts down for up", 10, 0, 5, {TapUp, KeyUp}, u"3", 2},
        {"thousands grouped", 0, 3000000, 999999, {TapUp}, u"1,000,000", 1},
    };
    // Each round uses two new ids, the buddy's and then the up-down's. After both are made, id is
    // the up-down's, which the count of notifications below relies on.
    int id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // UDS_AUTOBUDDY picks the window just before the up-down in the z-order, so the edit has
        // to be added immediately before it.
        HWND buddy = host.Add(WC_EDIT, nullptr, WS_BORDER | WS_TABSTOP, Scaled(RECT{10, 10, 150, 34}), ++id);
        HWND spin =
            host.Add(UPDOWN_CLASS, nullptr, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS,
                     Scaled(RECT{150, 10, 170, 34}), ++id);
        ASSERT_EQ(reinterpret_cast<HWND>(SendMessage(spin, UDM_GETBUDDY, 0, 0)), buddy);
        SendMessage(spin, UDM_SETRANGE32, static_cast<WPARAM>(c.lower), c.upper);
        SendMessage(spin, UDM_SETPOS32, 0, c.start);
        RECT r = ScreenRectOf(spin);
        host.heard.clear();
        for (Press p : c.presses) {
            if (p == TapUp || p == TapDown) {
                // A quarter of the height from the top or the bottom is the middle of one arrow.
                // An up-down from 10 to 34 is tapped at 16 or 28.
                int y = p == TapUp ? r.top + (r.bottom - r.top) / 4 : r.bottom - (r.bottom - r.top) / 4;
                driver.Tap(Center(r).x, y);
            } else {
                // The keys go to the buddy, as the up-down itself doesn't hold the focus;
                // UDS_ARROWKEYS lets it act on Up and Down pressed there.
                SetFocus(buddy);
                driver.Key(p == KeyUp ? VK_UP : VK_DOWN);
            }
        }
        EXPECT_EQ(TextOf(buddy), CString(c.shown.c_str()));
        // Starts as TRUE, so the check passes only if the up-down really writes FALSE.
        BOOL failed = TRUE;
        int pos = static_cast<int>(SendMessage(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
        EXPECT_FALSE(failed);
        // The bounds may be given in either order, so they are sorted before the comparison.
        int low = std::min(c.lower, c.upper), high = std::max(c.lower, c.upper);
        EXPECT_GE(pos, low);
        EXPECT_LE(pos, high);
        EXPECT_EQ(static_cast<int>(host.Heard(id).size()), c.steps);
        // All rounds use the same place, so both windows must go before the next pair is made.
        DestroyWindow(spin);
        DestroyWindow(buddy);
    }
}

TEST_F(ControlsTest, AnUpDownReadsWhatIsTypedInItsBuddyAndLeavesItsOtherKeysAlone) {
    HWND buddy = host.Add(WC_EDIT, nullptr, WS_BORDER | WS_TABSTOP, Scaled(RECT{10, 10, 150, 34}), 1);
    HWND spin =
        host.Add(UPDOWN_CLASS, nullptr, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS,
                 Scaled(RECT{150, 10, 170, 34}), 2);
    // With no position set, the up-down stands at 0 and the buddy shows it.
    SendMessage(spin, UDM_SETRANGE32, 0, INT_MAX);
    RECT r = ScreenRectOf(spin);
    POINT up{Center(r).x, r.top + (r.bottom - r.top) / 4};
    TapOn(buddy);
    driver.Key(VK_BACK); // the position shown, 0
    // Left and Right move the caret of a vertical up-down's buddy.
    driver.Type(u"12");
    // Were Left taken as a step, the 3 would not land between the two digits.
    driver.Key(VK_LEFT);
    driver.Type(u"3");
    EXPECT_EQ(TextOf(buddy), u"132");
    // The up-down takes its position from the buddy's text before it steps, so it goes on from 132
    // and not from its own last position, 0.
    driver.Tap(up.x, up.y);
    EXPECT_EQ(TextOf(buddy), u"133");
    // A number past the range's end is read as that end.
    SetWindowText(buddy, u"3000000000");
    // The text is read as 2,147,483,647, the end of the range. There is no step left to take, but
    // the buddy's text is rewritten with that value.
    driver.Tap(up.x, up.y);
    EXPECT_EQ(TextOf(buddy), u"2,147,483,647");
    // The parent may refuse a step.
    host.deltaPosAnswer = 1;
    SendMessage(spin, UDM_SETPOS32, 0, 5);
    driver.Tap(up.x, up.y);
    EXPECT_EQ(TextOf(buddy), u"5");
    // Asked about each step but the one past the end.
    EXPECT_EQ(host.Heard(2), (std::vector<Notification>{{2, UDN_DELTAPOS}, {2, UDN_DELTAPOS}}));
}

TEST_F(ControlsTest, AProgressBarFillsItsPositionsShareOfTheBar) {
    struct Case {
        const char* name;
        DWORD style;
        int low, high;
        std::vector<std::pair<UINT, int>> messages; // PBM_SETPOS, PBM_DELTAPOS or PBM_STEPIT with the value
        int pos;
        double share;
    };
    // Positions outside the range are moved to its nearer end: 500 in 0 to 200 becomes 200, and 5
    // in 100 to 200 becomes 100. PBM_STEPIT moves by the default step of 10 and ignores its value,
    // so two steps and a delta of 30 make 50.
    const std::vector<Case> cases = {
        {"empty", PBS_SMOOTH, 0, 200, {{PBM_SETPOS, 0}}, 0, 0.0},
        {"a quarter", PBS_SMOOTH, 0, 200, {{PBM_SETPOS, 50}}, 50, 0.25},
        {"a 32-bit range", PBS_SMOOTH, 0, 3000000, {{PBM_SETPOS, 2250000}}, 2250000, 0.75},
        {"beyond the end is full", PBS_SMOOTH, 0, 200, {{PBM_SETPOS, 500}}, 200, 1.0},
        {"below the start is empty", PBS_SMOOTH, 100, 200, {{PBM_SETPOS, 5}}, 100, 0.0},
        {"steps and deltas",
         PBS_SMOOTH,
         0,
         100,
         {{PBM_STEPIT, 0}, {PBM_STEPIT, 0}, {PBM_DELTAPOS, 30}},
         50,
         0.5},
        {"in blocks", 0, 0, 100, {{PBM_SETPOS, 50}}, 50, 0.5},
    };
    int id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND bar = host.Add(PROGRESS_CLASS, nullptr, c.style, Scaled(RECT{10, 10, 210, 22}), ++id);
        SendMessage(bar, PBM_SETRANGE32, static_cast<WPARAM>(c.low), c.high);
        for (auto [message, value] : c.messages)
            SendMessage(bar, message, static_cast<WPARAM>(value), 0);
        EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), c.pos);
        driver.PumpUntilIdle();
        Shot shot(driver);
        // Leaves out the frame of one pixel, so that the shares are measured on the part that can
        // be filled.
        RECT inner = Inset(ClientOf(bar), 1);
        int y = (inner.top + inner.bottom) / 2;
        int filled = 0, lastFilled = -1, gaps = 0;
        for (int x = inner.left; x < inner.right; ++x) {
            if (shot.Pixel(bar, x, y) == GetSysColor(COLOR_HIGHLIGHT)) {
                ++filled;
                // Adds one when a filled pixel doesn't directly follow the last one. Filled
                // columns 1 to 8 and then 11 make one gap; the first filled column makes none.
                gaps += lastFilled >= 0 && lastFilled != x - 1;
                lastFilled = x;
            }
        }
        int width = inner.right - inner.left;
        // Holds for both styles: the fill may not reach past its share by more than a pixel of
        // rounding. A width of 198 at 0.5 allows 100 columns. An empty bar, with lastFilled at -1,
        // passes too.
        EXPECT_LE(lastFilled + 1 - inner.left, static_cast<int>(width * c.share) + 1);
        if (c.style & PBS_SMOOTH) {
            EXPECT_NEAR(filled, width * c.share, 1.0);
            EXPECT_EQ(gaps, 0);
        } else {
            // Blocks are drawn whole or not at all, so the fill may end short of its share, here
            // by up to 10 units.
            EXPECT_GE(lastFilled + 1 - inner.left, static_cast<int>(width * c.share) - Scaled(10));
            EXPECT_GT(gaps, 2);
        }
        DestroyWindow(bar);
    }
}

TEST_F(ControlsTest, ADisabledControlIgnoresTheStylusAndIsDrawnGrey) {
    struct Case {
        LPCTSTR cls;
        LPCTSTR text;
        DWORD style;
    };
    const std::vector<Case> cases = {
        {WC_BUTTON, u"Start", BS_PUSHBUTTON},       {WC_BUTTON, u"Keep Alive", BS_AUTOCHECKBOX},
        {WC_BUTTON, u"Direct", BS_AUTORADIOBUTTON}, {WC_EDIT, u"Hello", WS_BORDER | ES_AUTOHSCROLL},
        {WC_STATIC, u"Label", SS_LEFT | SS_NOTIFY},
    };
    int id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::ToUtf8(c.text));
        HWND control = host.Add(c.cls, c.text, c.style, Scaled(RECT{10, 10, 150, 36}), ++id);
        // Keeps borders and button edges out of the count, so that dark pixels mean text or a
        // mark.
        RECT inside = Inset(ClientOf(control), Scaled(3));
        driver.PumpUntilIdle();
        // Shows that the enabled control has black ink in this area; without it the count of 0
        // below would prove nothing.
        EXPECT_GT(Shot(driver).Count(control, inside, IsDark), 0);
        EnableWindow(control, FALSE);
        driver.PumpUntilIdle();
        // Grey ink, nothing black.
        Shot shot(driver);
        EXPECT_EQ(shot.Count(control, inside, IsDark), 0);
        EXPECT_GT(shot.Count(control, inside, [](COLORREF p) { return p == GetSysColor(COLOR_GRAYTEXT); }),
                  0);
        host.heard.clear();
        TapOn(control);
        EXPECT_TRUE(host.heard.empty());
        EXPECT_NE(GetFocus(), control);
        // Matters for the check box and the radio button, which would be checked now had the tap
        // got through.
        EXPECT_EQ(SendMessage(control, BM_GETCHECK, 0, 0), 0);
        // Enabled again, it takes the tap.
        EnableWindow(control, TRUE);
        TapOn(control);
        // Either sign will do, a notification in the log or the focus. A static control reports
        // the click but takes no focus, while an edit takes the focus.
        EXPECT_FALSE(host.heard.empty() && GetFocus() != control);
        DestroyWindow(control);
    }
}

TEST_F(ControlsTest, ControlsWriteInTheFontTheyAreGiven) {
    LOGFONT lf;
    // A negative height asks for the size of the characters themselves, without the font's
    // internal leading.
    lf.lfHeight = -Scaled(24);
    lf.lfWeight = FW_BOLD;
    HFONT big = CreateFontIndirect(&lf);
    struct Case {
        LPCTSTR cls;
        DWORD style;
    };
    const std::vector<Case> cases = {{WC_BUTTON, BS_PUSHBUTTON},
                                     {WC_STATIC, SS_LEFT},
                                     {WC_EDIT, ES_AUTOHSCROLL},
                                     {WC_COMBOBOX, CBS_DROPDOWN}};
    int id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::ToUtf8(c.cls));
        HWND control = host.Add(c.cls, u"Hg", c.style, Scaled(RECT{10, 10, 150, 50}), ++id);
        if (c.cls == WC_COMBOBOX)
            SetWindowText(control, u"Hg");
        EXPECT_EQ(SendMessage(control, WM_GETFONT, 0, 0), 0); // the system's
        driver.PumpUntilIdle();
        RECT inside = Inset(ClientOf(control), Scaled(3));
        // "Hg" reaches from the top of a capital to the foot of a descender, so the height of its
        // ink follows the size of the font.
        int before = InkHeight(Shot(driver), control, inside);
        int heightBefore = ScreenRectOf(control).bottom - ScreenRectOf(control).top;
        SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0)), big);
        driver.PumpUntilIdle();
        // The client area is read again because the combo box may have grown with the new font.
        inside = Inset(ClientOf(control), Scaled(3));
        int after = InkHeight(Shot(driver), control, inside);
        EXPECT_GT(before, 0);
        // The ink must grow by more than half: from 12 rows it has to reach at least 19.
        EXPECT_GT(after, before * 3 / 2);
        if (c.cls == WC_COMBOBOX) { // the field grows to the font
            EXPECT_GT(ScreenRectOf(control).bottom - ScreenRectOf(control).top, heightBefore);
        }
        DestroyWindow(control);
    }
    // WM_SETFONT doesn't hand the font over, so the test deletes it, after the last control that
    // used it is gone.
    DeleteObject(big);
}

TEST_F(ControlsTest, ControlsPaintInTheColoursTheirParentGives) {
    struct Case {
        LPCTSTR cls;
        DWORD style;
        UINT message;
    };
    // The message depends on more than the class: a check box and a read-only edit ask with
    // WM_CTLCOLORSTATIC, and a drop-down list asks for its field with WM_CTLCOLOREDIT.
    const std::vector<Case> cases = {
        {WC_STATIC, SS_LEFT, WM_CTLCOLORSTATIC},    {WC_BUTTON, BS_AUTOCHECKBOX, WM_CTLCOLORSTATIC},
        {WC_BUTTON, BS_PUSHBUTTON, WM_CTLCOLORBTN}, {WC_EDIT, ES_AUTOHSCROLL, WM_CTLCOLOREDIT},
        {WC_EDIT, ES_READONLY, WM_CTLCOLORSTATIC},  {WC_COMBOBOX, CBS_DROPDOWNLIST, WM_CTLCOLOREDIT},
    };
    const COLORREF back = RGB(255, 255, 0), text = RGB(0, 0, 255);
    int id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(id + 1);
        // Only the message under test has an answer. A control that asks with another one gets the
        // default colours and fails the counts below.
        host.colors.clear();
        host.colors[c.message] = HostColors{text, back};
        HWND control = host.Add(c.cls, u"Colours", c.style, Scaled(RECT{10, 10, 150, 40}), ++id);
        // A drop-down list has no edit to hold text, so it shows some only once an item is
        // selected.
        if (c.cls == WC_COMBOBOX) {
            SendMessage(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Colours"));
            SendMessage(control, CB_SETCURSEL, 0, 0);
        }
        driver.PumpUntilIdle();
        Shot shot(driver);
        RECT inside = Inset(ClientOf(control), Scaled(3));
        int area = (inside.right - inside.left) * (inside.bottom - inside.top);
        // A third is enough for the background, since text, a check mark's box or a combo box's
        // arrow take up part of the area.
        EXPECT_GT(shot.Count(control, inside, [&](COLORREF p) { return p == back; }), area / 3);
        EXPECT_GT(shot.Count(control, inside, [&](COLORREF p) { return p == text; }), 0);
        DestroyWindow(control);
    }
}

TEST_F(ControlsTest, AResizedControlIsDrawnWholeAtItsNewSize) {
    HWND button = host.Add(WC_BUTTON, u"OK", BS_DEFPUSHBUTTON, Scaled(RECT{10, 10, 80, 34}), 1);
    HWND bar = host.Add(PROGRESS_CLASS, nullptr, PBS_SMOOTH, Scaled(RECT{10, 50, 110, 62}), 2);
    // No range is set, so the default of 0 to 100 applies and 50 is half.
    SendMessage(bar, PBM_SETPOS, 50, 0);
    // Draws both controls at their old sizes first; otherwise there would be no old edge that
    // could be left behind.
    driver.PumpUntilIdle();
    MoveWindow(button, Scaled(10), Scaled(10), Scaled(150), Scaled(24), TRUE);
    MoveWindow(bar, Scaled(10), Scaled(50), Scaled(200), Scaled(12), TRUE);
    driver.PumpUntilIdle();
    Shot shot(driver);
    // The old right edge of the frame is gone, and the text is centred anew.
    RECT r = ClientOf(button);
    // Rows 3 and 4 lie between the frame and the text. The old right edge, 70 units from the left,
    // would cross them if it were still drawn.
    EXPECT_EQ(shot.Count(button, RECT{3, 3, r.right - 3, 5}, IsDark), 0);
    int left = r.right, right = 0;
    for (int y = 3; y < r.bottom - 3; ++y)
        for (int x = 3; x < r.right - 3; ++x)
            if (IsDark(shot.Pixel(button, x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // The margins on both sides of centred text are equal, so its first and last column add up to
    // about the width: ink from 64 to 86 in a button 150 wide gives 150. A tolerance of 4 on the
    // sum lets the centre be off by 2.
    EXPECT_NEAR(left + right, r.right, Scaled(4));
    // The bar is filled to half of its new length.
    RECT b = ClientOf(bar);
    // A strip one pixel high through the middle, without the frame at either end. A bar 200 wide
    // has 198 columns there, of which about 99 must be filled.
    int filled = shot.Count(bar, RECT{1, b.bottom / 2, b.right - 1, b.bottom / 2 + 1},
                            [](COLORREF p) { return p == GetSysColor(COLOR_HIGHLIGHT); });
    EXPECT_NEAR(filled, (b.right - 2) / 2, 1);
}
