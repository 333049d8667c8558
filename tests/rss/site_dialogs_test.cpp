// The dialogs that add and edit the feed tree's records: the choice of how to
// add a site, the group editor and the site editor, shown with their fields
// and fonts, taking back what was typed, and laid out for the screen's
// orientation.
#include <gtest/gtest.h>

#include "platform/gui/controls.h"
#include "platform/gui/screen.h"
#include "res/resource.h"
#include "rss/AddNewSiteDlg.h"
#include "rss/GroupEditDlg.h"
#include "rss/SiteEditDlg.h"
#include "tests/rss/feed_dialog.h"
#include "ui/CoolInterface.h"

namespace {

// Reads the handle from the shared CoolInterface on each call and caches nothing. The tests
// compare handles, so a check passes when a control uses this very font object, not one that
// merely looks like it.
HFONT Bold() { return static_cast<HFONT>(CoolInterface.m_fntBold.m_hObject); }
HFONT Normal() { return static_cast<HFONT>(CoolInterface.m_fntNormal.m_hObject); }

} // namespace

// Runs the dialog once for each radio button through Next, then once through a posted IDOK and
// once through Cancel. The checks sit inside the steps because DoModal does not return until the
// dialog closes.
TEST_F(FeedDialogTest, AddNewSiteOffersThreeWaysAndNextTakesTheChosenOne) {
    // The position in this table is the value expected in m_nChoice: 0 for the URL, 1 for OPML, 2
    // for the search. Reordering it would make the last check of the loop compare the wrong pairs.
    const int radios[] = {IDC_ADDSITE_URL, IDC_ADDSITE_OPML, IDC_ADDSITE_SEARCH};
    for (int choice = 0; choice < 3; ++choice) {
        SCOPED_TRACE(choice);
        CAddNewSiteDlg dialog;
        dialog.m_nChoice = 2; // whatever it held, the dialog starts on the URL
        // The first step looks at the dialog before it touches anything, so it sees the starting
        // choice and not the one picked at its end.
        ModalSteps steps{[&](HWND d) {
                             EXPECT_EQ(TextOf(d), u"Add New Site Dialog");
                             EXPECT_TRUE(IsChecked(d, IDC_ADDSITE_URL));
                             EXPECT_FALSE(IsChecked(d, IDC_ADDSITE_SEARCH));
                             EXPECT_EQ(ItemText(d, IDC_ADDSITE_URL), u"I know the URL");
                             EXPECT_EQ(ItemText(d, IDC_ADDSITE_OPML), u"Import Opml");
                             EXPECT_EQ(ItemText(d, IDC_ADDSITE_SEARCH), u"Search Online");
                             EXPECT_EQ(ItemText(d, IDC_ADDSITE_NEXT), u"Next");
                             EXPECT_EQ(ItemText(d, IDCANCEL), u"Cancel");
                             for (int id : {IDC_ADDSITE_URL, IDC_ADDSITE_OPML, IDC_ADDSITE_SEARCH,
                                            IDC_ADDSITE_NEXT, IDCANCEL})
                                 EXPECT_EQ(ItemFont(d, id), Bold()) << id;
                             // One pass is enough for the picture, since the dialog looks the same
                             // here in all three. It is taken before the click, so it shows the
                             // URL chosen.
                             if (choice == 1) {
                                 EXPECT_TRUE(SaveScreenshot(driver, "feed_add_new_site.png"));
                             }
                             Click(d, radios[choice]);
                         },
                         [&](HWND d) { Click(d, IDC_ADDSITE_NEXT); }};
        // Next has an id of its own, yet the dialog must end with IDOK, the same result the posted
        // IDOK gives below.
        EXPECT_EQ(dialog.DoModal(), IDOK);
        // The return value alone would not show that the checks in the steps were reached, so this
        // is asked as well.
        EXPECT_TRUE(steps.Finished());
        EXPECT_EQ(dialog.m_nChoice, choice);
    }

    // The title bar's OK takes the choice too; Cancel ends with nothing chosen.
    CAddNewSiteDlg byOk;
    ModalSteps ok{[&](HWND d) { Click(d, IDC_ADDSITE_OPML); },
                  [&](HWND d) { PostMessage(d, WM_COMMAND, IDOK, 0); }};
    EXPECT_EQ(byOk.DoModal(), IDOK);
    // The named constant ties the numbers to their meaning: the OPML radio gave 1 in the loop
    // above and choiceOpml here.
    EXPECT_EQ(byOk.m_nChoice, CAddNewSiteDlg::choiceOpml);
    CAddNewSiteDlg cancelled;
    ModalSteps cancel{[&](HWND d) { Click(d, IDCANCEL); }};
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

// Puts four typed names through OK, each on a newly built tree, then one through Cancel. The
// results are read from the group itself, because the dialog edits the record it was pointed at.
TEST_F(FeedDialogTest, GroupEditorRenamesUniquelyAndKeepsASameOrEmptyName) {
    // What goes into the name field, and the name the group must carry after OK.
    struct Case {
        const char16_t* typed;
        const char16_t* name;
    };
    // The edited group is News and its sibling is Sports. Typing Sports collides with the sibling
    // and becomes Sports1; typing NEWS matches the group's own name, so it gets neither a counter
    // nor the new capitals; two spaces count as empty.
    const Case cases[] = {
        {u"World", u"World"},    // a new name
        {u"Sports", u"Sports1"}, // a sibling's name gets a counter
        {u"NEWS", u"News"},      // the same in other letter case changes nothing
        {u"  ", u"News"},        // an empty name keeps the old one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::ToUtf8(c.typed));
        // Empties the tree, because the pass before has left its own Topics, News and Sports in it
        // and perhaps a renamed group. Group pointers have to be taken after this call, as they
        // are below.
        ResetManager();
        CRSSGroup* parent = AddGroup(Root(), u"Topics");
        RSSManager.m_pCurrentGroup = parent;
        CRSSGroup* group = AddGroup(parent, u"News");
        AddGroup(parent, u"Sports");
        CGroupEditDlg dialog;
        // The dialog needs its group before DoModal, since the first step already expects the
        // fields to be filled from it.
        dialog.m_pGroup = group;
        ModalSteps steps{[&](HWND d) {
                             EXPECT_EQ(TextOf(d), u"Edit Group");
                             // These fields are read before the typing further down, so they show
                             // what the dialog loaded.
                             EXPECT_EQ(ItemText(d, IDC_GROUPEDIT_NAME), u"News");
                             EXPECT_EQ(ItemText(d, IDC_GROUPEDIT_PARENT), u"Topics");
                             EXPECT_EQ(ItemText(d, IDC_GROUPEDIT_NAME_LABEL), u"Group Name");
                             EXPECT_EQ(ItemText(d, IDC_GROUPEDIT_PARENT_LABEL), u"Parent Group");
                             // The name, which can be edited, has the normal font. The parent's
                             // name is shown in bold like the labels.
                             EXPECT_EQ(ItemFont(d, IDC_GROUPEDIT_NAME), Normal());
                             for (int id : {IDC_GROUPEDIT_NAME_LABEL, IDC_GROUPEDIT_PARENT_LABEL,
                                            IDC_GROUPEDIT_PARENT, IDCANCEL})
                                 EXPECT_EQ(ItemFont(d, id), Bold()) << id;
                             TypeInto(d, IDC_GROUPEDIT_NAME, c.typed);
                             // The string_view makes this a comparison of characters; two plain
                             // pointers would be compared by address. It picks the second case for
                             // the picture.
                             if (c.name == std::u16string_view(u"Sports1")) {
                                 EXPECT_TRUE(SaveScreenshot(driver, "feed_group_edit.png"));
                             }
                         },
                         [&](HWND d) { PostMessage(d, WM_COMMAND, IDOK, 0); }};
        // A blank or unchanged name is no error: the dialog closes with IDOK in all four cases and
        // the group keeps or gets its name.
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(group->m_sName, c.name);
    }

    // Cancel leaves the group as it was.
    CRSSGroup* group = AddGroup(Root(), u"Kept");
    CGroupEditDlg dialog;
    dialog.m_pGroup = group;
    // The new name is typed before Cancel is clicked, so there is a change for the dialog to drop.
    ModalSteps steps{[&](HWND d) { TypeInto(d, IDC_GROUPEDIT_NAME, u"Changed"); },
                     [&](HWND d) { Click(d, IDCANCEL); }};
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(group->m_sName, u"Kept");
}

// Sets up a group with two sites and a dialog pointed at the first of them, Daily. Its fields hold
// values that differ from one another, so a value shown or stored in the wrong place is noticed.
// Tests that open an editor more than once make further dialogs on the same site.
class SiteEditorTest : public FeedDialogTest {
protected:
    SiteEditorTest() {
        group = AddGroup(Root(), u"Tech");
        RSSManager.m_pCurrentGroup = group;
        site = AddSite(group, u"Daily");
        // This sibling is there to be collided with: renaming Daily to Weekly has to give Weekly1.
        AddSite(group, u"Weekly");
        site->m_sFeedURL = u"http://feeds.example/daily.xml";
        // The interval is kept as the position in the dialog's list, not as a time: 6 shows as
        // "Every 3 hours" and 0 as "Manual".
        site->m_nInterval = 6;
        site->m_sUserName = u"reader";
        site->m_sPassword = u"s3cret!";
        // The feed's own title is kept apart from the name the site has in the tree. It differs
        // from Daily, so the Default button has a visible effect.
        site->m_sTitle = u"The Daily Feed";
        // FALSE marks Daily as a name the user gave, so a later TRUE must have come from the
        // dialog.
        site->m_bNameFromFeed = FALSE;
        dialog.m_pSite = site;
    }
    // Both pointers refer to records in the manager's tree, so tests read results through them
    // after the dialog has closed.
    CRSSGroup* group = nullptr;
    CRSSSite* site = nullptr;
    CSiteEditDlg dialog;
};

// Checks texts, fonts and the interval list in a single step, then cancels, so nothing is written
// back.
TEST_F(SiteEditorTest, ShowsTheSiteWithItsPasswordHidden) {
    ModalSteps steps{[&](HWND d) {
        EXPECT_EQ(TextOf(d), u"Edit Newsfeed");
        // The label texts are those of the upright layout. The wide one spells two of them
        // differently, "Auth. Name" for "A/Name" and "Auth. Password" for "A/Password".
        const struct {
            int id;
            const char16_t* text;
        } shown[] = {
            {IDC_SITEEDIT_NAME, u"Daily"},
            {IDC_SITEEDIT_URL, u"http://feeds.example/daily.xml"},
            {IDC_SITEEDIT_GROUP, u"Tech"},
            {IDC_SITEEDIT_USER, u"reader"},
            {IDC_SITEEDIT_NAME_LABEL, u"Title"},
            {IDC_SITEEDIT_URL_LABEL, u"URL"},
            {IDC_SITEEDIT_INTERVAL_LABEL, u"Reload"},
            {IDC_SITEEDIT_GROUP_LABEL, u"Group"},
            {IDC_SITEEDIT_USER_LABEL, u"A/Name"},
            {IDC_SITEEDIT_PASSWORD_LABEL, u"A/Password"},
            {IDC_SITEEDIT_DEFAULT, u"Default"},
        };
        for (const auto& s : shown)
            EXPECT_EQ(ItemText(d, s.id), s.text) << s.id;
        EXPECT_EQ(ComboText(d, IDC_SITEEDIT_INTERVAL), u"Every 3 hours");
        HWND combo = GetDlgItem(d, IDC_SITEEDIT_INTERVAL);
        // Ten entries give the positions 0 to 9, the same range the refusal message names when no
        // entry is selected.
        EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 10);
        // The selected position is the stored interval itself, with no conversion between them.
        EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 6);
        // The password is in its edit, drawn as stars.
        HWND password = GetDlgItem(d, IDC_SITEEDIT_PASSWORD);
        // The style bit and the mask character are checked apart. A password character of zero
        // would mean that the edit draws its text in the clear.
        EXPECT_TRUE(GetWindowLong(password, GWL_STYLE) & ES_PASSWORD);
        EXPECT_NE(SendMessage(password, EM_GETPASSWORDCHAR, 0, 0), 0);
        // Masking affects the drawing and not the content: the edit still holds the real text,
        // which OK can read back.
        EXPECT_EQ(ItemText(d, IDC_SITEEDIT_PASSWORD), u"s3cret!");
        // Fields the user can change have the normal font; the labels, the group's name and the
        // buttons in the next loop are bold.
        for (int id : {IDC_SITEEDIT_NAME, IDC_SITEEDIT_URL, IDC_SITEEDIT_INTERVAL, IDC_SITEEDIT_USER,
                       IDC_SITEEDIT_PASSWORD})
            EXPECT_EQ(ItemFont(d, id), Normal()) << id;
        for (int id : {IDC_SITEEDIT_NAME_LABEL, IDC_SITEEDIT_GROUP, IDC_SITEEDIT_PASSWORD_LABEL,
                       IDC_SITEEDIT_DEFAULT, IDCANCEL})
            EXPECT_EQ(ItemFont(d, id), Bold()) << id;
        EXPECT_TRUE(SaveScreenshot(driver, "feed_site_edit.png"));
        Click(d, IDCANCEL);
    }};
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(steps.Finished());
}

// Changes all five fields and expects each of them in the site after OK, with the name and the URL
// adjusted on the way.
TEST_F(SiteEditorTest, OkTakesTheFieldsBackAndMakesANewNameUnique) {
    ModalSteps steps{[&](HWND d) {
                         TypeInto(d, IDC_SITEEDIT_NAME, u"Weekly");
                         // The leading space and the trailing line break must be gone afterwards,
                         // as happens with an address pasted from a text.
                         TypeInto(d, IDC_SITEEDIT_URL, u" http://feeds.example/weekly.xml\r\n");
                         // CB_SETCURSEL does not send the dialog a CBN_SELCHANGE, so the new
                         // position counts because the list is read when OK is handled.
                         SendDlgItemMessage(d, IDC_SITEEDIT_INTERVAL, CB_SETCURSEL, 0, 0);
                         TypeInto(d, IDC_SITEEDIT_USER, u"other");
                         // The space inside the password is part of it and must survive.
                         TypeInto(d, IDC_SITEEDIT_PASSWORD, u"new pass");
                     },
                     [&](HWND d) { PostMessage(d, WM_COMMAND, IDOK, 0); }};
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Weekly is taken by the sibling, so the first free name with a counter is used.
    EXPECT_EQ(site->m_sName, u"Weekly1");
    EXPECT_EQ(site->m_sFeedURL, u"http://feeds.example/weekly.xml");
    EXPECT_EQ(site->m_nInterval, 0u);
    EXPECT_EQ(site->m_sUserName, u"other");
    EXPECT_EQ(site->m_sPassword, u"new pass");
    EXPECT_FALSE(site->m_bNameFromFeed);
}

// Starts each case with the flag set and an interval of 0, then looks at whether OK keeps the
// flag. A changed name or a reload interval clears it; an untouched name, or the same one in other
// letter case, does not.
TEST_F(SiteEditorTest, TheNameFromTheFeedLastsUntilTheUserNamesTheSiteOrItReloadsByItself) {
    struct Case {
        const char16_t* typed; // the name typed, or null for none
        int interval;          // chosen after the typing, or -1 for none
        const char16_t* name;
        BOOL fromFeed;
    };
    // In the third case "daily" equals the stored name when letter case is ignored, so both the
    // flag and the capital D stay. In the fourth the name is untouched, yet position 3 alone
    // clears the flag.
    const Case cases[] = {
        {nullptr, -1, u"Daily", TRUE},  // the name stays, so does the flag
        {u"Mine", -1, u"Mine", FALSE},  // a name of the user's own
        {u"daily", -1, u"Daily", TRUE}, // the same name in other letter case
        {nullptr, 3, u"Daily", FALSE},  // a reload interval
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? platform::ToUtf8(c.typed) : "none");
        // The fixture is built once for the whole test, so the site is put back by hand: the
        // second case leaves it named Mine with the flag clear. The 0 replaces the fixture's 6, so
        // that an interval other than 0 can come from the case alone.
        site->m_sName = u"Daily";
        site->m_nInterval = 0;
        site->m_bNameFromFeed = TRUE;
        CSiteEditDlg editor;
        editor.m_pSite = site;
        ModalSteps steps{[&](HWND d) {
                             // A null name skips the field altogether, which is not the same as
                             // typing the old name again.
                             if (c.typed)
                                 TypeInto(d, IDC_SITEEDIT_NAME, c.typed);
                             if (c.interval >= 0)
                                 SendDlgItemMessage(d, IDC_SITEEDIT_INTERVAL, CB_SETCURSEL, c.interval, 0);
                         },
                         [&](HWND d) { PostMessage(d, WM_COMMAND, IDOK, 0); }};
        EXPECT_EQ(editor.DoModal(), IDOK);
        EXPECT_EQ(site->m_sName, c.name);
        EXPECT_EQ(site->m_bNameFromFeed, c.fromFeed);
    }
}

// Shows that Default works on the fields and that the site changes at OK, then that Cancel after
// Default drops it all.
TEST_F(SiteEditorTest, DefaultPutsTheFeedsTitleAndAManualReloadKeepingWhatWasTyped) {
    ModalSteps steps{[&](HWND d) {
                         // Typed before Default is pressed, so the next step can tell whether
                         // Default left the other fields alone.
                         TypeInto(d, IDC_SITEEDIT_URL, u"http://feeds.example/new.xml");
                         Click(d, IDC_SITEEDIT_DEFAULT);
                     },
                     [&](HWND d) {
                         EXPECT_EQ(ItemText(d, IDC_SITEEDIT_NAME), u"The Daily Feed");
                         EXPECT_EQ(ComboText(d, IDC_SITEEDIT_INTERVAL), u"Manual");
                         EXPECT_EQ(ItemText(d, IDC_SITEEDIT_URL), u"http://feeds.example/new.xml");
                         EXPECT_EQ(ItemText(d, IDC_SITEEDIT_PASSWORD), u"s3cret!");
                         // Nothing changes before OK.
                         EXPECT_FALSE(site->m_bNameFromFeed);
                         EXPECT_EQ(site->m_nInterval, 6u);
                         PostMessage(d, WM_COMMAND, IDOK, 0);
                     }};
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(site->m_sName, u"The Daily Feed");
    EXPECT_EQ(site->m_nInterval, 0u);
    EXPECT_EQ(site->m_sFeedURL, u"http://feeds.example/new.xml");
    // The site goes on taking the feed's title.
    EXPECT_TRUE(site->m_bNameFromFeed);

    // Default and then Cancel leaves the site alone.
    site->m_bNameFromFeed = FALSE;
    // A value that is neither the 0 of Default nor the fixture's 6. The name is of no use as a
    // sign here, since it already equals the feed's title; the flag and the interval would show a
    // leak.
    site->m_nInterval = 4;
    CSiteEditDlg cancelled;
    cancelled.m_pSite = site;
    ModalSteps cancel{[&](HWND d) { Click(d, IDC_SITEEDIT_DEFAULT); }, [&](HWND d) { Click(d, IDCANCEL); }};
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_FALSE(site->m_bNameFromFeed);
    EXPECT_EQ(site->m_nInterval, 4u);
}

// Three windows in turn: the editor, the message box it raises on OK, and the editor again, which
// must have stayed open.
TEST_F(SiteEditorTest, AnIntervalOutsideTheChoicesIsRefused) {
    CString told;
    ModalSteps steps{[&](HWND d) {
                         // Position -1 clears the selection, and CB_GETCURSEL then answers CB_ERR,
                         // which is also -1 and below the lowest choice.
                         SendDlgItemMessage(d, IDC_SITEEDIT_INTERVAL, CB_SETCURSEL, static_cast<WPARAM>(-1),
                                            0);
                         PostMessage(d, WM_COMMAND, IDOK, 0);
                     },
                     [&](HWND box) {
                         // Copied out now because the text goes away with the box; the comparison
                         // follows once the dialog is closed.
                         told = MessageBoxText(box);
                         PostMessage(box, WM_COMMAND, IDOK, 0);
                     },
                     [&](HWND d) {
                         EXPECT_EQ(TextOf(d), u"Edit Newsfeed"); // still open
                         Click(d, IDCANCEL);
                     }};
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(told, u"Please enter an integer between 0 and 9.");
    // A refused OK must not have stored the cleared selection.
    EXPECT_EQ(site->m_nInterval, 6u);
}

// Opens the editor on a wide screen, turns the screen upright and back while it is open, and
// checks after each turn that labels, contents and fonts are right.
TEST_F(SiteEditorTest, TheLayoutFollowsTheScreensOrientation) {
    // Set before the dialog is opened, since 640 by 480 has to decide which template it is made
    // from.
    platform::gui::Screen::Get().SetSize(640, 480);
    CSiteEditDlg wide;
    wide.m_pSite = site;
    // True when the two rectangles share some height and the edit starts at or beyond the label's
    // right edge. With a label from 40 to 60 ending at 100 and an edit from 42 to 64 starting at
    // 104, the tests 40 < 64, 42 < 60 and 104 >= 100 hold. An edit starting at 62, below the
    // label, fails the second.
    auto labelsBeside = [](HWND d) {
        RECT label, edit;
        GetWindowRect(GetDlgItem(d, IDC_SITEEDIT_USER_LABEL), &label);
        GetWindowRect(GetDlgItem(d, IDC_SITEEDIT_USER), &edit);
        return label.top < edit.bottom && edit.top < label.bottom && edit.left >= label.right;
    };
    ModalSteps steps{[&](HWND d) {
                         // Made from the landscape template.
                         EXPECT_EQ(ItemText(d, IDC_SITEEDIT_USER_LABEL), u"Auth. Name");
                         EXPECT_EQ(ItemText(d, IDC_SITEEDIT_PASSWORD_LABEL), u"Auth. Password");
                         EXPECT_TRUE(labelsBeside(d));
                         EXPECT_TRUE(SaveScreenshot(driver, "feed_site_edit_wide.png"));
                         // The turn ends this step, and its effect is checked in the next one.
                         platform::gui::Screen::Get().SetSize(480, 640);
                     },
                     [&](HWND d) {
                         EXPECT_EQ(ItemText(d, IDC_SITEEDIT_USER_LABEL), u"A/Name");
                         // The group's name comes from the site and not from a template, so
                         // finding it here shows that the fields were filled again after the
                         // change. The fonts below are checked for the same reason.
                         EXPECT_EQ(ItemText(d, IDC_SITEEDIT_GROUP), u"Tech");
                         EXPECT_EQ(ItemFont(d, IDC_SITEEDIT_GROUP), Bold());
                         EXPECT_EQ(ItemFont(d, IDC_SITEEDIT_USER), Normal());
                         platform::gui::Screen::Get().SetSize(640, 480);
                     },
                     [&](HWND d) {
                         EXPECT_EQ(ItemText(d, IDC_SITEEDIT_USER_LABEL), u"Auth. Name");
                         EXPECT_EQ(ItemText(d, IDC_SITEEDIT_GROUP), u"Tech");
                         EXPECT_TRUE(labelsBeside(d));
                         Click(d, IDCANCEL);
                     }};
    EXPECT_EQ(wide.DoModal(), IDCANCEL);
    EXPECT_TRUE(steps.Finished());
}
