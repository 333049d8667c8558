// The progress bar: a position within a range drawn as the filled part of the
// bar (in blocks unless PBS_SMOOTH; upwards with PBS_VERTICAL).
#include <algorithm>
#include <utility>

#include "platform/gui/control_base.h"
#include "platform/gui/controls.h"
#include "platform/gui/imagelist.h"

namespace platform::gui {

namespace {

constexpr int kBlock = 8; // a block and the gap after it, at 96 dots per inch
constexpr int kGap = 2;

// Keeps m_low <= m_pos <= m_high: the range changes through SetRange and the position through
// SetPos, and both clamp. Painting relies on this for a filled length between nothing and the full
// bar.
class Progress : public Control {
public:
    using Control::Control;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_PAINT:
            Paint();
            return 0;
        case PBM_SETRANGE: {
            LRESULT old = MAKELONG(static_cast<WORD>(m_low), static_cast<WORD>(m_high));
            SetRange(LOWORD(lParam), HIWORD(lParam));
            return old;
        }
        case PBM_SETRANGE32: {
            // The old limits are packed into 16 bits each, so larger ones come back cut: a high
            // limit of 70000 is returned as 4464. PBM_GETRANGE can fill a PBRANGE with the full
            // values.
            LRESULT old = MAKELONG(static_cast<WORD>(m_low), static_cast<WORD>(m_high));
            SetRange(static_cast<int>(wParam), static_cast<int>(lParam));
            return old;
        }
        case PBM_GETRANGE:
            if (lParam) {
                auto* r = reinterpret_cast<PBRANGE*>(lParam);
                r->iLow = m_low;
                r->iHigh = m_high;
            }
            return wParam ? m_low : m_high;
        case PBM_SETPOS:
            return SetPos(static_cast<int>(wParam));
        case PBM_DELTAPOS:
            return SetPos(m_pos + static_cast<int>(wParam));
        case PBM_SETSTEP: {
            int old = m_step;
            m_step = static_cast<int>(wParam);
            return old;
        }
        case PBM_STEPIT: {
            // Stepping past the end starts again from the beginning.
            int next = m_pos + m_step;
            // With a range of 0 to 100 and a step of 10, position 95 gives 105 and wraps to 5.
            // Landing exactly on 100 does not wrap, so the full bar is shown once.
            if (next > m_high)
                next = m_low + (next - m_high);
            return SetPos(next);
        }
        case PBM_GETPOS:
            return m_pos;
        case PBM_SETBARCOLOR:
            return static_cast<LRESULT>(std::exchange(m_bar, static_cast<COLORREF>(lParam)));
        case PBM_SETBKCOLOR:
            return static_cast<LRESULT>(std::exchange(m_back, static_cast<COLORREF>(lParam)));
        default:
            return Default(message, wParam, lParam);
        }
    }

private:
    void SetRange(int low, int high) {
        m_low = low;
        // A high limit below the low one is raised to it, because std::clamp needs its bounds in
        // order. The range 50 to 20 becomes 50 to 50, which Paint shows as empty.
        m_high = std::max(low, high);
        m_pos = std::clamp(m_pos, m_low, m_high);
        Redraw();
    }

    // Returns the position before the change, which is the answer to the messages that move the
    // bar. A position that clamps to the present one causes no redraw.
    LRESULT SetPos(int pos) {
        int old = m_pos;
        m_pos = std::clamp(pos, m_low, m_high);
        if (m_pos != old)
            Redraw();
        return old;
    }

    void Paint() {
        ControlPaint paint(m_hwnd, Font());
        HDC hdc = paint.dc();
        RECT r = Client();
        // System brushes are shared and must not be deleted, so the same CLR_DEFAULT test decides
        // below whether to free this one.
        HBRUSH back = m_back == CLR_DEFAULT ? GetSysColorBrush(COLOR_WINDOW) : CreateSolidBrush(m_back);
        FillRect(hdc, &r, back);
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
        if (m_back != CLR_DEFAULT)
            DeleteObject(back);
        // Steps inside the one-pixel frame so that the bar does not draw over it.
        InflateRect(&r, -1, -1);
        bool vertical = (Style() & PBS_VERTICAL) != 0;
        int length = vertical ? r.bottom - r.top : r.right - r.left;
        long long span = static_cast<long long>(m_high) - m_low;
        // Worked in 64 bits because length times position can overflow an int. A length of 200 at
        // position 25 of 0 to 100 fills 50; an empty range fills nothing and avoids dividing by
        // zero.
        int filled = span > 0 ? static_cast<int>(length * (static_cast<long long>(m_pos) - m_low) / span) : 0;
        HBRUSH bar = m_bar == CLR_DEFAULT ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(m_bar);
        int block = (Style() & PBS_SMOOTH) ? filled : S(kBlock), gap = (Style() & PBS_SMOOTH) ? 0 : S(kGap);
        // At 96 dots per inch a filled length of 25 gives pieces 0 to 8, 10 to 18 and 20 to 25,
        // the last one cut short. A smooth bar is one piece as long as the filled part.
        for (int at = 0; at < filled && block > 0; at += block + gap) {
            int end = std::min(filled, at + block);
            // A vertical bar measures from the bottom edge, so it grows upwards.
            RECT piece = vertical ? RECT{r.left, r.bottom - end, r.right, r.bottom - at}
                                  : RECT{r.left + at, r.top, r.left + end, r.bottom};
            FillRect(hdc, &piece, bar);
        }
        if (m_bar != CLR_DEFAULT)
            DeleteObject(bar);
    }

    int m_low = 0;
    int m_high = 100;
    int m_pos = 0;
    int m_step = 10;
    COLORREF m_bar = CLR_DEFAULT;
    COLORREF m_back = CLR_DEFAULT;
};

} // namespace

void RegisterProgressClass() { RegisterControlClass<Progress>(PROGRESS_CLASS); }

} // namespace platform::gui
