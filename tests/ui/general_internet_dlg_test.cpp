// The General Internet Settings dialog: the connection type, the retries with
// their range, the line speed as a rate text, and the proxy texts, kept only
// for a proxy connection, with the password masked on the screen and
// encrypted in the registry.
#include <algorithm>

#include <gtest/gtest.h>

#include "app/Registry.h"
#include "dialog_steps.h"
#include "option_settings.h"
#include "res/resource.h"
#include "ui/GeneralInternetDlg.h"

using namespace uitest;

namespace {

// Picks a list entry by its position from 0, which is not the stored value: for the connection
// type, entry 2 stands for 3.
void Choose(int id, int entry) { SendMessage(Control(id), CB_SETCURSEL, static_cast<WPARAM>(entry), 0); }

// Replaces a field's text as the user does: focus, select all, type.
void Retype(int id, std::u16string_view text) {
    HWND control = Control(id);
    // Typed text goes to the focus, so the field must have it before anything is queued.
    SetFocus(control);
    // The field may be a plain edit or a combo box. Both select-all messages are sent, EM_SETSEL
    // for the first and CB_SETEDITSEL for the second, whose end position of 0xFFFF means the end
    // of the text.
    SendMessage(control, EM_SETSEL, 0, -1);
    SendMessage(control, CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
    // Typing nothing would leave the selected text standing, so an empty text is entered with the
    // delete key.
    if (text.empty())
        QueueKey(VK_DELETE);
    else
        QueueText(text);
}

// Gives the tests a common start that the dialog accepts on OK: 3 retries lie within 1 to 10 and
// 56 is a valid speed. A test can therefore change one field without being refused for another.
class GeneralInternetTest : public OptionDialogTest {
protected:
    void SetUp() override {
        OptionDialogTest::SetUp();
        Options.Internet.dwConnectionType = 1;
        Options.Downloads.MaxRetries = 3;
        Options.Connection.dwOSpeed = 56;
        // Bytes with unit 2 show speeds in KB/s with two decimals, so the 56 kilobits above appear
        // as "7.00 KB/s".
        Options.General.bBytes = 1;
        Options.General.dwUnit = 2;
    }
    // Runs the dialog through the steps; its result.
    INT_PTR Run(Script& steps) {
        // Started first because DoModal blocks; a step must close the dialog for it to return. The
        // check afterwards catches a dialog that closed before the script was through.
        steps.Start();
        CGeneralInternetDlg dialog;
        INT_PTR result = dialog.DoModal();
        EXPECT_TRUE(steps.Finished());
        return result;
    }
};

} // namespace

// The list has three entries for the stored types 0, 1 and 3, so entry and type part company at
// the last one: choosing entry 2 stores 3.
TEST_F(GeneralInternetTest, TheConnectionTypesShowAndStoreAsTheListNamesThem) {
    struct Case {
        DWORD stored;
        CString shown;
        // An entry of the list, or -1 to leave the selection as shown. With type 2 and -1, a mere
        // OK stores 0: an unnamed type is not kept but replaced by the one on show.
        int chosen;
        DWORD storedBack;
    } cases[] = {
        {0, u"PreConfig", 1, 1},
        {1, u"Direct", 2, 3},
        {3, u"Proxy", 0, 0},
        // Types the list does not name show as preconfigured.
        {2, u"PreConfig", -1, 0},
        {99, u"PreConfig", 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.stored);
        Options.Internet.dwConnectionType = c.stored;
        Script steps;
        steps.Then([&] {
            EXPECT_EQ(ListEntries(IDC_INTERNET_TYPE),
                      (std::vector<CString>{u"PreConfig", u"Direct", u"Proxy"}));
            EXPECT_EQ(ControlText(IDC_INTERNET_TYPE), c.shown);
            if (c.chosen >= 0)
                Choose(IDC_INTERNET_TYPE, c.chosen);
            TapControl(IDOK);
        });
        EXPECT_EQ(Run(steps), IDOK);
        EXPECT_EQ(Options.Internet.dwConnectionType, c.storedBack);
        // 77 is none of the types expected here, so a value that was never saved fails the check.
        EXPECT_EQ(CRegistry::GetDword(u"Internet", u"dwConnectionType", 77), c.storedBack);
    }
}

TEST_F(GeneralInternetTest, AProxyKeepsItsTextsAndThePasswordStaysMaskedAndEncrypted) {
    const std::u16string password = u"s3cret-Pa55";
    Script steps;
    steps.Then([&] {
        Choose(IDC_INTERNET_TYPE, 2);
        Retype(IDC_INTERNET_PROXY_SERVER, u"proxy.example.org:3128");
    });
    // One field to a step: the text is only queued and goes to the focus, which a second Retype in
    // the same step would already have moved.
    steps.Then([&] { Retype(IDC_INTERNET_PROXY_BYPASS, u"*.local;10.*"); });
    steps.Then([&] { Retype(IDC_INTERNET_PROXY_USER, u"alice"); });
    steps.Then([&] { Retype(IDC_INTERNET_PROXY_PASSWORD, password); });
    steps.Then([&] {
        // What the screen shows of the password is its mask.
        EXPECT_NE(SendMessage(Control(IDC_INTERNET_PROXY_PASSWORD), EM_GETPASSWORDCHAR, 0, 0), 0);
        EXPECT_TRUE(SaveScreenshot(driver, "general_internet_dialog.png"));
        TapControl(IDOK);
    });
    EXPECT_EQ(Run(steps), IDOK);
    EXPECT_EQ(Options.Internet.dwConnectionType, 3u);
    EXPECT_EQ(Options.Internet.strProxyServer.Get(), u"proxy.example.org:3128");
    EXPECT_EQ(Options.Internet.strProxyByPass.Get(), u"*.local;10.*");
    EXPECT_EQ(Options.Internet.strProxyUserName.Get(), u"alice");
    EXPECT_EQ(Options.Internet.strProxyPassword.Get(), CString(password));
    EXPECT_EQ(CRegistry::GetString(u"Internet", u"strProxyServer", u""), u"proxy.example.org:3128");
    EXPECT_EQ(CRegistry::GetString(u"Internet", u"strProxyUserName", u""), u"alice");
    // The registry holds the password only encrypted: no text value, and
    // bytes that are not the password's.
    EXPECT_EQ(CRegistry::GetString(u"Internet", u"strProxyPassword", u"none"), u"none");
    // The blob is read under the same name that has just given no text, so the value exists but is
    // of the binary kind.
    std::vector<BYTE> blob;
    ASSERT_TRUE(CRegistry::GetBinary(u"Internet", u"strProxyPassword", blob));
    // The characters are UTF-16, two bytes each, so the 11 of the password make a run of 22 bytes.
    // std::search returns the end of the blob when that run occurs nowhere in it.
    const BYTE* plain = reinterpret_cast<const BYTE*>(password.data());
    EXPECT_EQ(std::search(blob.begin(), blob.end(), plain, plain + password.size() * 2), blob.end());

    // Shown again, the password is there, masked.
    Script again;
    // A second dialog loads from the settings the first one stored. The control's text is the real
    // password; only its display is masked, which the non-zero password character shows.
    again.Then([&] {
        EXPECT_EQ(ControlText(IDC_INTERNET_TYPE), u"Proxy");
        EXPECT_EQ(ControlText(IDC_INTERNET_PROXY_PASSWORD), CString(password));
        EXPECT_NE(SendMessage(Control(IDC_INTERNET_PROXY_PASSWORD), EM_GETPASSWORDCHAR, 0, 0), 0);
        QueueKey(VK_ESCAPE);
    });
    EXPECT_EQ(Run(again), IDCANCEL);
}

// Begins with a proxy connection and stored texts, types over some of them, and only then changes
// the type. Both the old and the newly typed texts must be gone after OK, including the password,
// which no step touches.
TEST_F(GeneralInternetTest, AnotherTypeThanProxyEmptiesTheProxySettings) {
    for (int entry : {0, 1}) {
        SCOPED_TRACE(entry);
        Options.Internet.dwConnectionType = 3;
        Options.Internet.strProxyServer = u"old.example.org";
        Options.Internet.strProxyPassword = u"old";
        Script steps;
        steps.Then([&] {
            EXPECT_EQ(ControlText(IDC_INTERNET_PROXY_SERVER), u"old.example.org");
            Retype(IDC_INTERNET_PROXY_SERVER, u"typed.example.org");
        });
        steps.Then([&] { Retype(IDC_INTERNET_PROXY_USER, u"bob"); });
        steps.Then([&] {
            Choose(IDC_INTERNET_TYPE, entry);
            TapControl(IDOK);
        });
        EXPECT_EQ(Run(steps), IDOK);
        for (COptionText* text : {&Options.Internet.strProxyServer, &Options.Internet.strProxyByPass,
                                  &Options.Internet.strProxyUserName, &Options.Internet.strProxyPassword})
            EXPECT_EQ(text->Get(), u"");
    }
}

// All five refusals happen in one dialog, since a refused OK leaves it open; the steps go round as
// type, OK, answer the message, check.
TEST_F(GeneralInternetTest, ARetryCountOutsideOneToTenIsRefusedAndNothingIsStored) {
    std::vector<CString> told;
    Script steps;
    for (std::u16string_view typed : {u"0", u"11", u"abc", u"", u"-2"}) {
        // The text is captured by value because the loop variable is gone by the time the step
        // runs; what outlives the dialog can stay a reference.
        steps.Then([&, typed] {
            Retype(IDC_INTERNET_RETRY, typed);
            // A valid change beside the bad count. If OK stored fields before checking the
            // retries, the type would turn from 1 to 3 and the check below would see it.
            Choose(IDC_INTERNET_TYPE, 2);
        });
        steps.Then([&] { TapControl(IDOK); });
        // A step of its own, as the message box is up only after OK has been tapped; it is then
        // the active window that MessageBoxText reads.
        steps.Then([&] {
            told.push_back(MessageBoxText());
            QueueKey(VK_RETURN);
        });
        steps.Then([&] {
            // Still open, the retries focused, and nothing stored.
            EXPECT_EQ(GetFocus(), Control(IDC_INTERNET_RETRY));
            EXPECT_EQ(Options.Internet.dwConnectionType, 1u);
            EXPECT_EQ(CRegistry::GetDword(u"Downloads", u"MaxRetries", 77), 77u);
        });
    }
    // The upper bound itself is accepted, and this lets the dialog close with OK at last.
    steps.Then([&] { Retype(IDC_INTERNET_RETRY, u"10"); });
    steps.Then([&] { TapControl(IDOK); });
    EXPECT_EQ(Run(steps), IDOK);
    // Five equal messages, one for each refused text, so none of them slipped through or was told
    // something else.
    EXPECT_EQ(told, std::vector<CString>(5, u"Please enter an integer between 1 and 10."));
    EXPECT_EQ(Options.Downloads.MaxRetries, 10u);
    EXPECT_EQ(CRegistry::GetDword(u"Downloads", u"MaxRetries", 77), 10u);
}

// Speeds are stored in kilobits but shown in the unit of the general settings, and the way back
// can lose some: 28 / 8 is shown as 3 whole kilobytes, and 3 * 8 gives only 24.
TEST_F(GeneralInternetTest, TheSpeedIsARateTextAndReadsBackInKilobits) {
    EXPECT_EQ(Options.Connection.dwOSpeed, 56u);
    // The first dialog is only for reading the list in the units set by SetUp, and is left with
    // Escape.
    Script list;
    list.Then([&] {
        EXPECT_EQ(
            ListEntries(IDC_INTERNET_SPEED),
            (std::vector<CString>{u"3.00 KB/s", u"4.00 KB/s", u"7.00 KB/s", u"8.00 KB/s", u"16.00 KB/s",
                                  u"43.00 KB/s", u"72.00 KB/s", u"96.00 KB/s", u"193.00 KB/s", u"384.00 KB/s",
                                  u"5625.00 KB/s", u"12500.00 KB/s", u"19375.00 KB/s"}));
        QueueKey(VK_ESCAPE);
    });
    EXPECT_EQ(Run(list), IDCANCEL);

    struct Case {
        DWORD bytes, unit, speed;
        CString shown;
        int chosen;    // an entry of the list, or -1
        LPCTSTR typed; // typed instead, or null
        // In kilobits, with 1024 to the next unit: "1.5 Mb/s" is 1.5 * 1024 = 1536, "16 KB/s" is
        // 16 * 8 = 128, and 1581056 b/s is 1544 * 1024.
        DWORD stored;
    } cases[] = {
        // Shown in whole kilobytes, 28 would read back as 24: left as shown,
        // or typed as shown, it stays as it was; another text is read.
        // clang-format off
        {1, 2, 28, u"3.00 KB/s", -1, nullptr, 28},
        {1, 2, 28, u"3.00 KB/s", -1, u"3.00 KB/s", 28},
        {1, 2, 28, u"3.00 KB/s", -1, u"3 KB/s", 24},
        {1, 2, 56, u"7.00 KB/s", -1, nullptr, 56},
        {1, 2, 28, u"3.00 KB/s", 2, nullptr, 56},    // the list's "7.00 KB/s"
        {0, 2, 56, u"56.00 Kb/s", -1, u"1.5 Mb/s", 1536},
        {1, 0, 56, u"7 KB/s", -1, u"16 KB/s", 128},
        {0, 1, 64, u"65536 b/s", 8, nullptr, 1544},  // the list's "1581056 b/s"
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " bytes " << c.bytes << " unit " << c.unit);
        // The display unit is set before the dialog opens, since both the shown speed and the
        // list's entries are written in it.
        Options.General.bBytes = c.bytes;
        Options.General.dwUnit = c.unit;
        Options.Connection.dwOSpeed = c.speed;
        Script steps;
        steps.Then([&] {
            EXPECT_EQ(ControlText(IDC_INTERNET_SPEED), c.shown);
            if (c.chosen >= 0)
                Choose(IDC_INTERNET_SPEED, c.chosen);
            if (c.typed)
                Retype(IDC_INTERNET_SPEED, c.typed);
        });
        steps.Then([&] { TapControl(IDOK); });
        EXPECT_EQ(Run(steps), IDOK);
        EXPECT_EQ(Options.Connection.dwOSpeed, c.stored);
        // Read from the registry too, where 77 would mean that no speed was saved; no case expects
        // that number.
        EXPECT_EQ(CRegistry::GetDword(u"Connection", u"dwOSpeed", 77), c.stored);
    }
}

TEST_F(GeneralInternetTest, ASpeedThatIsNoRateIsRefused) {
    std::vector<CString> told;
    Script steps;
    // Three ways to fail: no number at all, a number without a unit, and a proper rate of zero.
    for (std::u16string_view typed : {u"fast", u"56", u"0 Kb/s"}) {
        steps.Then([&, typed] { Retype(IDC_INTERNET_SPEED, typed); });
        steps.Then([&] { TapControl(IDOK); });
        steps.Then([&] {
            told.push_back(MessageBoxText());
            QueueKey(VK_RETURN);
        });
    }
    steps.Then([&] {
        // The speed's field has the focus again.
        HWND focus = GetFocus();
        // In a combo box with an edit field the focus may be on that inner child, so its parent
        // counts as well.
        EXPECT_TRUE(focus == Control(IDC_INTERNET_SPEED) || GetParent(focus) == Control(IDC_INTERNET_SPEED));
        // The field still holds "0 Kb/s", so OK would be refused again; Escape is the way out, and
        // the stored speed must still be 56.
        QueueKey(VK_ESCAPE);
    });
    EXPECT_EQ(Run(steps), IDCANCEL);
    EXPECT_EQ(told, std::vector<CString>(3, u"Please enter a line speed, for example 56 Kb/s."));
    EXPECT_EQ(Options.Connection.dwOSpeed, 56u);
}
