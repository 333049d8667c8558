// Driving a modal dialog from a test: steps that run one after the other
// inside the dialog's own loop, each after the input the step before queued
// has been handled, and the input a user gives, queued as the display hands
// it in.
#pragma once

#include <deque>
#include <functional>
#include <ostream>
#include <string_view>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/utf8.h"
#include "platform/gui/gui_types.h"

inline void PrintTo(const CString& text, std::ostream* os) { *os << '"' << platform::ToUtf8(text) << '"'; }

namespace uitest {

class DialogSteps {
public:
    DialogSteps();
    ~DialogSteps();
    DialogSteps(const DialogSteps&) = delete;
    DialogSteps& operator=(const DialogSteps&) = delete;

    DialogSteps& Then(std::function<void()> step);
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

// A tap on the middle of a control of the active dialog or box; keys and
// text go to the focus.
void TapControl(int id);
void TypeKey(UINT virtualKey);
void TypeText(std::u16string_view text);

// The active dialog's control, its text and its check.
HWND Control(int id);
CString TextOf(HWND hwnd);
inline CString ControlText(int id) { return TextOf(Control(id)); }
bool IsChecked(int id);
// The entries of a combo box of the active dialog.
std::vector<CString> ListEntries(int id);
// The text of the message box that is up.
CString MessageBoxText();

} // namespace uitest

namespace platform::display {
class TestDriver;
}

namespace uitest {

// Paints what is due and saves the screen as artefacts/<name> in the working
// folder, for a person to look at.
bool SaveScreenshot(platform::display::TestDriver& driver, const char* name);

} // namespace uitest
