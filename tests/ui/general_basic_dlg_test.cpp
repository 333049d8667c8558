// The General Basic Setting dialog: the settings shown in its controls, and
// stored and saved on OK; Cancel changes nothing.
#include <gtest/gtest.h>

#include "app/Registry.h"
#include "dialog_steps.h"
#include "option_settings.h"
#include "res/resource.h"
#include "ui/GeneralMSDlg.h"

using namespace uitest;

namespace {

// The check boxes and the settings they show.
struct Switch {
    int id;
    // A pointer to member, so one loop can set and check the same field in Options.General for all
    // the rows.
    DWORD COptions::sGeneral::*setting;
    LPCTSTR key;
};
// The order counts: row i belongs to bit i of the switches in the test cases below.
const Switch kSwitches[] = {
    {IDC_GENERAL_GRID, &COptions::sGeneral::bGridLine, u"bGridLine"},
    {IDC_GENERAL_DEBUG, &COptions::sGeneral::bDebug, u"bDebug"},
    {IDC_GENERAL_LOGFILE, &COptions::sGeneral::bGenerateLog, u"bGenerateLog"},
    {IDC_GENERAL_KEEPALIVE, &COptions::sGeneral::bKeepAlive, u"bKeepAlive"},
    {IDC_GENERAL_FEXPLORE, &COptions::sGeneral::bFExplore, u"bFExplore"},
    {IDC_GENERAL_HOMEVIEW, &COptions::sGeneral::bHomeView, u"bHomeView"},
};

CString ShownUnit() { return ControlText(IDC_GENERAL_UNIT); }

// Selects by message instead of by taps; under the Win32 rules CB_SETCURSEL sends the dialog no
// CBN_SELCHANGE.
void ChooseUnit(int entry) {
    SendMessage(Control(IDC_GENERAL_UNIT), CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
}

using GeneralBasicTest = OptionDialogTest;

} // namespace

TEST_F(GeneralBasicTest, ShowsTheSettingsAndStoresWhatTheUserChangesOnOk) {
    struct Case {
        // Bit 0 is the grid: 0b010101 turns on the grid, the log file and the explore setting, and
        // leaves the other three off.
        DWORD switches; // the six settings as bits, in the order of kSwitches
        // Together they pick the list entry, unit * 2 + bytes: unit 2 with bytes 1 is entry 5,
        // "KB/s", and unit 1 with bytes 0 is entry 2, "b/s".
        DWORD unit, bytes;
        LPCTSTR agent;
        CString shownUnit;
        std::vector<int> tapped; // check boxes the user taps
        int chosenUnit;          // -1: left as shown
        LPCTSTR typedAgent;      // null: left as shown
        DWORD storedUnit, storedBytes;
        LPCTSTR storedAgent;
    } cases[] = {
        // "KB/s"; choosing "b/s" gives unit 1 in bits; an emptied agent is the
        // built-in one.
        {0b000000, 2, 1, u"$", u"KB/s", {IDC_GENERAL_GRID, IDC_GENERAL_KEEPALIVE}, 2, u"", 1, 0, u"$"},
        {0b111111,
         0,
         0,
         u"Probe/2.0",
         u"bits/s",
         {IDC_GENERAL_DEBUG, IDC_GENERAL_HOMEVIEW},
         5,
         nullptr,
         2,
         1,
         u"Probe/2.0"},
        {0b010101, 1, 1, u"$", u"B/s", {}, -1, u"Agent X", 1, 1, u"Agent X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "switches " << c.switches << ", unit " << c.unit << c.bytes);
        for (size_t i = 0; i < std::size(kSwitches); ++i)
            Options.General.*kSwitches[i].setting = (c.switches >> i) & 1;
        Options.General.dwUnit = c.unit;
        Options.General.bBytes = c.bytes;
        Options.General.strUserAgent = c.agent;

        // Starts as the stored bits and has one flipped for each tap: 0b000000 with the grid and
        // keep-alive tapped becomes 0b001001, and 0b111111 with debug and home view tapped becomes
        // 0b011101.
        DWORD expected = c.switches;
        Script steps;
        // The steps capture by reference; that holds because they run inside DoModal, while the
        // case and the expected bits are still alive.
        steps.Then([&] {
            for (size_t i = 0; i < std::size(kSwitches); ++i)
                EXPECT_EQ(IsChecked(kSwitches[i].id), ((c.switches >> i) & 1) != 0) << kSwitches[i].id;
            EXPECT_EQ(ShownUnit(), c.shownUnit);
            EXPECT_EQ(ListEntries(IDC_GENERAL_UNIT),
                      (std::vector<CString>{u"bits/s", u"bytes/s", u"b/s", u"B/s", u"Kb/s", u"KB/s"}));
            EXPECT_EQ(ControlText(IDC_GENERAL_USERAGENT), c.agent);
            for (int id : c.tapped) {
                TapControl(id);
                for (size_t i = 0; i < std::size(kSwitches); ++i)
                    if (kSwitches[i].id == id)
                        expected ^= 1u << i;
            }
            if (c.chosenUnit >= 0)
                ChooseUnit(c.chosenUnit);
            if (c.typedAgent)
                SetWindowText(Control(IDC_GENERAL_USERAGENT), c.typedAgent);
        });
        // Some step has to close the dialog, or DoModal would not return.
        steps.Then([&] { TapControl(IDOK); });
        // Must come before DoModal, which blocks until the dialog is closed.
        steps.Start();
        CGeneralMSDlg dialog;
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_TRUE(steps.Finished());

        // Checks the untapped switches as well, so a box wired to the wrong setting shows up. The
        // default of 7 is neither 0 nor 1, so a value missing from the registry cannot pass for a
        // saved one.
        for (size_t i = 0; i < std::size(kSwitches); ++i) {
            DWORD on = (expected >> i) & 1;
            EXPECT_EQ(Options.General.*kSwitches[i].setting, on) << kSwitches[i].id;
            // Saved at once.
            EXPECT_EQ(CRegistry::GetDword(u"General", kSwitches[i].key, 7), on) << kSwitches[i].id;
        }
        EXPECT_EQ(Options.General.dwUnit, c.storedUnit);
        EXPECT_EQ(Options.General.bBytes, c.storedBytes);
        EXPECT_EQ(Options.General.strUserAgent.Get(), c.storedAgent);
        // No case stores a unit or a bytes flag of 7, so here too the default would give away a
        // value that was not written.
        EXPECT_EQ(CRegistry::GetDword(u"General", u"dwUnit", 7), c.storedUnit);
        EXPECT_EQ(CRegistry::GetDword(u"General", u"bBytes", 7), c.storedBytes);
        EXPECT_EQ(CRegistry::GetString(u"General", u"strUserAgent", u"none"), c.storedAgent);
    }
}

TEST_F(GeneralBasicTest, CancelChangesNothing) {
    // The starting values differ from what the steps enter: the tap would turn the grid to 0,
    // entry 0 would make the unit 0, and the agent would read "Changed". Any of them leaking
    // through Cancel is thus seen.
    Options.General.bGridLine = 1;
    Options.General.dwUnit = 2;
    Options.General.strUserAgent = u"$";
    Script steps;
    steps.Then([&] {
        // Taken before the changes, so the picture shows the settings as loaded.
        EXPECT_TRUE(SaveScreenshot(driver, "general_basic_dialog.png"));
        TapControl(IDC_GENERAL_GRID);
        ChooseUnit(0);
        SetWindowText(Control(IDC_GENERAL_USERAGENT), u"Changed");
    });
    steps.Then([&] { TapControl(IDCANCEL); });
    steps.Start();
    CGeneralMSDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(Options.General.bGridLine, 1u);
    EXPECT_EQ(Options.General.dwUnit, 2u);
    EXPECT_EQ(Options.General.strUserAgent.Get(), u"$");
    // The default coming back means the registry has no such value.
    EXPECT_EQ(CRegistry::GetDword(u"General", u"bGridLine", 7), 7u); // nothing saved
}

// A unit the list does not offer (3, megabits) is kept as it is.
TEST_F(GeneralBasicTest, AUnitTheListCannotShowIsKept) {
    // By the rule unit * 2 + bytes this would be entry 7, past the last of the six, so nothing is
    // selected. OK must then leave both numbers alone instead of storing a unit made from "no
    // selection".
    Options.General.dwUnit = 3;
    Options.General.bBytes = 1;
    Script steps;
    steps.Then([&] {
        EXPECT_EQ(ShownUnit(), u"");
        TapControl(IDOK);
    });
    steps.Start();
    CGeneralMSDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(Options.General.dwUnit, 3u);
    EXPECT_EQ(Options.General.bBytes, 1u);
}
