// Driving the feed reader's modal dialogs on the headless display: steps that
// run inside the dialog's own loop, the texts and fonts it shows, and
// screenshots kept as artefacts.
#pragma once

#include <deque>
#include <functional>

#include "platform/display/test_driver.h"
#include "platform/gui/afx_wnd.h"
#include "tests/rss/feed_device.h"

// Texts in failure messages.
inline void PrintTo(const CString& text, std::ostream* os) { *os << text; }

// Steps run one per timer tick of the thread's loop, which is the dialog's
// while it is up. A timer ticks only when the queue is empty, so each step
// sees what the one before did. A step gets the active window: the dialog,
// or a message box it opened. Steps check with EXPECT, never ASSERT: one that
// returned early would leave the dialog open for good.
class ModalSteps {
public:
    using Step = std::function<void(HWND active)>;
    ModalSteps(std::initializer_list<Step> steps);
    ~ModalSteps();
    ModalSteps(const ModalSteps&) = delete;
    ModalSteps& operator=(const ModalSteps&) = delete;

    bool Finished() const { return m_steps.empty(); }

private:
    static void Tick(HWND, UINT, UINT_PTR, DWORD);
    std::deque<Step> m_steps;
    UINT_PTR m_timer = 0;
};

// A window's or a control's text, a control's font, a button's check, and a tap on a button as the user makes
// it.
CString WindowText(HWND window);
CString ItemText(HWND dialog, int id);
HFONT ItemFont(HWND dialog, int id);
// The chosen item of a drop-down list.
CString ComboText(HWND dialog, int id);
bool IsChecked(HWND dialog, int id);
void Click(HWND dialog, int id);
// Puts a text into an edit as typing over its whole text would.
void TypeInto(HWND dialog, int id, const CString& text);
// The text of the message box that is up.
CString MessageText(HWND box);
// The screen as it is now, saved as artefacts/<name>.
void SaveScreenshot(platform::display::TestDriver& driver, const char* name);

class FeedDialogTest : public FeedDevice {
protected:
    FeedDialogTest();
    ~FeedDialogTest() override;

    platform::display::TestDriver driver;
};
