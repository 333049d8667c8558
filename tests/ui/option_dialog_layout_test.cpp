// The option dialogs on either screen: every control stands inside the
// dialog, whether the screen is held upright or turned.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "dialog_steps.h"
#include "option_settings.h"
#include "platform/gui/screen.h"
#include "platform/gui/window.h"
#include "ui/GeneralInternetDlg.h"
#include "ui/GeneralMSDlg.h"
#include "ui/SelectStorageDlg.h"

using namespace uitest;

namespace {

// Opens three option dialogs modally on a 480x640 and a 640x480 screen and checks that no child
// window reaches past the client area. The checks run as a scripted step while DoModal is handling
// messages, and that step ends by queueing Escape so that DoModal can return. The screen size
// outlives a test, so the fixture sets it back to 480x640 before the base class rebuilds the
// fonts.
class OptionDialogLayoutTest : public OptionDialogTest {
protected:
    void TearDown() override {
        platform::gui::Screen::Get().SetSize(480, 640);
        OptionDialogTest::TearDown();
    }
};

} // namespace

TEST_F(OptionDialogLayoutTest, EveryControlIsInsideTheDialogInPortraitAndLandscape) {
    struct Dialog {
        const char* name;
        // A factory and not a ready object, so that each dialog is constructed only after the
        // screen has its size.
        std::function<std::unique_ptr<CDialog>()> make;
    } dialogs[] = {
        {"general_basic", [] { return std::make_unique<CGeneralMSDlg>(); }},
        {"general_internet", [] { return std::make_unique<CGeneralInternetDlg>(); }},
        {"select_storage", [] { return std::make_unique<CSelectStorageDlg>(); }},
    };
    const SIZE screens[] = {{480, 640}, {640, 480}};
    for (const SIZE& screen : screens) {
        platform::gui::Screen::Get().SetSize(screen.cx, screen.cy);
        for (const Dialog& d : dialogs) {
            std::unique_ptr<CDialog> dialog = d.make();
            int controls = 0;
            Script steps;
            steps.Then([&] {
                HWND hwnd = GetActiveWindow();
                SCOPED_TRACE(testing::Message()
                             << platform::ToUtf8(TextOf(hwnd)) << " on " << screen.cx << "x" << screen.cy);
                RECT client;
                GetClientRect(hwnd, &client);
                for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                    RECT place;
                    GetWindowRect(child, &place);
                    // GetWindowRect answers in screen coordinates. Mapping the rectangle as two
                    // points brings both corners into the client coordinates of the dialog, where
                    // they can be compared with the client rectangle.
                    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&place), 2);
                    EXPECT_GE(place.left, client.left) << GetDlgCtrlID(child);
                    EXPECT_GE(place.top, client.top) << GetDlgCtrlID(child);
                    EXPECT_LE(place.right, client.right) << GetDlgCtrlID(child);
                    EXPECT_LE(place.bottom, client.bottom) << GetDlgCtrlID(child);
                    ++controls;
                }
                if (screen.cx > screen.cy) {
                    std::string name = std::string(d.name) + "_dialog_landscape.png";
                    EXPECT_TRUE(SaveScreenshot(driver, name.c_str()));
                }
                QueueKey(VK_ESCAPE);
            });
            steps.Start();
            EXPECT_EQ(dialog->DoModal(), IDCANCEL);
            // With no children the loop would check nothing and still pass, so at least five
            // controls must have been seen.
            EXPECT_GT(controls, 4);
        }
    }
}
