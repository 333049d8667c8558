/*
 * Runs a test's queued steps from inside a modal dialog's own message loop, and feeds the screen
 * the pointer, key and text input they make. Start posts a message to an invisible window before
 * the dialog opens; the loop that later dispatches it runs one step, and the next message is
 * posted only when that step has returned. The remaining helpers look at whichever window is
 * active at the time of the call, so they belong inside steps.
 */
#include "dialog_steps.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/test_driver.h"
#include "platform/gui/controls.h"
#include "platform/gui/screen.h"
#include "platform/gui/window.h"

namespace uitest {

namespace {

using Kind = platform::display::InputEvent::Kind;

constexpr UINT kRunStep = WM_APP + 1;

void Deliver(Kind kind, POINT p = {}, UINT key = 0, std::u16string_view text = {}) {
    platform::display::InputEvent e;
    e.kind = kind;
    e.x = p.x;
    e.y = p.y;
    e.key = key;
    e.text = text;
    platform::gui::Screen::Get().Deliver(e);
}

} // namespace

DialogSteps::DialogSteps() {
    // A class name can be registered only once, so the static does it for the first object and
    // later ones reuse the result.
    static const bool registered = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = &DialogSteps::Proc;
        wc.lpszClassName = u"DialogSteps";
        return RegisterClass(&wc) != 0;
    }();
    if (registered)
        m_hwnd = CreateWindowEx(0, u"DialogSteps", nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                nullptr);
    // Proc finds its object through this pointer, which is why the window must be destroyed with
    // the object.
    if (m_hwnd)
        SetWindowLongPtr(m_hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

DialogSteps::~DialogSteps() {
    if (m_hwnd)
        DestroyWindow(m_hwnd);
}

DialogSteps& DialogSteps::Then(std::function<void()> step) {
    m_steps.push_back(std::move(step));
    return *this;
}

void DialogSteps::Start() { PostMessage(m_hwnd, kRunStep, 0, 0); }

void DialogSteps::RunNext() {
    if (m_steps.empty())
        return;
    // Taken off the queue before it runs, so a step that pumps messages or adds steps neither runs
    // twice nor loses its own function.
    auto step = std::move(m_steps.front());
    m_steps.pop_front();
    m_running = true;
    step();
    m_running = false;
    if (!m_steps.empty())
        PostMessage(m_hwnd, kRunStep, 0, 0);
}

LRESULT DialogSteps::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunStep) {
        if (auto* self = reinterpret_cast<DialogSteps*>(GetWindowLongPtr(hwnd, GWL_USERDATA)))
            self->RunNext();
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND Control(int id) { return GetDlgItem(GetActiveWindow(), id); }

void TapControl(int id) {
    RECT r{};
    GetWindowRect(Control(id), &r);
    POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    Deliver(Kind::PointerDown, middle);
    Deliver(Kind::PointerUp, middle);
}

void TypeKey(UINT virtualKey) {
    Deliver(Kind::KeyDown, {}, virtualKey);
    Deliver(Kind::KeyUp, {}, virtualKey);
}

void TypeText(std::u16string_view text) { Deliver(Kind::Text, {}, 0, text); }

CString TextOf(HWND hwnd) {
    // One unit more than the length, for the terminating null that GetWindowText writes; the
    // resize then cuts the text to the count really copied.
    std::u16string text(static_cast<size_t>(GetWindowTextLength(hwnd)) + 1, u'\0');
    text.resize(static_cast<size_t>(GetWindowText(hwnd, text.data(), static_cast<int>(text.size()))));
    return CString(std::move(text));
}

bool IsChecked(int id) { return SendMessage(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

std::vector<CString> ListEntries(int id) {
    std::vector<CString> entries;
    HWND list = Control(id);
    int count = static_cast<int>(SendMessage(list, CB_GETCOUNT, 0, 0));
    // A failed CB_GETCOUNT gives CB_ERR, which is -1, so the loop does not run and the list comes
    // back empty.
    for (int i = 0; i < count; ++i) {
        std::u16string text(static_cast<size_t>(SendMessage(list, CB_GETLBTEXTLEN, i, 0)) + 1, u'\0');
        SendMessage(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        text.resize(text.size() - 1);
        entries.emplace_back(std::move(text));
    }
    return entries;
}

CString MessageBoxText() {
    HWND box = GetActiveWindow();
    // Takes the first static child with text; a static without any, such as one for an icon, is
    // passed over.
    for (HWND h = GetWindow(box, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        TCHAR cls[16];
        GetClassName(h, cls, 16);
        if (CString(cls) == WC_STATIC && GetWindowTextLength(h) > 0)
            return TextOf(h);
    }
    return CString();
}

} // namespace uitest

namespace uitest {

bool SaveScreenshot(platform::display::TestDriver& driver, const char* name) {
    // Paints still pending are carried out first, or the picture would show the windows as they
    // were before their last change.
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessage(&msg);
    std::filesystem::path folder = std::filesystem::current_path() / "artefacts";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return driver.SaveScreen(folder / name);
}

} // namespace uitest
