// Dialogs from the resource script: placement in dialog units, data exchange
// and its refusals, and the dialog's keys.
#include <gtest/gtest.h>

#include <vector>

#include "control_host.h"
#include "fixtures/ui_ids.h"
#include "platform/core/mul_div.h"
#include "platform/gui/afx_controls.h"
#include "platform/gui/afx_dialog.h"
#include "platform/gui/afx_frame.h"
#include "platform/gui/dialog_relayout.h"
#include "platform/gui/resources.h"
#include "platform/gui/screen.h"
#include "platform/gui/text.h"
#include "ui_test.h"

using namespace testui;

namespace {

// The null source makes MapWindowPoints read the rectangle as screen coordinates, and the count of
// 2 converts both of its corners to the dialog's client area.
RECT ClientRectIn(HWND dialog, int id) {
    RECT r = ScreenRectOf(GetDlgItem(dialog, id));
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The result refers into the template's own control list, so it is good only as long as that
// template lives. An id the template lacks throws, which ends the test instead of letting it
// compare against a made-up placement.
const platform::res::DialogControl& TemplateControl(UINT dialog, int id) {
    for (const auto& c : platform::res::FindDialog(dialog)->controls)
        if (c.id == id)
            return c;
    throw std::runtime_error("no such control");
}

// The starting values below are what the controls must show when the dialog opens, and what must
// survive a Cancel. DoDataExchange carries them both ways, so a member and its control are tied
// together only there.
class SettingsDialog : public CDialog {
public:
    SettingsDialog() : CDialog(IDD_SETTINGS) {}

    int retries = 3;
    CString server = u"proxy.example.org";
    CString password = u"secret";
    int keepAlive = 1;
    // An index into the radio group counted from IDC_DIRECT: 0 is that button, 1 is IDC_PROXY and
    // 2 is IDC_AUTO.
    int connection = 1;
    int unit = 2;
    CString speed = u"56 Kb/s";
    CString notes;
    CSpinButtonCtrl spin;
    int relayouts = 0;
    bool relayoutOnSize = false;
    std::vector<WORD> linkTaps;

    // The combo boxes are filled before the base call because that call runs the first exchange,
    // which selects unit 2 ("Kb/s") and the speed string; in empty lists there would be nothing to
    // select. The spin's range waits until after it, since the exchange is what attaches the spin
    // member to its window.
    BOOL OnInitDialog() override {
        for (LPCTSTR u : {u"bits/s", u"bytes/s", u"Kb/s", u"KB/s"})
            SendDlgItemMessage(IDC_UNIT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u));
        for (LPCTSTR s : {u"28 Kb/s", u"56 Kb/s", u"128 Kb/s"})
            SendDlgItemMessage(IDC_SPEED, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        BOOL focus = CDialog::OnInitDialog();
        spin.SetRange32(1, 10);
        return focus;
    }

    // The same calls run in both directions: members to controls when the dialog opens, controls
    // to members on OK. The range check has to follow the exchange of its own field directly,
    // because a refusal puts the focus on the field exchanged last. A refusal also ends the
    // exchange, so the members further down are not stored.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, IDC_RETRIES_SPIN, spin);
        DDX_Text(dx, IDC_RETRIES, retries);
        DDV_MinMaxInt(dx, retries, 1, 10);
        DDX_Text(dx, IDC_SERVER, server);
        DDX_Text(dx, IDC_PASSWORD, password);
        DDX_Check(dx, IDC_KEEPALIVE, keepAlive);
        DDX_Radio(dx, IDC_DIRECT, connection);
        DDX_CBIndex(dx, IDC_UNIT, unit);
        DDX_CBString(dx, IDC_SPEED, speed);
        DDX_Text(dx, IDC_NOTES, notes);
    }

    afx_msg void OnSize(UINT type, int cx, int cy) {
        CDialog::OnSize(type, cx, cy);
        if (!relayoutOnSize)
            return;
        ++relayouts;
        // Wider than tall takes the wide template, anything else the normal one: 320 by 240 gives
        // IDD_SETTINGS_WIDE, while 240 by 320 and a square 240 by 240 give IDD_SETTINGS.
        DRA::RelayoutDialog(nullptr, m_hWnd, MAKEINTRESOURCE(cx > cy ? IDD_SETTINGS_WIDE : IDD_SETTINGS));
    }
    afx_msg void OnLink() { linkTaps.push_back(STN_CLICKED); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SettingsDialog, CDialog)
ON_WM_SIZE()
ON_STN_CLICKED(IDC_LINK, &SettingsDialog::OnLink)
END_MESSAGE_MAP()

class DialogTest : public OwnerTest {
protected:
    // The dialog object is built with the fixture, before SetUp runs, so its owner can be set only
    // here, once the base class has done its part. DoModal then disables that frame while the
    // dialog is open.
    void SetUp() override {
        OwnerTest::SetUp();
        dialog.m_pParentWnd = frame;
    }

    // Null until DoModal has created the window and again after it returns, so this and Item are
    // of use only inside script steps.
    HWND Dlg() const { return dialog.m_hWnd; }
    HWND Item(int id) const { return GetDlgItem(dialog.m_hWnd, id); }

    SettingsDialog dialog;
};

} // namespace

TEST_F(DialogTest, ControlsArePlacedInDialogUnitsOfTheTemplateFont) {
    Script script;
    // DoModal returns only when the dialog has ended, so the checks are put into script steps
    // beforehand and run from within its message loop. The last step has to close the dialog, or
    // DoModal would never come back.
    script.Then([&] {
        // The font is the template's 8 points at the screen's dots per inch,
        // and the units are a quarter of its average width and an eighth of
        // its height.
        HFONT font = reinterpret_cast<HFONT>(SendMessage(Dlg(), WM_GETFONT, 0, 0));
        LOGFONT lf;
        ASSERT_TRUE(GetObject(font, sizeof lf, &lf));
        HDC hdc = GetDC(nullptr);
        // A negative height asks for the height of the characters without internal leading. At 96
        // dots per inch, 8 points give 8 * 96 / 72 = 10.67, rounded to -11.
        EXPECT_EQ(lf.lfHeight, -MulDiv(8, GetDeviceCaps(hdc, LOGPIXELSY), 72));
        HGDIOBJ old = SelectObject(hdc, font);
        TEXTMETRIC tm;
        GetTextMetrics(hdc, &tm);
        SelectObject(hdc, old);
        ReleaseDC(nullptr, hdc);
        // Four by eight dialog units are exactly one base unit each way, so after the mapping
        // right holds the average character width and bottom the character height.
        RECT unit{0, 0, 4, 8};
        ASSERT_TRUE(MapDialogRect(Dlg(), &unit));
        EXPECT_EQ(unit.bottom, tm.tmHeight);
        // The average width is only bounded, not computed: for a height of 13 it has to lie above
        // 4 and below 13.
        EXPECT_GT(unit.right, tm.tmHeight / 3);
        EXPECT_LT(unit.right, tm.tmHeight);
        for (int id : {IDC_LABEL, IDC_SERVER, IDC_KEEPALIVE, IDC_PROXY, IDC_NOTES, IDOK}) {
            SCOPED_TRACE(id);
            const auto& c = TemplateControl(IDD_SETTINGS, id);
            // Right and bottom are mapped from the far edge, not from the size, because rounding
            // makes a difference. With a base width of 6, x = 7 and cx = 7 give a left of 11 and a
            // right of 21; mapping the width alone would give 11 + 11 = 22.
            RECT expected{MulDiv(c.x, unit.right, 4), MulDiv(c.y, unit.bottom, 8),
                          MulDiv(c.x + c.cx, unit.right, 4), MulDiv(c.y + c.cy, unit.bottom, 8)};
            RECT actual = ClientRectIn(Dlg(), id);
            EXPECT_TRUE(EqualRect(&expected, &actual));
        }
        // The up-down sits on its buddy's right edge, which gave up the room.
        RECT buddy = ClientRectIn(Dlg(), IDC_RETRIES), spin = ClientRectIn(Dlg(), IDC_RETRIES_SPIN);
        EXPECT_EQ(spin.left, buddy.right);
        EXPECT_EQ(spin.top, buddy.top);
        EXPECT_EQ(spin.right, MulDiv(120, unit.right, 4));
        // A combo box keeps its field's height; the template's is the list's.
        RECT combo = ClientRectIn(Dlg(), IDC_UNIT);
        EXPECT_LT(combo.bottom - combo.top, MulDiv(60, unit.bottom, 8));
        // Full screen over the work area, with the caption in the title bar.
        RECT work = platform::gui::Screen::Get().WorkArea(), rect = ScreenRectOf(Dlg());
        EXPECT_TRUE(EqualRect(&work, &rect));
        EXPECT_EQ(TextOf(Dlg()), u"Settings");
        EXPECT_FALSE(IsWindowEnabled(frame->m_hWnd));
        // The tab order is the template's, over the controls with WS_TABSTOP.
        std::vector<int> order;
        HWND h = GetNextDlgTabItem(Dlg(), nullptr, FALSE);
        // Ten controls take the Tab key and the walk makes twelve steps, so the last two entries
        // show that the order wraps round to the first control. The limit also ends a walk that
        // would otherwise circle for good.
        for (int i = 0; i < 12 && h; ++i, h = GetNextDlgTabItem(Dlg(), h, FALSE))
            order.push_back(GetDlgCtrlID(h));
        // Of the radio group only the checked button.
        EXPECT_EQ(order,
                  (std::vector<int>{IDC_RETRIES, IDC_SERVER, IDC_PASSWORD, IDC_KEEPALIVE, IDC_PROXY, IDC_UNIT,
                                    IDC_SPEED, IDC_NOTES, IDOK, IDCANCEL, IDC_RETRIES, IDC_SERVER}));
        QueueKey(VK_ESCAPE);
    });
    script.Start();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Without this check, a dialog that closed early would pass with some steps, and their
    // expectations, never run.
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(IsWindowEnabled(frame->m_hWnd));
    EXPECT_EQ(GetActiveWindow(), frame->m_hWnd);
}

TEST_F(DialogTest, MembersGoToTheControlsAndComeBackOnOk) {
    Script script;
    script.Then([&] {
        EXPECT_EQ(TextOf(Item(IDC_RETRIES)), u"3");
        EXPECT_EQ(TextOf(Item(IDC_SERVER)), u"proxy.example.org");
        EXPECT_EQ(SendMessage(Item(IDC_KEEPALIVE), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(SendMessage(Item(IDC_PROXY), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(SendMessage(Item(IDC_UNIT), CB_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(TextOf(Item(IDC_SPEED)), u"56 Kb/s");
        EXPECT_EQ(GetFocus(), Item(IDC_RETRIES));
        // The user changes every control.
        QueueTap(ControlCenter(Dlg(), IDC_SERVER));
    });
    script.Then([&] {
        // The tap at the end of the last step has given the field the focus by now. End puts the
        // caret behind the existing text, wherever the tap left it, so the port is appended.
        QueueKey(VK_END);
        QueueText(u":8080");
        QueueTap(ControlCenter(Dlg(), IDC_KEEPALIVE));
        QueueTap(ControlCenter(Dlg(), IDC_AUTO));
        RECT spin = ScreenRectOf(Item(IDC_RETRIES_SPIN));
        QueueTap(POINT{Center(spin).x, spin.top + 2}); // the upper half: one up
        QueueTap(ControlCenter(Dlg(), IDC_UNIT));      // opens the list
    });
    script.Then([&] {
        RECT field = ScreenRectOf(Item(IDC_UNIT));
        // The row height is taken from the field's, less a border pixel above and below. A field
        // from 100 to 122 gives rows of 20, and the tap lands at 122 + 1 + 10 = 133, the middle of
        // the first row. This needs a step of its own, as the list must be open first.
        int row = field.bottom - field.top - 2;
        QueueTap(POINT{Center(field).x, field.bottom + 1 + row / 2}); // "bits/s"
    });
    script.Then([&] { QueueTap(ControlCenter(Dlg(), IDC_NOTES)); });
    script.Then([&] {
        QueueText(u"first");
        QueueKey(VK_RETURN); // a line break: the notes want Enter
        QueueText(u"second");
    });
    script.Then([&] {
        EXPECT_EQ(TextOf(Item(IDC_NOTES)), u"first\r\nsecond");
        QueueTap(ControlCenter(Dlg(), IDOK));
    });
    script.Start();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(dialog.server, u"proxy.example.org:8080");
    EXPECT_EQ(dialog.keepAlive, 0);
    EXPECT_EQ(dialog.connection, 2);
    EXPECT_EQ(dialog.retries, 4);
    EXPECT_EQ(dialog.unit, 0);
    EXPECT_EQ(dialog.notes, u"first\r\nsecond");
    EXPECT_EQ(dialog.password, u"secret");
}

TEST_F(DialogTest, ARefusedValueIsToldAndKeepsTheDialogOpenWithTheFieldFocused) {
    struct Case {
        std::u16string typed;
        bool refused;
    };
    // Not a number reads as 0, which the range refuses too.
    std::vector<Case> cases = {{u"0", true}, {u"11", true}, {u"abc", true}, {u"10", false}};
    Script script;
    std::vector<CString> told;
    for (const auto& c : cases) {
        // The step runs inside DoModal, long after this loop has moved on, so it keeps its own
        // copy of the case.
        script.Then([&, c] {
            SetFocus(Item(IDC_RETRIES));
            SendMessage(Item(IDC_RETRIES), EM_SETSEL, 0, -1);
            SetWindowText(Item(IDC_RETRIES), c.typed.c_str());
            QueueKey(VK_RETURN); // presses the default button, OK
        });
        // An accepted value closes the dialog, so it gets no further steps and must stand last in
        // the table.
        if (!c.refused)
            continue;
        // The message box is now the active window and runs its own loop, in which this step is
        // carried out while the OK handling is still waiting.
        script.Then([&] {
            told.push_back(MessageBoxText(GetActiveWindow()));
            QueueKey(VK_RETURN); // closes the box
        });
        script.Then([&] {
            EXPECT_EQ(GetFocus(), Item(IDC_RETRIES));
            // The start begins at a wrong value on purpose: if the message wrote nothing, the
            // check for 0 would fail. For "abc" the selection has to run from 0 to 3.
            DWORD start = 1, end = 0;
            SendMessage(Item(IDC_RETRIES), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                        reinterpret_cast<LPARAM>(&end));
            EXPECT_EQ(start, 0u);
            EXPECT_EQ(end, static_cast<DWORD>(GetWindowTextLength(Item(IDC_RETRIES))));
        });
    }
    script.Start();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(script.Finished());
    ASSERT_EQ(told.size(), 3u);
    for (const auto& t : told)
        EXPECT_EQ(t, u"Please enter an integer between 1 and 10.");
    EXPECT_EQ(dialog.retries, 10);
}

TEST_F(DialogTest, KeysMoveThroughTheControlsAndEnterAndEscapeEndTheDialog) {
    Script script;
    std::vector<int> focusAfterTabs;
    script.Then([&] {
        for (UINT vk : {VK_TAB, VK_TAB, VK_TAB})
            QueueKey(vk);
    });
    script.Then([&] {
        focusAfterTabs.push_back(GetDlgCtrlID(GetFocus())); // the check box
        // Shift+Tab goes back one.
        QueueKeyDown(VK_SHIFT);
        QueueKey(VK_TAB);
    });
    script.Then([&] {
        // Shift is released only now, after the queued Tab has been handled with it held. The keys
        // that follow must come without it.
        QueueKeyUp(VK_SHIFT);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_PASSWORD);
        SetFocus(Item(IDC_DIRECT));
        // The arrows move through the radio group and check as they go.
        QueueKey(VK_RIGHT);
        QueueKey(VK_RIGHT);
    });
    script.Then([&] {
        EXPECT_EQ(GetFocus(), Item(IDC_AUTO));
        EXPECT_EQ(SendMessage(Item(IDC_AUTO), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(SendMessage(Item(IDC_PROXY), BM_GETCHECK, 0, 0), BST_UNCHECKED);
        // Up and Down in the spin's buddy step it.
        SetFocus(Item(IDC_RETRIES));
        QueueKey(VK_UP);
        QueueKey(VK_UP);
        // From 3 the steps go to 4, 5 and back to 4.
        QueueKey(VK_DOWN);
    });
    script.Then([&] {
        EXPECT_EQ(TextOf(Item(IDC_RETRIES)), u"4");
        QueueKey(VK_ESCAPE);
    });
    script.Start();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(focusAfterTabs, (std::vector<int>{IDC_KEEPALIVE}));
    // Cancel keeps the members as they were.
    EXPECT_EQ(dialog.connection, 1);
    // The field showed 4 and IDC_AUTO was checked when Escape came, so these values prove that
    // Cancel stores nothing.
    EXPECT_EQ(dialog.retries, 3);
}

// A dialog that is not full screen stands where its template says, counted
// from its owner's client area (or the work area without an owner).
TEST_F(DialogTest, AnOwnedDialogIsPlacedFromItsOwnersClientArea) {
    platform::res::DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE;
    t.x = 10;
    t.y = 20;
    t.cx = 80;
    t.cy = 40;
    // The plus sign turns the lambda into the plain function pointer a dialog procedure has to be.
    // Returning FALSE leaves each message to the default handling.
    auto proc = +[](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; };
    for (HWND owner : {frame->m_hWnd, static_cast<HWND>(nullptr)}) {
        HWND dlg = CreateDialogIndirectParam(nullptr, &t, owner, proc, 0);
        ASSERT_NE(dlg, nullptr);
        RECT offset{t.x, t.y, 0, 0};
        // The dialog converts its own units, so the test need not know the font. Only left and top
        // matter: with a base unit of 6 by 13, (10, 20) becomes (15, 33).
        MapDialogRect(dlg, &offset);
        POINT origin{0, 0};
        if (owner) {
            ClientToScreen(owner, &origin);
        } else {
            RECT work = platform::gui::Screen::Get().WorkArea();
            origin = {work.left, work.top};
        }
        RECT placed = ScreenRectOf(dlg);
        EXPECT_EQ(placed.left, origin.x + offset.left) << (owner != nullptr);
        EXPECT_EQ(placed.top, origin.y + offset.top) << (owner != nullptr);
        DestroyWindow(dlg);
    }
}
