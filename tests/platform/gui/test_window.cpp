/*
 * Registers a window class whose procedure logs each message, offers it to the handler the test
 * has set, and falls back to DefWindowProc when that gives no answer. The log and the handler are
 * shared by all test windows and guarded by one lock, because windows may live on different
 * threads. TakeLog empties the log, so a test calls it once before the step it wants to observe
 * and again after it.
 */
#include "test_window.h"

#include <algorithm>

#include "platform/gui/gdi.h"

namespace testgui {

namespace {

std::mutex g_lock;
std::vector<Seen> g_log;
Handler g_handler;

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Handler handler;
    {
        std::lock_guard guard(g_lock);
        g_log.push_back(Seen{hwnd, message, wParam, lParam});
        // Copied under the lock but called after its release: a handler may send messages and so
        // enter this procedure again, which would deadlock on the held mutex.
        handler = g_handler;
    }
    if (handler)
        if (auto answer = handler(hwnd, message, wParam, lParam))
            return *answer;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace

LPCTSTR TestClass() {
    // The initializer of a local static runs once, even when several threads create windows.
    static const bool registered = [] {
        WNDCLASS wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = RecordingProc;
        wc.cbWndExtra = 16;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = u"TestWindow";
        return RegisterClass(&wc) != 0;
    }();
    return registered ? u"TestWindow" : nullptr;
}

void SetHandler(Handler handler) {
    std::lock_guard guard(g_lock);
    g_handler = std::move(handler);
}

std::vector<Seen> TakeLog() {
    std::lock_guard guard(g_lock);
    std::vector<Seen> log;
    log.swap(g_log);
    return log;
}

std::vector<std::pair<HWND, UINT>> Filter(const std::vector<Seen>& log,
                                          std::initializer_list<UINT> messages) {
    std::vector<std::pair<HWND, UINT>> out;
    for (const auto& s : log)
        if (std::find(messages.begin(), messages.end(), s.message) != messages.end())
            out.emplace_back(s.hwnd, s.message);
    return out;
}

HWND Create(DWORD style, int x, int y, int w, int h, HWND parent, int id, DWORD exStyle) {
    return CreateWindowEx(exStyle, TestClass(), u"test", style, x, y, w, h, parent,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

} // namespace testgui
