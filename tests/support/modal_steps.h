// Driving windows from a test on the headless display: input queued as the
// display hands it in, left for whichever loop runs next; scripts of steps that
// run inside the modal loops the code under test opens (menus, dialogs,
// message boxes); the texts those windows show; and screenshots kept as
// artefacts for a person to look at.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string_view>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/utf8.h"
#include "platform/gui/gui_types.h"

// Texts in failure messages.
inline void PrintTo(const CString& text, std::ostream* os) { *os << '"' << platform::ToUtf8(text) << '"'; }

namespace platform::display {
class TestDriver;
}

namespace modal {

// Input handed to the screen as the display would, left in the queues for
// whichever loop runs next. Keys and text go to the window that has the focus
// when they are queued: type in a step after the tap that focuses.
void QueueDown(POINT screen);
void QueueUp(POINT screen);
void QueueMove(POINT screen);
void QueueTap(POINT screen);
// A tap-and-hold at once (a right click) with its release.
void QueueHold(POINT screen);
// A key pressed and released; the keyboard's state (Shift, Ctrl) is the one
// left by the input queued so far, so a chord's key goes in a step after its
// modifier's press and before its release.
void QueueKey(UINT virtualKey);
void QueueKeyDown(UINT virtualKey);
void QueueKeyUp(UINT virtualKey);
void QueueText(std::u16string_view text);

POINT Center(const RECT& r);
RECT ScreenRectOf(HWND hwnd);
// The centre of a control of a dialog, on the screen.
POINT ControlCenter(HWND dialog, int id);

// Steps that run one after the other, each when a loop dispatches the
// message that stands for it: the code under test can open a menu, a dialog
// or a message box (whose loop blocks the test) and the steps drive it. A
// step runs after the input the step before queued has been handled. The
// next step is posted only when a step returns, so a step opens a box or a
// dialog by posting (or queueing input), never by sending, for the new loop
// to take the next step.
class Script {
public:
    Script();
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    Script& Then(std::function<void()> step);
    // Posts the first step; the loop the code under test runs takes it.
    void Start();
    bool Finished() const { return m_steps.empty() && !m_running; }

private:
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void RunNext();

    HWND m_hwnd = nullptr;
    std::deque<std::function<void()>> m_steps;
    bool m_running = false;
};

// A window's text, a dialog control's text and a button's check.
CString TextOf(HWND hwnd);
CString ItemText(HWND dialog, int id);
bool IsChecked(HWND dialog, int id);
// The entries of a combo box of a dialog, and the one chosen (empty if none).
std::vector<CString> ListEntries(HWND dialog, int id);
CString ComboText(HWND dialog, int id);
// The text of a message box.
CString MessageBoxText(HWND box);

// Handles every WM_PAINT that is due now, so that the screen shows the
// windows as they are.
void PaintPending();
// A file in the artefacts folder (artefacts/ in the working folder), made
// fresh for a screenshot.
std::filesystem::path Artefact(const char* name);
// Paints what is due and saves the screen as an artefact.
bool SaveScreenshot(platform::display::TestDriver& driver, const char* name);

} // namespace modal
