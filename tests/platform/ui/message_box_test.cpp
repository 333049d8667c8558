// Message boxes as the user meets them: the buttons each kind shows, the
// answers Enter, Escape, taps and the title bar's OK give, the icon, a long
// text wrapped inside the screen, and the class library's AfxMessageBox.
#include <gtest/gtest.h>

#include <vector>

#include "control_host.h"
#include "fixtures/ui_ids.h"
#include "platform/gui/afx_dialog.h"
#include "platform/gui/afx_frame.h"
#include "platform/gui/dialog.h"
#include "platform/gui/message_box.h"
#include "platform/gui/screen.h"
#include "platform/gui/text.h"

using namespace testui;

namespace {

// A snapshot of a message box, taken while it is up, since its windows are gone once MessageBox
// returns.
struct BoxSeen {
    std::vector<CString> buttons; // left to right
    int defaultId = 0;
    bool icon = false;
    CString text;
    RECT textRect{};
    RECT box{};
};

// Window class names ignore case, so the comparison does too.
bool ClassIs(HWND h, LPCTSTR cls) {
    TCHAR name[32];
    GetClassName(h, name, 32);
    return CString(name).CompareNoCase(cls) == 0;
}

// Walks the box's direct children and sorts them by class and style. Without a default button
// defaultId stays 0, and if several statics hold text the last one is kept.
BoxSeen Look(HWND box) {
    BoxSeen seen;
    seen.box = ScreenRectOf(box);
    // Paired with the left edge so that sorting gives the order on the screen, whatever order the
    // child windows are in.
    std::vector<std::pair<LONG, HWND>> buttons;
    for (HWND h = GetWindow(box, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (ClassIs(h, WC_BUTTON)) {
            buttons.emplace_back(ScreenRectOf(h).left, h);
            // The button type is a number in the low bits, not a flag, so it is masked out and
            // compared whole.
            if ((GetWindowLong(h, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                seen.defaultId = GetDlgCtrlID(h);
        } else if (ClassIs(h, WC_STATIC)) {
            // SS_ICON shares bits with other static types such as SS_CENTER and SS_RIGHT; testing
            // it as a flag would match those as well.
            if ((GetWindowLong(h, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                // An icon static counts only when it really holds an image.
                seen.icon = SendMessage(h, STM_GETICON, 0, 0) != 0;
            } else {
                seen.text = TextOf(h);
                seen.textRect = ScreenRectOf(h);
            }
        }
    }
    std::sort(buttons.begin(), buttons.end());
    for (auto& [x, h] : buttons)
        seen.buttons.push_back(TextOf(h));
    return seen;
}

HWND ButtonOf(HWND box, int id) { return GetDlgItem(box, id); }

using MessageBoxTest = OwnerTest;

enum class Act { Enter, Escape, TapYes, TapNo, TapOk, TapCancel, TitleOk, Space };

// Sends the input for one act to the box. It does not wait for the answer, so the effect shows in
// the next step or in MessageBox's result.
void Do(HWND box, Act a) {
    switch (a) {
    case Act::Enter:
        QueueKey(VK_RETURN);
        break;
    case Act::Escape:
        QueueKey(VK_ESCAPE);
        break;
    case Act::Space:
        QueueKey(VK_SPACE);
        break;
    case Act::TitleOk:
        // This OK button belongs to the screen's title bar and is no child of the box, so its
        // place comes from Screen.
        QueueTap(Center(platform::gui::Screen::Get().OkButtonRect()));
        break;
    // The four taps share this branch. Anything not named in the chain becomes IDCANCEL, so a new
    // act needs its own case above.
    default: {
        int id = a == Act::TapYes ? IDYES : a == Act::TapNo ? IDNO : a == Act::TapOk ? IDOK : IDCANCEL;
        QueueTap(Center(ScreenRectOf(ButtonOf(box, id))));
    }
    }
}

} // namespace

// MessageBox blocks in its own modal loop, so each case queues its script first and the steps look
// at the box and answer it from inside that loop.
TEST_F(MessageBoxTest, EachKindShowsItsButtonsAndAnswersTheKeysAndTaps) {
    struct Case {
        const char* name;
        UINT type;
        std::vector<CString> buttons;
        int defaultId;
        bool icon;
        std::vector<Act> acts; // each in a step of its own; the last ends the box
        int answer;
    };
    // Escape gives IDCANCEL where there is a Cancel button and IDOK where OK stands alone. A
    // Yes/No box has neither, so Escape and the title bar's OK leave it open.
    const std::vector<Case> cases = {
        {"OK by Enter", MB_OK, {u"OK"}, IDOK, false, {Act::Enter}, IDOK},
        {"OK by Escape", MB_OK | MB_ICONINFORMATION, {u"OK"}, IDOK, true, {Act::Escape}, IDOK},
        {"OK by the title bar", MB_OK | MB_ICONEXCLAMATION, {u"OK"}, IDOK, true, {Act::TitleOk}, IDOK},
        {"OK/Cancel by Enter", MB_OKCANCEL, {u"OK", u"Cancel"}, IDOK, false, {Act::Enter}, IDOK},
        {"OK/Cancel by Escape",
         MB_OKCANCEL | MB_ICONQUESTION,
         {u"OK", u"Cancel"},
         IDOK,
         true,
         {Act::Escape},
         IDCANCEL},
        {"OK/Cancel by a tap", MB_OKCANCEL, {u"OK", u"Cancel"}, IDOK, false, {Act::TapCancel}, IDCANCEL},
        {"OK/Cancel by the title bar", MB_OKCANCEL, {u"OK", u"Cancel"}, IDOK, false, {Act::TitleOk}, IDOK},
        {"Yes/No by Enter", MB_YESNO | MB_ICONQUESTION, {u"Yes", u"No"}, IDYES, true, {Act::Enter}, IDYES},
        {"Yes/No by a tap", MB_YESNO | MB_ICONQUESTION, {u"Yes", u"No"}, IDYES, true, {Act::TapNo}, IDNO},
        {"Yes/No, No the default",
         MB_YESNO | MB_DEFBUTTON2,
         {u"Yes", u"No"},
         IDNO,
         false,
         {Act::Enter},
         IDNO},
        {"Yes/No ignores Escape and the title bar",
         MB_YESNO | MB_ICONERROR,
         {u"Yes", u"No"},
         IDYES,
         true,
         {Act::Escape, Act::TitleOk, Act::TapYes},
         IDYES},
        {"Yes/No/Cancel by Escape",
         MB_YESNOCANCEL | MB_ICONWARNING,
         {u"Yes", u"No", u"Cancel"},
         IDYES,
         true,
         {Act::Escape},
         IDCANCEL},
        {"the space bar presses the focused button",
         MB_YESNO | MB_DEFBUTTON2,
         {u"Yes", u"No"},
         IDNO,
         false,
         {Act::Space},
         IDNO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        BoxSeen seen;
        // Kept outside the steps: later steps use it, and the last check asks whether the window
        // is gone.
        HWND box = nullptr;
        bool ownerDisabled = false;
        for (size_t i = 0; i < c.acts.size(); ++i) {
            // i is copied because the step runs after the for loop has ended; the other locals are
            // shared by reference and stay alive until MessageBox has returned.
            script.Then([&, i] {
                // The first step records the box before it gets input, so the default button and
                // the texts are those it opened with.
                if (i == 0) {
                    box = GetActiveWindow();
                    seen = Look(box);
                    ownerDisabled = !IsWindowEnabled(frame->m_hWnd);
                } else {
                    // Reached only in cases with several acts. With Escape, TitleOk and TapYes,
                    // the second and third steps each show that the act before them did not close
                    // the box.
                    EXPECT_TRUE(IsWindowVisible(box)); // still up
                }
                Do(box, c.acts[i]);
            });
        }
        script.Start();
        EXPECT_EQ(MessageBox(frame->m_hWnd, u"Stop the transfer?", u"Brisvane", c.type), c.answer);
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(seen.buttons, c.buttons);
        EXPECT_EQ(seen.defaultId, c.defaultId);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.text, u"Stop the transfer?");
        // Read while the box was up; the next check shows that the owner is enabled again
        // afterwards.
        EXPECT_TRUE(ownerDisabled);
        EXPECT_TRUE(IsWindowEnabled(frame->m_hWnd));
        EXPECT_FALSE(IsWindow(box));
    }
}

TEST_F(MessageBoxTest, ALongTextWrapsInsideTheScreen) {
    // The long word in the middle has no space to break at, so wrapping between words alone may
    // not be enough to keep it inside the box.
    const CString text = u"The tracker refused the request for this torrent: "
                         u"http://tracker.example.org:6969/announce/passkey/0123456789abcdef0123456789 "
                         u"and no other tracker of the list answered in time, so no peers were found.";
    Script script;
    BoxSeen seen;
    int needed = 0, lineHeight = 0;
    script.Then([&] {
        HWND box = GetActiveWindow();
        seen = Look(box);
        // What the text needs at the width it has, in the box's font.
        HWND label = nullptr;
        // Finds the label by its full text, which also tells it from the icon's static and the
        // button.
        for (HWND h = GetWindow(box, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
            if (TextOf(h) == text)
                label = h;
        ASSERT_TRUE(label);
        HDC hdc = GetDC(label);
        // A fresh device context has the system font; measuring without the label's own font would
        // give widths the box does not use.
        HGDIOBJ old = SelectObject(hdc, reinterpret_cast<HFONT>(SendMessage(label, WM_GETFONT, 0, 0)));
        RECT r{0, 0, seen.textRect.right - seen.textRect.left, 0};
        // DT_CALCRECT draws nothing and writes the measured size into r. It starts at the label's
        // width, and text that cannot be broken to fit pushes r.right beyond it.
        DrawText(hdc, text, text.GetLength(), &r, DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_CALCRECT);
        // r starts at 0, so its right edge is the width.
        needed = r.right;
        TEXTMETRIC tm;
        GetTextMetrics(hdc, &tm);
        lineHeight = tm.tmHeight;
        // The label's font must not stay selected when the device context is released.
        SelectObject(hdc, old);
        ReleaseDC(label, hdc);
        // Queued last, so the measuring is done while the label still exists.
        QueueKey(VK_RETURN);
    });
    script.Start();
    EXPECT_EQ(MessageBox(frame->m_hWnd, text, u"Brisvane", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_TRUE(script.Finished());
    RECT work = platform::gui::Screen::Get().WorkArea();
    // The box, and the text in it, stay inside the screen's width; the text
    // takes several lines and no line is wider than its place.
    EXPECT_GE(seen.box.left, work.left);
    EXPECT_LE(seen.box.right, work.right);
    EXPECT_GE(seen.textRect.left, seen.box.left);
    EXPECT_LE(seen.textRect.right, seen.box.right);
    // Wrapping must give at least three lines: with a line height of 16, the label has to be 48 or
    // taller.
    EXPECT_GE(seen.textRect.bottom - seen.textRect.top, 3 * lineHeight);
    EXPECT_LE(needed, seen.textRect.right - seen.textRect.left);
    EXPECT_LE(seen.box.bottom, work.bottom);
}

// The call names a string resource and no owner, so the text and the disabled frame show what the
// class library filled in.
TEST_F(MessageBoxTest, AfxMessageBoxAsksWithTheResourceTextOverTheActiveWindow) {
    Script script;
    BoxSeen seen;
    bool ownerDisabled = false;
    script.Then([&] {
        seen = Look(GetActiveWindow());
        // The frame is disabled only if it was taken as the box's owner.
        ownerDisabled = !IsWindowEnabled(frame->m_hWnd);
        QueueTap(Center(ScreenRectOf(GetDlgItem(GetActiveWindow(), IDNO))));
    });
    script.Start();
    EXPECT_EQ(AfxMessageBox(IDS_ASK_DELETE, MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(seen.text, u"Delete the selected transfer and the files it wrote?");
    EXPECT_EQ(seen.buttons, (std::vector<CString>{u"Yes", u"No"}));
    EXPECT_TRUE(seen.icon);
    EXPECT_TRUE(ownerDisabled);
    // Closing the box has to hand activation back to the frame.
    EXPECT_EQ(GetActiveWindow(), frame->m_hWnd);
}
