#include "tests/rss/feed_dialog.h"

#include <filesystem>
#include <system_error>

#include "platform/gui/controls.h"
#include "platform/gui/screen.h"
#include "platform/gui/window.h"
#include "ui/CoolInterface.h"

namespace {
ModalSteps* s_running = nullptr;
}

ModalSteps::ModalSteps(std::initializer_list<Step> steps) : m_steps(steps) {
    s_running = this;
    m_timer = SetTimer(nullptr, 0, 10, &ModalSteps::Tick);
}

ModalSteps::~ModalSteps() {
    if (m_timer)
        KillTimer(nullptr, m_timer);
    s_running = nullptr;
}

void ModalSteps::Tick(HWND, UINT, UINT_PTR, DWORD) {
    ModalSteps* self = s_running;
    if (!self || self->m_steps.empty())
        return;
    Step step = std::move(self->m_steps.front());
    self->m_steps.pop_front();
    step(GetActiveWindow());
}

CString WindowText(HWND window) {
    std::u16string buffer(static_cast<size_t>(GetWindowTextLength(window)) + 1, u'\0');
    GetWindowText(window, buffer.data(), static_cast<int>(buffer.size()));
    return CString(buffer.c_str());
}

CString ItemText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

HFONT ItemFont(HWND dialog, int id) {
    return reinterpret_cast<HFONT>(SendMessage(GetDlgItem(dialog, id), WM_GETFONT, 0, 0));
}

CString ComboText(HWND dialog, int id) {
    HWND combo = GetDlgItem(dialog, id);
    const LRESULT chosen = SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (chosen < 0)
        return CString();
    std::u16string buffer(static_cast<size_t>(SendMessage(combo, CB_GETLBTEXTLEN, chosen, 0)) + 1, u'\0');
    SendMessage(combo, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(buffer.data()));
    return CString(buffer.c_str());
}

bool IsChecked(HWND dialog, int id) {
    return SendMessage(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Click(HWND dialog, int id) { SendMessage(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

void TypeInto(HWND dialog, int id, const CString& text) {
    HWND edit = GetDlgItem(dialog, id);
    SetFocus(edit);
    SendMessage(edit, EM_SETSEL, 0, -1);
    SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.GetString()));
}

CString MessageText(HWND box) {
    for (HWND h = GetWindow(box, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        TCHAR cls[16];
        GetClassName(h, cls, 16);
        if (CString(cls) == WC_STATIC && GetWindowTextLength(h) > 0)
            return WindowText(h);
    }
    return CString();
}

void SaveScreenshot(platform::display::TestDriver& driver, const char* name) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessage(&msg);
    platform::gui::Screen::Get().Compose();
    const std::filesystem::path folder = std::filesystem::current_path() / "artefacts";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    EXPECT_TRUE(driver.SaveScreen(folder / name));
}

FeedDialogTest::FeedDialogTest() { CoolInterface.BuildFonts(); }

FeedDialogTest::~FeedDialogTest() { platform::gui::Screen::Get().SetSize(480, 640); }
