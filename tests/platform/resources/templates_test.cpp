// The tables tools/rc made of fixtures/round_trip.rc at build time, read back
// through the loaders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/control_styles.h"
#include "platform/gui/menu_flags.h"
#include "platform/gui/messages.h"
#include "platform/gui/resources.h"

using namespace platform::res;

namespace {

// The styles shared by all the controls expected below, so that each row spells out only what its
// own statement adds.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// The rows below fill this by position, so the order of the fields matters: the text's number
// comes before the control's own id. Text and number are alternatives, as in the icon's row with
// an empty text and 171.
struct ExpectedControl {
    std::u16string className;
    std::u16string text;
    UINT textId;
    int id;
    // Signed, because a template may hold negative values: the list view in dialog 100 stands at x
    // = -2 with a height of -1.
    short x, y, cx, cy;
    DWORD style, exStyle;
};

// Compares position by position, so a control out of order fails as surely as a wrong one.
void ExpectControls(const DialogTemplate& dialog, const std::vector<ExpectedControl>& expected) {
    // A wrong count leaves this helper before the loop could index past the shorter list. The
    // calling test itself goes on.
    ASSERT_EQ(dialog.controls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const DialogControl& c = dialog.controls[i];
        const ExpectedControl& e = expected[i];
        // Adds the control's index to each failure message below, since the lines are the same for
        // all controls.
        SCOPED_TRACE("control " + std::to_string(i));
        EXPECT_EQ(c.className, e.className);
        EXPECT_EQ(c.text.text, e.text);
        EXPECT_EQ(c.text.id, e.textId);
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(c.x, e.x);
        EXPECT_EQ(c.y, e.y);
        EXPECT_EQ(c.cx, e.cx);
        EXPECT_EQ(c.cy, e.cy);
        // The styles must be equal as a whole: a default bit too many fails just like a missing
        // one.
        EXPECT_EQ(c.style, e.style);
        EXPECT_EQ(c.exStyle, e.exStyle);
    }
}

} // namespace

TEST(ResourceTemplates, ExtendedDialogKeepsItsHeaderAndControlsInOrder) {
    const DialogTemplate* dialog = FindDialog(100);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->extended);
    // DS_SETFONT belongs to a template that carries a font, and the font itself is checked below.
    // The plain dialog has neither.
    EXPECT_EQ(dialog->style, DS_MODALFRAME | WS_POPUP | WS_SYSMENU | WS_CAPTION | DS_SETFONT);
    EXPECT_EQ(dialog->exStyle, WS_EX_CAPTIONOKBTN);
    EXPECT_EQ(dialog->caption, u"Main settings");
    EXPECT_EQ(dialog->cx, 160);
    EXPECT_EQ(dialog->cy, 120);
    EXPECT_EQ(dialog->menu.id, 128u);
    ASSERT_TRUE(dialog->hasFont);
    EXPECT_EQ(dialog->font.pointSize, 8);
    EXPECT_EQ(dialog->font.face, u"Tahoma");
    EXPECT_EQ(dialog->font.weight, 700);
    EXPECT_EQ(dialog->font.italic, 1);

    // The rows follow the order of the controls in the template, which also decides the tab order.
    // They cover the statements with their default styles, generic controls named by class, a
    // label given by number and a text with a tab, quotes and letters outside ASCII.
    ExpectControls(
        *dialog,
        {
            {u"STATIC", u"&Name:", 0, -1, 4, 6, 40, 8, kChild | SS_LEFT, 0},
            {u"EDIT", u"", 0, 1001, 48, 4, 100, 12,
             kChild | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
            {u"STATIC", u"Count", 0, -1, 4, 22, 40, 8, kChild | SS_RIGHT | WS_GROUP, 0},
            {u"EDIT", u"", 0, 1002, 48, 20, 30, 12, kChild | ES_LEFT | WS_TABSTOP | ES_NUMBER,
             WS_EX_CLIENTEDGE},
            {u"msctls_updown32", u"", 0, 1003, 78, 20, 10, 12, kChild | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 0},
            {u"COMBOBOX", u"", 0, 1004, 48, 36, 100, 60, kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
             0},
            {u"BUTTON", u"Share while incomplete", 0, 1005, 4, 52, 140, 10,
             kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0},
            {u"SysListView32", u"Custom", 0, 1006, -2, 64, 150, -1, kChild | 0x0001, 0},
            {u"STATIC", u"", 171, -1, 4, 80, 0, 0, kChild | SS_ICON, 0},
            {u"STATIC", u"Tab\there \"quoted\" AA Gr\u00f6\u00dfe", 0, -1, 20, 80, 120, 8,
             kChild | SS_CENTER | WS_GROUP, 0},
            {u"BUTTON", u"OK", 0, IDOK, 20, 100, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
            {u"BUTTON", u"Cancel", 0, IDCANCEL, 90, 100, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP, 0},
        });
}

TEST(ResourceTemplates, PlainDialogGetsTheDefaultStylesOfEachStatement) {
    const DialogTemplate* dialog = FindDialog(171);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->extended);
    EXPECT_FALSE(dialog->hasFont);
    EXPECT_EQ(dialog->style, WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION);
    EXPECT_EQ(dialog->x, 10);
    EXPECT_EQ(dialog->y, 20);
    // A dialog without a menu has neither a name nor a number for one, so both forms are checked.
    EXPECT_TRUE(dialog->menu.text.empty());
    EXPECT_FALSE(dialog->menu.IsId());
    // The combo box kinds are values, not separate bits: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and
    // CBS_DROPDOWNLIST 3. Merely adding a written kind to a default would give another one, as 1 |
    // 2 = 3.
    ExpectControls(
        *dialog,
        {
            {u"BUTTON", u"Group", 0, -1, 2, 2, 76, 36, kChild | BS_GROUPBOX, 0},
            {u"BUTTON", u"One", 0, 1010, 6, 12, 30, 10, kChild | BS_RADIOBUTTON | WS_TABSTOP | WS_GROUP, 0},
            {u"BUTTON", u"Two", 0, 1011, 40, 12, 30, 10, kChild | BS_AUTORADIOBUTTON | WS_TABSTOP, 0},
            {u"BUTTON", u"Three", 0, 1012, 6, 24, 30, 10, kChild | BS_CHECKBOX | WS_TABSTOP, 0},
            {u"LISTBOX", u"", 0, 1013, 40, 24, 30, 10, kChild | LBS_NOTIFY | WS_BORDER, 0},
            {u"SCROLLBAR", u"", 0, 1014, 0, 36, 80, 4, kChild | SBS_HORZ, 0},
            // A kind written in the style takes the place of the statement's.
            {u"COMBOBOX", u"", 0, 1015, 2, 2, 40, 30, kChild | CBS_DROPDOWN | WS_TABSTOP, 0},
            {u"COMBOBOX", u"", 0, 1016, 40, 2, 40, 30, kChild | CBS_SIMPLE | WS_TABSTOP | WS_VSCROLL, 0},
            {u"STATIC", u"Right", 0, 1017, 2, 30, 40, 8, kChild | SS_RIGHT | SS_NOTIFY | WS_GROUP, 0},
        });
}

TEST(ResourceTemplates, MenusKeepTheirTreeAndItemFlags) {
    const MenuTemplate* menu = FindMenu(128);
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->extended);
    ASSERT_EQ(menu->items.size(), 2u);
    const MenuItem& tools = menu->items[0];
    EXPECT_TRUE(tools.popup);
    EXPECT_EQ(tools.text, u"&Tools");
    // The checks below index up to 3, so the count has to hold before they run. The separator
    // takes an index of its own.
    ASSERT_EQ(tools.items.size(), 4u);
    // The tab stays in the text, where it parts the label from the shortcut shown beside it.
    EXPECT_EQ(tools.items[0].text, u"&Leech\tCtrl+L");
    EXPECT_EQ(tools.items[0].id, 32822u);
    EXPECT_EQ(tools.items[0].state, MF_CHECKED);
    EXPECT_EQ(tools.items[1].type, MF_SEPARATOR);
    EXPECT_EQ(tools.items[2].state, MF_GRAYED | MF_DISABLED);
    ASSERT_TRUE(tools.items[3].popup);
    ASSERT_EQ(tools.items[3].items.size(), 1u);
    EXPECT_EQ(tools.items[3].items[0].type, MF_MENUBREAK);
    EXPECT_EQ(tools.items[3].items[0].id, 32901u);
    // An item may stand on the bar itself beside the popups, with a command id and no items of its
    // own.
    EXPECT_FALSE(menu->items[1].popup);
    EXPECT_EQ(menu->items[1].id, 57664u);
    EXPECT_EQ(menu->items[1].type, MF_HELP);

    const MenuTemplate* context = FindMenu(133);
    ASSERT_TRUE(context);
    // The extended form keeps type and state in separate fields, so the radio mark is checked in
    // one and the check and default marks in the other.
    EXPECT_TRUE(context->extended);
    ASSERT_EQ(context->items.size(), 1u);
    const auto& items = context->items[0].items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].type, MFT_RADIOCHECK);
    EXPECT_EQ(items[0].state, MFS_CHECKED | MFS_DEFAULT);
    EXPECT_EQ(items[1].type, MFT_SEPARATOR);
    EXPECT_EQ(items[2].id, 32773u);
    EXPECT_EQ(items[2].state, 0u);
}

TEST(ResourceTemplates, ImagesCarryTheirPngBytesAndSize) {
    const ImageResource* icon = FindIcon(171);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 3);
    EXPECT_EQ(icon->height, 3);
    // A PNG file opens with a signature of 8 bytes whose second to fourth are the letters PNG, so
    // more than 8 means that something follows it.
    ASSERT_GT(icon->png.size(), 8u);
    EXPECT_EQ(icon->png[1], 'P');

    const ImageResource* strip = FindBitmap(130);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->width, 6);
    EXPECT_EQ(strip->height, 2);
    // Both numbers exist, but for the other kind: 171 is an icon and 130 a bitmap. Neither lookup
    // may fall back on the other.
    EXPECT_FALSE(FindBitmap(171));
    EXPECT_FALSE(FindIcon(130));
}

TEST(ResourceTemplates, ToolbarListsItsButtonsWithSeparatorsAsZero) {
    const ToolbarTemplate* toolbar = FindToolbar(130);
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->buttonWidth, 16);
    EXPECT_EQ(toolbar->buttonHeight, 16);
    // The commands are copied into a vector so that the whole list is compared at once. The 0
    // between the two ids is the separator, which keeps its place in the order.
    EXPECT_EQ(std::vector<WORD>(toolbar->commands.begin(), toolbar->commands.end()),
              (std::vector<WORD>{32822, 0, 57664}));
}

TEST(ResourceTemplates, IdsAreLookedUpPerKindAndByNumberForm) {
    // The number 171 names a string, a dialog and an icon at once, but no menu, so a number means
    // something only together with its kind.
    EXPECT_EQ(FindString(171), std::u16string_view(u"Off"));
    EXPECT_TRUE(FindDialog(171));
    EXPECT_TRUE(FindIcon(171));
    EXPECT_FALSE(FindMenu(171));
    EXPECT_FALSE(FindDialog(999));

    // MAKEINTRESOURCE puts the number in the pointer itself, so it must be recognised by its value
    // and never read as text.
    EXPECT_EQ(IdOf(MAKEINTRESOURCE(128)), 128u);
    EXPECT_EQ(IdOf(u"#133"), 133u);
    EXPECT_EQ(IdOf(u"IDR_MAIN"), std::nullopt);
    // Ids have 16 bits, so the largest is 65535. A larger number must be refused, not cut down:
    // 70000 would otherwise become 4464.
    EXPECT_EQ(IdOf(u"#70000"), std::nullopt);
    EXPECT_EQ(IdOf(u"#"), std::nullopt);
}
