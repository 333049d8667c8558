// The message queue: retrieval order, sending across threads, timers, modal
// loops and keyboard translation.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "test_window.h"

using namespace testgui;

namespace {

using MessageTest = GuiTest;

// Retrieves one message and dispatches it.
MSG Next() {
    // Takes messages for any window of the calling thread and waits while there are none, which
    // the timer tests rely on.
    MSG msg;
    GetMessage(&msg, nullptr, 0, 0);
    DispatchMessage(&msg);
    return msg;
}

} // namespace

// The events are raised in the reverse of the order expected, from timer to sent message, so the
// order of arrival cannot explain the result.
TEST_F(MessageTest, SentFirstThenPostedThenQuitThenPaintThenTimers) {
    HWND w = Create(WS_VISIBLE, 0, 100, 100, 100);
    driver.PumpUntilIdle();
    // Drops the messages of creating and painting the window, so that the single entry counted
    // below is the sent message. The posted ones have not reached the window yet.
    TakeLog();
    SetTimer(w, 1, 10, nullptr);
    InvalidateRect(w, nullptr, FALSE);
    PostMessage(w, WM_USER + 1, 0, 0);
    PostMessage(w, WM_USER + 2, 0, 0);
    PostQuitMessage(3);
    EXPECT_EQ(SendMessage(w, WM_USER + 9, 0, 0), 0); // handled at once
    ASSERT_EQ(TakeLog().size(), 1u);

    EXPECT_EQ(Next().message, WM_USER + 1);
    EXPECT_EQ(Next().message, WM_USER + 2);
    // A filter that leaves WM_QUIT out does not take it.
    MSG other;
    EXPECT_FALSE(PeekMessage(&other, nullptr, WM_USER, WM_USER + 100, PM_REMOVE));
    MSG quit;
    EXPECT_FALSE(GetMessage(&quit, nullptr, 0, 0));
    EXPECT_EQ(quit.message, WM_QUIT);
    EXPECT_EQ(quit.wParam, 3u);
    // Next also dispatches the paint. As long as the window stayed invalid, WM_PAINT would keep
    // coming ahead of the timer.
    EXPECT_EQ(Next().message, static_cast<UINT>(WM_PAINT));
    MSG timer = Next(); // waits until the timer is due
    EXPECT_EQ(timer.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(timer.wParam, 1u);
    EXPECT_TRUE(KillTimer(w, 1));
    EXPECT_FALSE(KillTimer(w, 1));
}

TEST_F(MessageTest, TimersRepeatAndOnlyRegisteredProceduresRun) {
    HWND w = Create(WS_VISIBLE, 0, 100, 100, 100);
    driver.PumpUntilIdle();
    SetTimer(w, 5, 10, nullptr);
    int ticks = 0;
    // Other messages may come in between, so only those of timer 5 are counted.
    while (ticks < 3) {
        MSG msg = Next();
        if (msg.message == WM_TIMER && msg.wParam == 5)
            ++ticks;
    }
    KillTimer(w, 5);

    // Static because a lambda has to be without captures to convert to TIMERPROC. The separate
    // reset covers a repeated run in the same process.
    static int called;
    called = 0;
    TIMERPROC proc = [](HWND, UINT, UINT_PTR, DWORD) { ++called; };
    // Without a window the id passed in is not used; the returned one is needed to kill the timer.
    UINT_PTR id = SetTimer(nullptr, 0, 10, proc);
    ASSERT_NE(id, 0u);
    while (called == 0)
        Next();
    // The real timer is killed first, so the count can rise above 1 only through the posted
    // message.
    KillTimer(nullptr, id);
    // A WM_TIMER made up by someone else never runs the procedure it names.
    PostMessage(w, WM_TIMER, 77, reinterpret_cast<LPARAM>(proc));
    driver.PumpUntilIdle();
    EXPECT_EQ(called, 1);
}

TEST_F(MessageTest, SendingAcrossThreadsAnswersNestedSends) {
    HWND mine = Create(WS_VISIBLE, 0, 100, 100, 100);
    std::atomic<HWND> theirs{nullptr};
    // Both threads run this handler, each for its own window, which is why theirs is atomic.
    SetHandler([&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (h == mine && m == WM_USER + 2)
            return 40 + static_cast<LRESULT>(wp);
        if (h == theirs.load() && m == WM_USER + 1)
            // While the main thread waits for this answer, ask it something.
            return SendMessage(mine, WM_USER + 2, 1, 0) + 1;
        // Runs on the worker, the owner of the window, so the quit message ends the worker's loop
        // and not the main thread's.
        if (h == theirs.load() && m == WM_DESTROY)
            PostQuitMessage(0);
        return std::nullopt;
    });
    std::thread worker([&] {
        theirs = Create(0, 0, 0, 10, 10);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0))
            DispatchMessage(&msg);
    });
    while (!theirs.load())
        std::this_thread::yield();
    // The worker answers by sending WM_USER + 2 with 1 to the main thread's window. The main
    // thread, still waiting in this call, returns 40 + 1 = 41, and the worker adds 1, which makes
    // 42. If waiting threads did not answer sends, both would hang.
    EXPECT_EQ(SendMessage(theirs, WM_USER + 1, 0, 0), 42);
    PostMessage(theirs, WM_CLOSE, 0, 0);
    worker.join();
    EXPECT_FALSE(IsWindow(theirs));

    // A thread that ends takes its windows with it.
    HWND left = nullptr;
    // The thread ends without destroying its window. The handle is dead afterwards, and sending to
    // it returns 0 instead of waiting.
    std::thread([&] { left = Create(0, 0, 0, 10, 10); }).join();
    ASSERT_NE(left, nullptr);
    EXPECT_FALSE(IsWindow(left));
    EXPECT_EQ(SendMessage(left, WM_USER + 1, 0, 0), 0);
}

TEST_F(MessageTest, ModalLoopsNestAndQuitEndsThemAll) {
    HWND w = Create(WS_VISIBLE, 0, 100, 100, 100);
    driver.PumpUntilIdle();
    std::vector<int> order;
    bool innerDone = false, outerDone = false;
    SetHandler([&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 1) {
            order.push_back(1);
            EXPECT_TRUE(platform::gui::RunModalLoop([&] { return innerDone; }));
            order.push_back(-1);
        } else if (m == WM_USER + 2) {
            order.push_back(2);
            innerDone = true;
        } else if (m == WM_USER + 3) {
            order.push_back(3);
            outerDone = true;
        }
        return std::nullopt;
    });
    PostMessage(w, WM_USER + 1, 0, 0);
    PostMessage(w, WM_USER + 2, 0, 0);
    PostMessage(w, WM_USER + 3, 0, 0);
    EXPECT_TRUE(platform::gui::RunModalLoop([&] { return outerDone; }));
    // The outer loop dispatches the first message, whose handler starts the inner loop. That one
    // takes the second message, sees its condition hold and returns before the third, which is
    // left to the outer loop. An inner loop that went on would give 1, 2, 3, -1.
    EXPECT_EQ(order, (std::vector<int>{1, 2, -1, 3}));

    // WM_QUIT inside the inner loop ends both, and stays for the main loop.
    innerDone = false;
    // Neither condition becomes true this time, so only WM_QUIT can end the loops. RunModalLoop
    // then returns FALSE, which tells a quit from a condition that was met.
    SetHandler([&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 1) {
            EXPECT_FALSE(platform::gui::RunModalLoop([&] { return innerDone; }));
        }
        return std::nullopt;
    });
    PostMessage(w, WM_USER + 1, 0, 0);
    PostQuitMessage(9);
    EXPECT_FALSE(platform::gui::RunModalLoop([] { return false; }));
    MSG msg;
    EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 9u);
}

TEST_F(MessageTest, KeysBecomeKeyAndCharacterMessages) {
    HWND w = Create(WS_VISIBLE, 0, 100, 100, 100);
    driver.PumpUntilIdle();
    // Key messages go to the window with the focus, so the test depends on this one having it.
    ASSERT_EQ(GetFocus(), w);
    TakeLog();
    driver.Key(VK_RETURN);
    driver.Type(u"a\U0001F600");
    driver.KeyDown(VK_CONTROL);
    driver.Key('C');
    driver.KeyUp(VK_CONTROL);
    std::vector<std::pair<UINT, WPARAM>> keys;
    for (const auto& s : TakeLog())
        if (s.message == WM_KEYDOWN || s.message == WM_KEYUP || s.message == WM_CHAR)
            keys.emplace_back(s.message, s.wParam);
    // Typed text arrives as WM_CHAR alone, one for each UTF-16 unit: U+1F600 becomes 0xD83D and
    // 0xDE00. With Ctrl held, C gives the control character 'C' - 64 = 3, and Ctrl itself gives no
    // character.
    std::vector<std::pair<UINT, WPARAM>> expected{
        {WM_KEYDOWN, VK_RETURN},  {WM_CHAR, u'\r'},      {WM_KEYUP, VK_RETURN},
        {WM_CHAR, u'a'},          {WM_CHAR, 0xD83D},     {WM_CHAR, 0xDE00},
        {WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'C'},     {WM_CHAR, 3},
        {WM_KEYUP, 'C'},          {WM_KEYUP, VK_CONTROL}};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
}
