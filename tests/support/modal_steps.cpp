#include "modal_steps.h"

#include <system_error>

#include "platform/display/display.h"
#include "platform/display/test_driver.h"
#include "platform/gui/controls.h"
#include "platform/gui/screen.h"
#include "platform/gui/window.h"

namespace modal {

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

void QueueDown(POINT p) { Deliver(Kind::PointerDown, p); }
void QueueUp(POINT p) { Deliver(Kind::PointerUp, p); }
void QueueMove(POINT p) { Deliver(Kind::PointerMove, p); }

void QueueTap(POINT p) {
    QueueDown(p);
    QueueUp(p);
}

void QueueHold(POINT p) {
    Deliver(Kind::HoldDown, p);
    QueueUp(p);
}

void QueueKey(UINT vk) {
    QueueKeyDown(vk);
    QueueKeyUp(vk);
}

void QueueKeyDown(UINT vk) { Deliver(Kind::KeyDown, {}, vk); }
void QueueKeyUp(UINT vk) { Deliver(Kind::KeyUp, {}, vk); }

void QueueText(std::u16string_view text) { Deliver(Kind::Text, {}, 0, text); }

POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

RECT ScreenRectOf(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

POINT ControlCenter(HWND dialog, int id) { return Center(ScreenRectOf(GetDlgItem(dialog, id))); }

Script::Script() {
    static const bool registered = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = &Script::Proc;
        wc.lpszClassName = u"TestScript";
        return RegisterClass(&wc) != 0;
    }();
    if (registered)
        m_hwnd =
            CreateWindowEx(0, u"TestScript", nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, this);
    if (m_hwnd)
        SetWindowLongPtr(m_hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Script::~Script() {
    if (m_hwnd)
        DestroyWindow(m_hwnd);
}

Script& Script::Then(std::function<void()> step) {
    m_steps.push_back(std::move(step));
    return *this;
}

void Script::Start() { PostMessage(m_hwnd, kRunStep, 0, 0); }

void Script::RunNext() {
    if (m_steps.empty())
        return;
    auto step = std::move(m_steps.front());
    m_steps.pop_front();
    m_running = true;
    step();
    m_running = false;
    if (!m_steps.empty())
        PostMessage(m_hwnd, kRunStep, 0, 0);
}

LRESULT Script::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunStep) {
        if (auto* self = reinterpret_cast<Script*>(GetWindowLongPtr(hwnd, GWL_USERDATA)))
            self->RunNext();
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

CString TextOf(HWND hwnd) {
    std::u16string text(static_cast<size_t>(GetWindowTextLength(hwnd)) + 1, u'\0');
    text.resize(static_cast<size_t>(GetWindowText(hwnd, text.data(), static_cast<int>(text.size()))));
    return CString(std::move(text));
}

CString ItemText(HWND dialog, int id) { return TextOf(GetDlgItem(dialog, id)); }

bool IsChecked(HWND dialog, int id) {
    return SendMessage(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

namespace {

CString ComboEntry(HWND combo, LRESULT index) {
    std::u16string text(
        static_cast<size_t>(SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0)) + 1, u'\0');
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(text.size() - 1);
    return CString(std::move(text));
}

} // namespace

std::vector<CString> ListEntries(HWND dialog, int id) {
    std::vector<CString> entries;
    HWND combo = GetDlgItem(dialog, id);
    const LRESULT count = SendMessage(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        entries.push_back(ComboEntry(combo, i));
    return entries;
}

CString ComboText(HWND dialog, int id) {
    HWND combo = GetDlgItem(dialog, id);
    const LRESULT chosen = SendMessage(combo, CB_GETCURSEL, 0, 0);
    return chosen < 0 ? CString() : ComboEntry(combo, chosen);
}

CString MessageBoxText(HWND box) {
    for (HWND h = GetWindow(box, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        TCHAR cls[16];
        GetClassName(h, cls, 16);
        if (CString(cls) == WC_STATIC && GetWindowTextLength(h) > 0)
            return TextOf(h);
    }
    return CString();
}

void PaintPending() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessage(&msg);
    platform::gui::Screen::Get().Compose();
}

std::filesystem::path Artefact(const char* name) {
    std::filesystem::path folder = std::filesystem::current_path() / "artefacts";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::path file = folder / name;
    std::filesystem::remove(file, ec);
    return file;
}

bool SaveScreenshot(platform::display::TestDriver& driver, const char* name) {
    PaintPending();
    return driver.SaveScreen(Artefact(name));
}

} // namespace modal
