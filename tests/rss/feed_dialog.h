// Driving the feed reader's modal dialogs on the headless display: steps that
// run inside the dialog's own loop, over the shared helpers, and the fonts and
// edits the dialogs' tests touch.
#pragma once

#include <initializer_list>

#include "platform/display/test_driver.h"
#include "platform/gui/afx_wnd.h"
#include "tests/rss/feed_device.h"
#include "tests/support/modal_steps.h"

using namespace modal;

// Steps run one after the other inside the thread's loop, which is the
// dialog's while it is up, each after what the one before queued has been
// handled. A step gets the active window: the dialog, or a message box it
// opened. Steps check with EXPECT, never ASSERT: one that returned early would
// leave the dialog open for good.
class ModalSteps {
public:
    using Step = std::function<void(HWND active)>;
    ModalSteps(std::initializer_list<Step> steps);

    bool Finished() const { return m_script.Finished(); }

private:
    Script m_script;
};

// A control's font, and a tap on a button as the user makes it.
HFONT ItemFont(HWND dialog, int id);
void Click(HWND dialog, int id);
// Puts a text into an edit as typing over its whole text would.
void TypeInto(HWND dialog, int id, const CString& text);

class FeedDialogTest : public FeedDevice {
protected:
    FeedDialogTest();
    ~FeedDialogTest() override;

    platform::display::TestDriver driver;
};
