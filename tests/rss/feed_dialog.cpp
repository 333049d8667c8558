/*
 * Queues the steps in a script that hands each one the window active when it runs, and works the
 * controls by messages sent straight to them.
 */
#include "tests/rss/feed_dialog.h"

#include "platform/gui/controls.h"
#include "platform/gui/screen.h"
#include "platform/gui/window.h"
#include "ui/CoolInterface.h"

ModalSteps::ModalSteps(std::initializer_list<Step> steps) {
    // Each step is copied into its lambda, as the initializer list is gone before the dialog's
    // loop runs.
    for (const Step& step : steps)
        m_script.Then([step] { step(GetActiveWindow()); });
    m_script.Start();
}

HFONT ItemFont(HWND dialog, int id) {
    return reinterpret_cast<HFONT>(SendMessage(GetDlgItem(dialog, id), WM_GETFONT, 0, 0));
}

void Click(HWND dialog, int id) { SendMessage(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

void TypeInto(HWND dialog, int id, const CString& text) {
    HWND edit = GetDlgItem(dialog, id);
    SetFocus(edit);
    // 0 to -1 selects the whole text, so the replacement overwrites it.
    SendMessage(edit, EM_SETSEL, 0, -1);
    SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.GetString()));
}

FeedDialogTest::FeedDialogTest() { CoolInterface.BuildFonts(); }

FeedDialogTest::~FeedDialogTest() { platform::gui::Screen::Get().SetSize(480, 640); }
