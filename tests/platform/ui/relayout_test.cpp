// A live dialog laid out again from its twin when the screen turns: the
// controls keep what the user gave them and the focus, take the places of
// the twin at the screen's dots per inch and its wording of the labels, and
// show or hide as the twin has them. Screenshots of both are kept.
#include <gtest/gtest.h>

#include <vector>

#include "control_host.h"
#include "fixtures/ui_ids.h"
#include "platform/core/mul_div.h"
#include "platform/gui/afx_dialog.h"
#include "platform/gui/afx_frame.h"
#include "platform/gui/dialog_relayout.h"
#include "platform/gui/resources.h"
#include "platform/gui/screen.h"

using namespace testui;

namespace {

class TransferDialog : public CDialog {
public:
    TransferDialog() : CDialog(IDD_TRANSFER) {}

    BOOL OnInitDialog() override {
        BOOL focus = CDialog::OnInitDialog();
        SendDlgItemMessage(IDC_LIMIT_SPIN, UDM_SETRANGE32, 0, 1000);
        SendDlgItemMessage(IDC_LIMIT_SPIN, UDM_SETPOS32, 0, 20);
        return focus;
    }
    // The twin of the screen's orientation, as the program's dialogs do it.
    afx_msg void OnSize(UINT type, int cx, int cy) {
        CDialog::OnSize(type, cx, cy);
        relaidOut.push_back(DRA::RelayoutDialog(nullptr, m_hWnd,
                                                MAKEINTRESOURCE(cx > cy ? IDD_TRANSFER_WIDE : IDD_TRANSFER)));
    }

    std::vector<BOOL> relaidOut;

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TransferDialog, CDialog)
ON_WM_SIZE()
END_MESSAGE_MAP()

// The template's controls: by id, or the id-less ones in their order.
std::vector<const platform::res::DialogControl*> ControlsOf(UINT dialog, int id) {
    std::vector<const platform::res::DialogControl*> out;
    for (const auto& c : platform::res::FindDialog(dialog)->controls)
        if (c.id == id)
            out.push_back(&c);
    return out;
}

// Where the template puts a control, in pixels of the dialog's units.
RECT Expected(HWND dialog, const platform::res::DialogControl& c) {
    RECT unit{0, 0, 4, 8};
    MapDialogRect(dialog, &unit);
    return RECT{MulDiv(c.x, unit.right, 4), MulDiv(c.y, unit.bottom, 8), MulDiv(c.x + c.cx, unit.right, 4),
                MulDiv(c.y + c.cy, unit.bottom, 8)};
}

// The dialog's id-less statics in their order.
std::vector<HWND> Labels(HWND dialog) {
    std::vector<HWND> out;
    for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (GetDlgCtrlID(h) == IDC_STATIC)
            out.push_back(h);
    return out;
}

std::vector<int> TabOrder(HWND dialog) {
    std::vector<int> order;
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    for (HWND h = first; h; h = GetNextDlgTabItem(dialog, h, FALSE)) {
        order.push_back(GetDlgCtrlID(h));
        if (GetNextDlgTabItem(dialog, h, FALSE) == first || order.size() > 20)
            break;
    }
    return order;
}

class RelayoutTest : public OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        dialog.m_pParentWnd = frame;
    }

    HWND Dlg() const { return dialog.m_hWnd; }
    HWND Item(int id) const { return GetDlgItem(dialog.m_hWnd, id); }

    // Every control stands where the template says, with its wording.
    void ExpectPlacedAs(UINT dialogId) {
        SCOPED_TRACE(dialogId);
        for (int id :
             {IDC_NAME, IDC_FOLDER, IDC_DONE_GROUP, IDC_SEED, IDC_DETAILS, IDC_COMMENT, IDOK, IDCANCEL}) {
            SCOPED_TRACE(id);
            auto in = ControlsOf(dialogId, id);
            if (in.empty()) {
                EXPECT_FALSE(IsWindowVisible(Item(id)));
                continue;
            }
            RECT expected = Expected(Dlg(), *in[0]), actual = PlaceOf(Item(id));
            EXPECT_TRUE(EqualRect(&expected, &actual));
            EXPECT_EQ(IsWindowVisible(Item(id)) != FALSE, (in[0]->style & WS_VISIBLE) != 0);
        }
        auto templateLabels = ControlsOf(dialogId, IDC_STATIC);
        std::vector<HWND> labels = Labels(Dlg());
        ASSERT_EQ(labels.size(), templateLabels.size());
        for (size_t i = 0; i < labels.size(); ++i) {
            RECT expected = Expected(Dlg(), *templateLabels[i]), actual = PlaceOf(labels[i]);
            EXPECT_TRUE(EqualRect(&expected, &actual)) << i;
            EXPECT_EQ(TextOf(labels[i]), CString(templateLabels[i]->text.text));
        }
        EXPECT_EQ(TextOf(Item(IDC_DONE_GROUP)), CString(ControlsOf(dialogId, IDC_DONE_GROUP)[0]->text.text));
        // The up-down sits again on the right edge of its buddy, which gave
        // up the room.
        RECT buddy = PlaceOf(Item(IDC_LIMIT)), spin = PlaceOf(Item(IDC_LIMIT_SPIN));
        RECT buddyTemplate = Expected(Dlg(), *ControlsOf(dialogId, IDC_LIMIT)[0]);
        EXPECT_EQ(buddy.left, buddyTemplate.left);
        EXPECT_EQ(spin.left, buddy.right);
        EXPECT_EQ(spin.right, buddyTemplate.right);
        EXPECT_EQ(spin.top, buddy.top);
        EXPECT_EQ(spin.bottom, buddy.bottom);
        ExpectDrawnWhole();
    }

    // On the screen: the check box shows inside its group box, and the
    // buttons are drawn whole at their new size, with nothing of the old.
    void ExpectDrawnWhole() {
        PaintPending();
        Shot shot(driver);
        HWND seed = Item(IDC_SEED);
        EXPECT_GT(shot.Count(seed, ClientOf(seed), IsDark), 0);
        for (int id : {IDOK, IDCANCEL}) {
            RECT r = ClientOf(Item(id));
            RECT inside{3, 3, r.right - 3, r.bottom / 2 - Scaled(6)};
            EXPECT_EQ(shot.Count(Item(id), inside, IsDark), 0) << id;
        }
    }

    TransferDialog dialog;
};

} // namespace

TEST_F(RelayoutTest, TurningTheScreenLaysTheDialogOutFromItsTwinAndBack) {
    Script script;
    script.Then([&] {
        ExpectPlacedAs(IDD_TRANSFER);
        EXPECT_EQ(TabOrder(Dlg()),
                  (std::vector<int>{IDC_NAME, IDC_FOLDER, IDC_LIMIT, IDC_SEED, IDC_COMMENT, IDOK, IDCANCEL}));
        // The user fills the dialog in.
        QueueTap(ControlCenter(Dlg(), IDC_NAME));
    });
    script.Then([&] {
        QueueText(u"ubuntu.iso");
        // Inside the group box, which passes the tap on.
        QueueTap(ControlCenter(Dlg(), IDC_SEED));
        QueueTap(ControlCenter(Dlg(), IDC_COMMENT));
    });
    script.Then([&] {
        QueueText(u"for the lab");
        QueueTap(ControlCenter(Dlg(), IDC_LIMIT));
    });
    script.Then([&] {
        QueueKey(VK_UP);
        QueueTap(ControlCenter(Dlg(), IDC_FOLDER));
    });
    script.Then([&] {
        QueueText(u"/downloads");
        QueueKeyDown(VK_SHIFT);
        QueueKey(VK_LEFT);
    });
    script.Then([&] {
        QueueKeyUp(VK_SHIFT);
        platform::gui::Screen::Get().SetSize(640, 480);
    });
    script.Then([&] {
        PaintPending();
        EXPECT_TRUE(driver.SaveScreen(Artefact("transfer_landscape.png")));
        ExpectPlacedAs(IDD_TRANSFER_WIDE);
        EXPECT_EQ(TabOrder(Dlg()),
                  (std::vector<int>{IDC_NAME, IDC_FOLDER, IDC_LIMIT, IDC_SEED, IDOK, IDCANCEL}));
        // What the user gave stays, the focus and the selection too.
        EXPECT_EQ(TextOf(Item(IDC_NAME)), u"ubuntu.iso");
        EXPECT_EQ(TextOf(Item(IDC_FOLDER)), u"/downloads");
        EXPECT_EQ(TextOf(Item(IDC_COMMENT)), u"for the lab");
        EXPECT_EQ(TextOf(Item(IDC_LIMIT)), u"21");
        EXPECT_EQ(SendMessage(Item(IDC_SEED), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(GetFocus(), Item(IDC_FOLDER));
        DWORD start = 0, end = 0;
        SendMessage(Item(IDC_FOLDER), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                    reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 9u);
        EXPECT_EQ(end, 10u);
        // The up-down still steps its buddy.
        QueueKey(VK_TAB);
    });
    script.Then([&] {
        EXPECT_EQ(GetFocus(), Item(IDC_LIMIT));
        QueueKey(VK_UP);
    });
    script.Then([&] {
        EXPECT_EQ(TextOf(Item(IDC_LIMIT)), u"22");
        platform::gui::Screen::Get().SetSize(480, 640);
    });
    script.Then([&] {
        PaintPending();
        EXPECT_TRUE(driver.SaveScreen(Artefact("transfer_portrait.png")));
        ExpectPlacedAs(IDD_TRANSFER);
        EXPECT_EQ(TextOf(Item(IDC_COMMENT)), u"for the lab");
        EXPECT_EQ(GetFocus(), Item(IDC_LIMIT));
        QueueKey(VK_RETURN);
    });
    script.Start();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(script.Finished());
    EXPECT_GE(dialog.relaidOut.size(), 2u);
    for (BOOL done : dialog.relaidOut)
        EXPECT_TRUE(done);
}

TEST_F(RelayoutTest, AFocusedControlTheTwinHidesGivesTheFocusToTheFirstControl) {
    Script script;
    script.Then([&] { QueueTap(ControlCenter(Dlg(), IDC_COMMENT)); });
    script.Then([&] {
        EXPECT_EQ(GetFocus(), Item(IDC_COMMENT));
        platform::gui::Screen::Get().SetSize(640, 480);
    });
    script.Then([&] {
        EXPECT_FALSE(IsWindowVisible(Item(IDC_COMMENT)));
        EXPECT_EQ(GetFocus(), Item(IDC_NAME));
        // Typing reaches the control that shows the focus.
        QueueText(u"typed");
    });
    script.Then([&] {
        EXPECT_EQ(TextOf(Item(IDC_NAME)), u"typed");
        EXPECT_EQ(TextOf(Item(IDC_COMMENT)), u"");
        // No such template: nothing moves.
        RECT before = PlaceOf(Item(IDC_NAME));
        EXPECT_FALSE(DRA::RelayoutDialog(nullptr, Dlg(), MAKEINTRESOURCE(999)));
        RECT after = PlaceOf(Item(IDC_NAME));
        EXPECT_TRUE(EqualRect(&before, &after));
        QueueKey(VK_ESCAPE);
    });
    script.Start();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.Finished());
}
