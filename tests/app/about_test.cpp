// The About box: its version line as the screen stands, relaid out when the
// screen turns, and its two addresses opened in the desktop's programs.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/AboutDlg.h"
#include "app/BrisvaneApp.h"
#include "platform/display/test_driver.h"
#include "platform/gui/screen.h"
#include "platform/gui/window.h"
#include "res/resource.h"
#include "tests/support/temp_device.h"

namespace {

class About : public ::testing::Test {
protected:
    void SetUp() override {
        saved = {theApp.m_strVersion, theApp.m_strBuild};
        theApp.m_strVersion = u"2.2.0.1";
        theApp.m_strBuild = u"77";
        setenv("BRISVANE_LAUNCH_LOG", launches.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("BRISVANE_LAUNCH_LOG");
        platform::gui::Screen::Get().SetSize(480, 640);
        theApp.m_strVersion = saved.first;
        theApp.m_strBuild = saved.second;
    }
    std::string Launches() const {
        std::ifstream in(launches);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    CString Text(int id) const {
        CString text;
        dialog.GetDlgItemText(id, text);
        return text;
    }
    RECT Place(int id) const {
        RECT place;
        GetWindowRect(GetDlgItem(dialog.m_hWnd, id), &place);
        return place;
    }
    void TapOn(int id) {
        RECT r = Place(id);
        driver.Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    testsupport::TempDevice device;
    std::filesystem::path launches = device.root().parent_path() / "launches";
    platform::display::TestDriver driver;
    std::pair<CString, CString> saved;
    CAboutDlg dialog;
};

} // namespace

TEST_F(About, TheVersionLineFollowsTheOrientation) {
    EXPECT_EQ(CAboutDlg::VersionLine(false), u"Brisvane \nv.2.2.0.1(build 77)");
    EXPECT_EQ(CAboutDlg::VersionLine(true), u"Brisvane v.2.2.0.1(build 77)");

    ASSERT_TRUE(dialog.Create(IDD_ABOUTBOX));
    driver.PumpUntilIdle();
    EXPECT_EQ(Text(IDC_ABOUT_VERSION), u"Brisvane \nv.2.2.0.1(build 77)");
    EXPECT_FALSE(Text(IDC_ABOUT_TEXT).IsEmpty());
    // Portrait: each address stands below its label.
    EXPECT_GT(Place(IDC_ABOUT_EMAIL).top, Place(IDC_ABOUT_EMAIL_LABEL).bottom - 1);

    // Turned: the landscape twin's places, and the one-line version.
    platform::gui::Screen::Get().SetSize(640, 480);
    driver.PumpUntilIdle();
    EXPECT_EQ(Text(IDC_ABOUT_VERSION), u"Brisvane v.2.2.0.1(build 77)");
    // Landscape: beside it.
    EXPECT_EQ(Place(IDC_ABOUT_EMAIL).top, Place(IDC_ABOUT_EMAIL_LABEL).top);
    EXPECT_GT(Place(IDC_ABOUT_EMAIL).left, Place(IDC_ABOUT_EMAIL_LABEL).right - 1);

    // And back.
    platform::gui::Screen::Get().SetSize(480, 640);
    driver.PumpUntilIdle();
    EXPECT_EQ(Text(IDC_ABOUT_VERSION), u"Brisvane \nv.2.2.0.1(build 77)");
    EXPECT_GT(Place(IDC_ABOUT_EMAIL).top, Place(IDC_ABOUT_EMAIL_LABEL).bottom - 1);
    dialog.DestroyWindow();
}

TEST_F(About, TheAddressesOpenInTheBrowserAndTheMailProgram) {
    ASSERT_TRUE(dialog.Create(IDD_ABOUTBOX));
    dialog.ShowWindow(SW_SHOW);
    driver.PumpUntilIdle();
    TapOn(IDC_ABOUT_HOMEPAGE);
    TapOn(IDC_ABOUT_EMAIL);
    TapOn(IDC_ABOUT_HOMEPAGE_LABEL); // a label opens nothing
    dialog.DestroyWindow();
    // The subject keeps its blank and line break as escapes, so the mail
    // program shows the whole version line.
    EXPECT_EQ(Launches(),
              "xdg-open http://www.brisvane.example\n"
              "xdg-open mailto:support@brisvane.example?subject=Brisvane%20%0Av.2.2.0.1%28build%2077%29\n");
}

TEST(AboutMail, SubjectsArePercentEncoded) {
    EXPECT_EQ(CAboutDlg::MailParameters(u"a@b.example", u"x&y=z?#é"),
              u"mailto:a@b.example?subject=x%26y%3Dz%3F%23%C3%A9");
    EXPECT_EQ(CAboutDlg::MailParameters(u"a@b.example", u""), u"mailto:a@b.example?subject=");
}

TEST_F(About, TheAboutCommandRunsTheBoxModally) {
    // The box of the menu's command ends with its OK button.
    struct Closer {
        static void Tick(HWND, UINT, UINT_PTR id, DWORD) {
            HWND box = GetActiveWindow();
            if (box && GetDlgItem(box, IDC_ABOUT_VERSION)) {
                KillTimer(nullptr, id);
                PostMessage(box, WM_COMMAND, IDOK, 0);
            }
        }
    };
    SetTimer(nullptr, 0, 10, &Closer::Tick);
    EXPECT_TRUE(theApp.OnCmdMsg(ID_APP_ABOUT, CN_COMMAND, nullptr, nullptr));
}
