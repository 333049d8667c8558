// Edit controls driven as a user drives them: typing and its refusals, the
// selection by keys, passwords, a multi-line edit scrolling with its text,
// and cut, copy and paste through the clipboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_host.h"
#include "platform/core/localmem.h"
#include "platform/gui/glyphs.h"
#include "platform/gui/scroll_bar.h"
#include "platform/gui/text.h"
#include "platform/shell/clipboard.h"

using namespace testui;

namespace {

// One thing the user does on the keyboard: text typed, or a key pressed with
// the modifiers held around it.
struct Input {
    std::u16string text;
    UINT key = 0;
    bool shift = false;
    bool ctrl = false;
};

Input Key(UINT vk, bool shift = false, bool ctrl = false) { return Input{u"", vk, shift, ctrl}; }
Input Typed(std::u16string text) { return Input{std::move(text)}; }

class EditTest : public UiTest {
protected:
    // The clipboard is the process's: each test leaves it empty.
    void TearDown() override {
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    void Press(const Input& in) {
        if (!in.text.empty()) {
            driver.Type(in.text);
            return;
        }
        if (in.shift)
            driver.KeyDown(VK_SHIFT);
        if (in.ctrl)
            driver.KeyDown(VK_CONTROL);
        driver.Key(in.key);
        if (in.ctrl)
            driver.KeyUp(VK_CONTROL);
        if (in.shift)
            driver.KeyUp(VK_SHIFT);
    }
    void Press(const std::vector<Input>& inputs) {
        for (const auto& in : inputs)
            Press(in);
    }
    void TapOn(HWND control) {
        POINT p = Center(ScreenRectOf(control));
        driver.Tap(p.x, p.y);
    }
    HWND AddEdit(DWORD style, RECT place, int id, LPCTSTR text = nullptr) {
        return host.Add(WC_EDIT, text, WS_BORDER | WS_TABSTOP | style, place, id);
    }
    // The text's height in the interface font.
    static int LineHeight() {
        HDC hdc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(hdc, platform::gui::InterfaceFont());
        TEXTMETRIC tm;
        GetTextMetrics(hdc, &tm);
        SelectObject(hdc, old);
        ReleaseDC(nullptr, hdc);
        return tm.tmHeight;
    }
    static int TextWidth(std::u16string_view text) {
        HDC hdc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(hdc, platform::gui::InterfaceFont());
        SIZE size{};
        GetTextExtentPoint32(hdc, text.data(), static_cast<int>(text.size()), &size);
        SelectObject(hdc, old);
        ReleaseDC(nullptr, hdc);
        return size.cx;
    }

    ControlHost host;
};

CString ClipboardText() {
    CString text;
    if (!OpenClipboard(nullptr))
        return text;
    if (auto* data = static_cast<const TCHAR*>(GetClipboardData(CF_UNICODETEXT)))
        text = data;
    CloseClipboard();
    return text;
}

void SetClipboardText(std::u16string_view text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    auto* block = static_cast<TCHAR*>(LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(TCHAR)));
    std::copy(text.begin(), text.end(), block);
    block[text.size()] = 0;
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

} // namespace

TEST_F(EditTest, TypingIsTakenOrRefusedAsTheEditsStylesSay) {
    struct Case {
        const char* name;
        DWORD style;
        UINT limit;
        LPCTSTR initial;
        std::vector<Input> inputs;
        std::u16string expected;
        bool refusedSome; // the parent hears EN_MAXTEXT
    };
    const std::vector<Case> cases = {
        {"typing and Backspace",
         ES_AUTOHSCROLL,
         0,
         nullptr,
         {Typed(u"hellp"), Key(VK_BACK), Typed(u"o")},
         u"hello",
         false},
        {"a selection by Shift and the arrows is typed over",
         ES_AUTOHSCROLL,
         0,
         nullptr,
         {Typed(u"hello world"), Key(VK_HOME), Key(VK_RIGHT, true), Key(VK_RIGHT, true), Key(VK_RIGHT, true),
          Key(VK_RIGHT, true), Key(VK_RIGHT, true), Typed(u"HOWDY")},
         u"HOWDY world",
         false},
        {"Shift+End selects to the end and Delete removes it",
         ES_AUTOHSCROLL,
         0,
         nullptr,
         {Typed(u"keep this"), Key(VK_HOME), Key(VK_RIGHT), Key(VK_RIGHT), Key(VK_RIGHT), Key(VK_RIGHT),
          Key(VK_END, true), Key(VK_DELETE)},
         u"keep",
         false},
        {"Ctrl+A selects all, Backspace empties",
         ES_AUTOHSCROLL,
         0,
         u"old text",
         {Key('A', false, true), Key(VK_BACK)},
         u"",
         false},
        {"the limit refuses more", ES_AUTOHSCROLL, 5, nullptr, {Typed(u"abcdefgh")}, u"abcde", true},
        {"a number edit refuses letters", ES_NUMBER, 0, nullptr, {Typed(u"1a2-b3")}, u"123", false},
        {"a read-only edit refuses typing and deleting",
         ES_READONLY,
         0,
         u"fixed",
         {Key(VK_END), Typed(u"x"), Key(VK_BACK), Key(VK_HOME), Key(VK_DELETE)},
         u"fixed",
         false},
        {"an upper-case edit turns letters up",
         ES_UPPERCASE,
         0,
         nullptr,
         {Typed(u"MiXed 1")},
         u"MIXED 1",
         false},
    };
    int id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND edit = AddEdit(c.style, Scaled(RECT{10, 10, 230, 34}), ++id, c.initial);
        ASSERT_TRUE(edit);
        if (c.limit)
            SendMessage(edit, EM_LIMITTEXT, c.limit, 0);
        TapOn(edit);
        ASSERT_EQ(GetFocus(), edit);
        host.heard.clear();
        Press(c.inputs);
        EXPECT_EQ(TextOf(edit), CString(c.expected.c_str()));
        auto heard = host.Heard(id);
        bool changed = std::count(heard.begin(), heard.end(), Notification{id, EN_CHANGE}) > 0;
        EXPECT_EQ(changed, c.expected != (c.initial ? c.initial : u""));
        EXPECT_EQ(std::count(heard.begin(), heard.end(), Notification{id, EN_MAXTEXT}) > 0, c.refusedSome);
        DestroyWindow(edit);
    }
}

TEST_F(EditTest, APasswordShowsAsterisksGivesItsTextAndKeepsItOffTheClipboard) {
    HWND password = AddEdit(ES_PASSWORD | ES_AUTOHSCROLL, Scaled(RECT{10, 10, 230, 34}), 1);
    HWND stars = AddEdit(ES_AUTOHSCROLL, Scaled(RECT{10, 50, 230, 74}), 2, u"******");
    HWND plain = AddEdit(ES_AUTOHSCROLL, Scaled(RECT{10, 90, 230, 114}), 3, u"secret");
    TapOn(password);
    driver.Type(u"secret");
    EXPECT_EQ(TextOf(password), u"secret");
    EXPECT_EQ(SendMessage(password, EM_GETPASSWORDCHAR, 0, 0), u'*');
    // The selection copied or cut leaves the clipboard and the text alone.
    SetClipboardText(u"before");
    Press(Key('A', false, true));
    Press(Key('C', false, true));
    Press(Key('X', false, true));
    EXPECT_EQ(ClipboardText(), u"before");
    EXPECT_EQ(TextOf(password), u"secret");
    // Drawn without the focus, it looks as asterisks do, not as its text.
    SetFocus(host.hwnd());
    driver.PumpUntilIdle();
    RECT client = ClientOf(password);
    Shot shot(driver);
    int differentFromStars = 0, differentFromPlain = 0;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) {
            COLORREF p = shot.Pixel(password, x, y);
            differentFromStars += p != shot.Pixel(stars, x, y);
            differentFromPlain += p != shot.Pixel(plain, x, y);
        }
    EXPECT_EQ(differentFromStars, 0);
    EXPECT_GT(differentFromPlain, 0);
    EXPECT_GT(shot.Count(password, client, IsDark), 0);
}

TEST_F(EditTest, AMultiLineEditScrollsWithTheCaretAndItsScrollBar) {
    const int line = LineHeight();
    // Three lines show inside the border and the edit's inner margin.
    RECT place = Scaled(RECT{10, 10, 230, 0});
    place.bottom = place.top + 3 * line + 2 * (1 + Scaled(1));
    HWND edit = AddEdit(ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL, place, 1);
    RECT area{};
    SendMessage(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    ASSERT_EQ((area.bottom - area.top) / line, 3);
    TapOn(edit);
    // Line n holds n letters, so that the first line shown tells by its
    // width which it is.
    const int lines = 8;
    for (int n = 1; n <= lines; ++n) {
        if (n > 1)
            driver.Key(VK_RETURN);
        driver.Type(std::u16string(static_cast<size_t>(n), u'W'));
    }
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), lines);
    auto firstShown = [&] {
        // The width of the ink in the band of the first line shown.
        Shot shot(driver);
        int left = 10000, right = -1;
        for (int y = area.top; y < area.top + line; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (IsDark(shot.Pixel(edit, x, y))) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        int ink = right - left + 1;
        int best = 0;
        for (int n = 1; n <= lines; ++n)
            if (std::abs(TextWidth(std::u16string(static_cast<size_t>(n), u'W')) - ink) <
                std::abs(TextWidth(std::u16string(static_cast<size_t>(best), u'W')) - ink))
                best = n;
        return best;
    };
    auto scrollPos = [&] {
        SCROLLINFO si;
        si.fMask = SIF_ALL;
        GetScrollInfo(edit, SB_VERT, &si);
        return si;
    };
    // The caret's line, the last, shows at the bottom.
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), lines - 3);
    EXPECT_EQ(firstShown(), lines - 2);
    SCROLLINFO si = scrollPos();
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, lines - 1);
    EXPECT_EQ(si.nPage, 3u);
    EXPECT_EQ(si.nPos, lines - 3);
    // Ctrl+Home goes back to the top.
    Press(Key(VK_HOME, false, true));
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_EQ(firstShown(), 1);
    EXPECT_EQ(scrollPos().nPos, 0);
    // A tap on the scroll bar's lower arrow scrolls one line, the text with it.
    RECT frame = ScreenRectOf(edit);
    int bar = GetSystemMetrics(SM_CXVSCROLL);
    TapThroughLoop(driver, POINT{frame.right - 1 - bar / 2, frame.bottom - 1 - bar / 2});
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    EXPECT_EQ(scrollPos().nPos, 1);
    EXPECT_EQ(firstShown(), 2);
    // Scrolling by the program stops at the last page.
    SendMessage(edit, EM_LINESCROLL, 0, 100);
    driver.PumpUntilIdle();
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), lines - 3);
    EXPECT_EQ(firstShown(), lines - 2);
}

TEST_F(EditTest, CutCopyAndPasteGoThroughTheClipboard) {
    HWND source = AddEdit(ES_AUTOHSCROLL, Scaled(RECT{10, 10, 230, 34}), 1, u"copy me here");
    HWND target = AddEdit(ES_AUTOHSCROLL, Scaled(RECT{10, 50, 230, 74}), 2);
    HWND digits = AddEdit(ES_NUMBER, Scaled(RECT{10, 90, 230, 114}), 3);
    HWND fixed = AddEdit(ES_READONLY, Scaled(RECT{10, 130, 230, 154}), 4, u"fixed");
    TapOn(source);
    Press({Key(VK_HOME), Key(VK_RIGHT, true), Key(VK_RIGHT, true), Key(VK_RIGHT, true), Key(VK_RIGHT, true),
           Key('C', false, true)});
    EXPECT_EQ(ClipboardText(), u"copy");
    EXPECT_EQ(TextOf(source), u"copy me here");
    TapOn(target);
    Press(Key('V', false, true));
    EXPECT_EQ(TextOf(target), u"copy");
    // Cut: the word before the end goes to the clipboard and out of the text.
    TapOn(source);
    Press({Key(VK_END), Key(VK_LEFT, true, true), Key('X', false, true)});
    EXPECT_EQ(ClipboardText(), u"here");
    EXPECT_EQ(TextOf(source), u"copy me ");
    TapOn(target);
    Press({Key(VK_END), Key('V', false, true)});
    EXPECT_EQ(TextOf(target), u"copyhere");
    // Shift+Insert pastes too; Shift+Delete cuts.
    Press({Key(VK_HOME), Key(VK_INSERT, true)});
    EXPECT_EQ(TextOf(target), u"herecopyhere");
    // A number edit refuses a paste with letters; a read-only one any paste.
    TapOn(digits);
    Press(Key('V', false, true));
    EXPECT_EQ(TextOf(digits), u"");
    SetClipboardText(u"42");
    Press(Key('V', false, true));
    EXPECT_EQ(TextOf(digits), u"42");
    TapOn(fixed);
    Press({Key(VK_END), Key('V', false, true), Key('A', false, true), Key('X', false, true)});
    EXPECT_EQ(TextOf(fixed), u"fixed");
    EXPECT_EQ(ClipboardText(), u"42");
    // The messages do what the keys do.
    SendMessage(source, EM_SETSEL, 0, 4);
    SendMessage(source, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardText(), u"copy");
    SendMessage(target, EM_SETSEL, 0, -1);
    SendMessage(target, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(target), u"copy");
    // Undo brings back what the paste replaced.
    SendMessage(target, EM_UNDO, 0, 0);
    EXPECT_EQ(TextOf(target), u"herecopyhere");
}
