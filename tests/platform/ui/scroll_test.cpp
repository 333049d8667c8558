// A window's own scroll bar (WS_VSCROLL): its range, page and position by
// SetScrollInfo and GetScrollInfo, and the SB_ codes the stylus sends on its
// arrows, its track and its thumb, with the window scrolling as a program's
// window does.
#include <gtest/gtest.h>

#include <vector>

#include "control_host.h"
#include "platform/gui/scroll_bar.h"

using namespace testui;

namespace {

// A view that scrolls as the program's views do: it moves its position by
// the code it hears, and keeps what it heard.
class ScrolledView {
public:
    // Each test builds its own view, but the function-local static registers the window class a
    // single time per process, as a second registration under the same name would fail.
    ScrolledView() {
        static const bool registered = [] {
            WNDCLASS wc;
            wc.lpfnWndProc = &ScrolledView::Proc;
            wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
            wc.lpszClassName = u"TestScrolledView";
            return RegisterClass(&wc) != 0;
        }();
        if (registered)
            hwnd = CreateWindowEx(0, u"TestScrolledView", nullptr, WS_POPUP | WS_VISIBLE | WS_VSCROLL,
                                  Scaled(20), Scaled(40), Scaled(200), Scaled(220), nullptr, nullptr, nullptr,
                                  nullptr);
        // Proc finds its object through this value. Messages that arrive during CreateWindowEx
        // still see null there and go to DefWindowProc.
        SetWindowLongPtr(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ScrolledView() { DestroyWindow(hwnd); }

    struct Heard {
        WORD code;
        int trackPos; // SIF_TRACKPOS while the code was handled
        bool operator==(const Heard&) const = default;
    };

    HWND hwnd = nullptr;
    std::vector<Heard> heard;

    // SIF_ALL also asks for nTrackPos, so this one call serves the scrolling in Proc as well as
    // the checks in the tests.
    SCROLLINFO Info() const {
        SCROLLINFO si;
        si.fMask = SIF_ALL;
        GetScrollInfo(hwnd, SB_VERT, &si);
        return si;
    }

private:
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<ScrolledView*>(GetWindowLongPtr(hwnd, GWL_USERDATA));
        if (message != WM_VSCROLL || !self)
            return DefWindowProc(hwnd, message, wParam, lParam);
        // Read before the view moves, so a recorded trackPos belongs to the moment the code
        // arrived: a line down from 0 is heard as {SB_LINEDOWN, 0}, and the SB_ENDSCROLL after it
        // carries 1.
        SCROLLINFO si = self->Info();
        WORD code = LOWORD(wParam);
        self->heard.push_back(Heard{code, si.nTrackPos});
        int page = static_cast<int>(si.nPage);
        int pos = si.nPos;
        switch (code) {
        case SB_LINEUP:
            pos -= 1;
            break;
        case SB_LINEDOWN:
            pos += 1;
            break;
        case SB_PAGEUP:
            pos -= page;
            break;
        case SB_PAGEDOWN:
            pos += page;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // Taken from the scroll info and not from the high word of wParam, which has room for
            // just 16 bits.
            pos = si.nTrackPos;
            break;
        case SB_TOP:
            pos = si.nMin;
            break;
        case SB_BOTTOM:
            pos = si.nMax;
            break;
        // SB_ENDSCROLL ends up here: it is recorded above but moves nothing.
        default:
            return 0;
        }
        // The new position is not clamped here. A page up from 5 with a page of 10 passes -5, and
        // keeping it in the range is left to the bar.
        SetScrollPos(hwnd, SB_VERT, pos, TRUE);
        return 0;
    }
};

class ScrollTest : public UiTest {
protected:
    // Range, page and position go in one call, so the position is limited by the new range and
    // page, not by those of the case before. Pumping until idle lets the repaint finish before
    // pixels or sizes are read.
    void SetInfo(int min, int max, UINT page, int pos, UINT extra = 0) {
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | extra;
        si.nMin = min;
        si.nMax = max;
        si.nPage = page;
        si.nPos = pos;
        SetScrollInfo(view.hwnd, SB_VERT, &si, TRUE);
        driver.PumpUntilIdle();
    }
    // The bar's parts on the screen.
    RECT Bar() const {
        // The bar lies outside the client area, directly to its right, so the client's right edge
        // is the bar's left one. This holds only while the bar is shown.
        RECT client = ClientOf(view.hwnd);
        MapWindowPoints(view.hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
        return RECT{client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom};
    }
    // The arrows are square, so the bar's width is also the length of each arrow.
    int Arrow() const { return Bar().right - Bar().left; }
    // The thumb's rectangle for a position, as the bar lays it out.
    RECT Thumb(const SCROLLINFO& si) const {
        RECT b = Bar();
        int track = b.bottom - b.top - 2 * Arrow();
        // The thumb takes the page's share of the track, a tenth for 0 to 99 with a page of 10,
        // but is never shorter than an arrow. The product needs 64 bits, as a page of 100000000
        // times a few hundred pixels overflows an int.
        int thumb = std::max(Arrow(), static_cast<int>(track * static_cast<long long>(si.nPage) /
                                                       (static_cast<long long>(si.nMax) - si.nMin + 1)));
        // The number of steps from the first position to the last page's: 99 - 0 - 10 + 1 = 90, so
        // position 90 puts the thumb at the track's end. The page must be smaller than the range,
        // or the division below is by zero.
        long long span = static_cast<long long>(si.nMax) - si.nMin - static_cast<int>(si.nPage) + 1;
        int offset = static_cast<int>((track - thumb) * (static_cast<long long>(si.nPos) - si.nMin) / span);
        return RECT{b.left, b.top + Arrow() + offset, b.right, b.top + Arrow() + offset + thumb};
    }

    // The base's driver is constructed before this member and destroyed after it, so the window
    // exists only while the driver does.
    ScrolledView view;
};

using Heard = ScrolledView::Heard;

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace that
// encloses ScrolledView.
void PrintTo(const Heard& h, std::ostream* os) { *os << '{' << h.code << ", " << h.trackPos << '}'; }

} // namespace

// The highest position is max - page + 1: for -50 to 49 with a page of 20 that is 30, so 40 comes
// back as 30. The cases share one window, and the SetScrollPos case relies on the range and the
// disabled bar left by the case before it.
TEST_F(ScrollTest, TheInfoKeepsThePositionInTheRangeAndTheBarShowsWhileThereIsSomethingToScroll) {
    struct Case {
        const char* name;
        int min, max;
        UINT page;
        int pos;
        UINT extra;
        int expectedPos;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"inside the range", 0, 99, 10, 50, 0, 50, true},
        {"past the last page", 0, 99, 10, 500, 0, 90, true},
        {"before the start", 0, 99, 10, -5, 0, 0, true},
        {"a range from below zero", -50, 49, 20, 40, 0, 30, true},
        {"all of it on one page", 0, 99, 100, 20, 0, 0, false},
        {"on one page, kept disabled", 0, 99, 100, 20, SIF_DISABLENOSCROLL, 0, true},
        {"a position alone keeps the bar kept", 0, 99, 100, 0, ~0u, 0, true},
        {"no range", 0, 0, 0, 0, 0, 0, false},
        {"the 32-bit range", 0, 2000000000, 100000000, 1950000000, 0, 1900000001, true},
    };
    // The popup has no border, so its window width equals the client width without a bar.
    const int fullWidth = ScreenRectOf(view.hwnd).right - ScreenRectOf(view.hwnd).left;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.extra == ~0u) // SetScrollPos alone, on the bar as it is
            SetScrollPos(view.hwnd, SB_VERT, c.pos, TRUE);
        else
            SetInfo(c.min, c.max, c.page, c.pos, c.extra);
        SCROLLINFO si = view.Info();
        EXPECT_EQ(si.nMin, c.min);
        EXPECT_EQ(si.nMax, c.max);
        EXPECT_EQ(si.nPos, c.expectedPos);
        EXPECT_EQ(GetScrollPos(view.hwnd, SB_VERT), c.expectedPos);
        bool shown = (GetWindowLong(view.hwnd, GWL_STYLE) & WS_VSCROLL) != 0;
        EXPECT_EQ(shown, c.shown);
        // The bar takes its width from the client area.
        EXPECT_EQ(ClientOf(view.hwnd).right, fullWidth - (c.shown ? GetSystemMetrics(SM_CXVSCROLL) : 0));
    }
}

// The taps build on each other, with the position going 0, 1, 2, 1, 11, 1, so their order matters.
// Each tap must give one scroll code and then SB_ENDSCROLL.
TEST_F(ScrollTest, TheStylusOnTheArrowsTrackAndThumbScrollsTheWindow) {
    SetInfo(0, 99, 10, 0);
    RECT bar = Bar();
    int x = Center(bar).x;
    struct Case {
        const char* name;
        POINT at;
        std::vector<Heard> heard;
        int pos;
    };
    const std::vector<Case> cases = {
        {"the lower arrow", POINT{x, bar.bottom - Arrow() / 2}, {{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 1}}, 1},
        {"the lower arrow again",
         POINT{x, bar.bottom - Arrow() / 2},
         {{SB_LINEDOWN, 1}, {SB_ENDSCROLL, 2}},
         2},
        {"the upper arrow", POINT{x, bar.top + Arrow() / 2}, {{SB_LINEUP, 2}, {SB_ENDSCROLL, 1}}, 1},
        {"the track below the thumb",
         POINT{x, bar.bottom - Arrow() - 2},
         {{SB_PAGEDOWN, 1}, {SB_ENDSCROLL, 11}},
         11},
        {"the track above the thumb",
         POINT{x, bar.top + Arrow() + 1},
         {{SB_PAGEUP, 11}, {SB_ENDSCROLL, 1}},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.heard.clear();
        TapThroughLoop(driver, c.at);
        EXPECT_EQ(view.heard, c.heard);
        EXPECT_EQ(view.Info().nPos, c.pos);
    }
    // The thumb dragged to the end of the track: the window follows the
    // track position, which is the last page's at the end.
    RECT thumb = Thumb(view.Info());
    // The drag starts from position 1, where the last tap left the view, and ends below the bar,
    // so the track position has to stop at 90.
    view.heard.clear();
    DragThroughLoop(driver, Center(thumb), POINT{x, bar.bottom + Scaled(30)}, 5);
    // At least two track codes, then SB_THUMBPOSITION and SB_ENDSCROLL. The assertion also guards
    // the indexing from the end below.
    ASSERT_GE(view.heard.size(), 4u);
    int last = -1;
    size_t tracks = 0;
    for (const Heard& h : view.heard)
        if (h.code == SB_THUMBTRACK) {
            ++tracks;
            EXPECT_GE(h.trackPos, last);
            last = h.trackPos;
        }
    EXPECT_EQ(tracks, view.heard.size() - 2);
    EXPECT_EQ(last, 90);
    EXPECT_EQ(view.heard[view.heard.size() - 2], (Heard{SB_THUMBPOSITION, 90}));
    EXPECT_EQ(view.heard.back().code, SB_ENDSCROLL);
    EXPECT_EQ(view.Info().nPos, 90);
    // The thumb is drawn at the bottom of the track now.
    POINT oldMiddle = Center(thumb), newMiddle = Center(Thumb(view.Info()));
    // The first rectangle was computed before the drag, so its middle must now show bare track.
    EXPECT_EQ(driver.Pixel(oldMiddle.x, oldMiddle.y), GetSysColor(COLOR_SCROLLBAR));
    EXPECT_EQ(driver.Pixel(newMiddle.x, newMiddle.y), GetSysColor(COLOR_BTNFACE));
}

TEST_F(ScrollTest, ThumbTrackingGivesTheWhole32BitPositionThroughTheTrackPosition) {
    SetInfo(0, 2000000000, 100000000, 0);
    RECT bar = Bar();
    RECT thumb = Thumb(view.Info());
    // Half-way down the track.
    int track = bar.bottom - bar.top - 2 * Arrow() - (thumb.bottom - thumb.top);
    // Here track is the thumb's free travel, without its own length, so half of it stands for half
    // of the 1900000001 positions.
    DragThroughLoop(driver, Center(thumb), POINT{Center(thumb).x, Center(thumb).y + track / 2}, 2);
    ASSERT_GE(view.heard.size(), 3u);
    const Heard& position = view.heard[view.heard.size() - 2];
    EXPECT_EQ(position.code, SB_THUMBPOSITION);
    // Far beyond what the 16 bits of the message hold, and near the middle.
    EXPECT_NEAR(position.trackPos, 950000000, 950000000 / track + 1);
    EXPECT_EQ(view.Info().nPos, position.trackPos);
}
