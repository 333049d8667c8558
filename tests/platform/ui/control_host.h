// A window that holds controls for the controls' tests, as a dialog would
// hold them: it hears their notifications, answers their WM_CTLCOLOR*
// questions with the colours a test gives, and reads what they draw.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/gui/afx_frame.h"
#include "platform/gui/controls.h"
#include "platform/gui/gdi.h"
#include "ui_test.h"

namespace testui {

struct Notification {
    int id = 0;
    UINT code = 0;
    bool operator==(const Notification&) const = default;
};
inline void PrintTo(const Notification& n, std::ostream* os) {
    *os << '{' << n.id << ", " << static_cast<int>(n.code) << '}';
}

// The colours the host answers to one WM_CTLCOLOR* message.
struct HostColors {
    COLORREF text = 0;
    COLORREF back = 0;
};

class ControlHost {
public:
    ControlHost();
    ~ControlHost();
    ControlHost(const ControlHost&) = delete;
    ControlHost& operator=(const ControlHost&) = delete;

    HWND hwnd() const { return m_hwnd; }
    // A child control at a place of the host's client area, after the others
    // in the order of tabs and groups.
    HWND Add(LPCTSTR cls, LPCTSTR text, DWORD style, RECT place, int id);

    // The WM_COMMAND codes and WM_NOTIFY codes the controls sent, in order.
    std::vector<Notification> heard;
    std::vector<Notification> Heard(int id) const;
    // The WM_VSCROLL codes the host heard, with the position they carried.
    std::vector<std::pair<WORD, int>> scrolled;
    // The answer to UDN_DELTAPOS: non-zero refuses the step.
    LRESULT deltaPosAnswer = 0;
    // The answers to WM_CTLCOLOR* messages, by message.
    std::map<UINT, HostColors> colors;

private:
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hwnd = nullptr;
    std::map<UINT, HBRUSH> m_brushes;
};

// A press that a control follows in a loop of its own (a scroll bar, a
// list): the moves and the release are queued by steps that run inside that
// loop, as the display would hand them in; pumps until idle after.
void DragThroughLoop(platform::display::TestDriver& driver, POINT from, POINT to, int steps = 4);
inline void TapThroughLoop(platform::display::TestDriver& driver, POINT at) {
    DragThroughLoop(driver, at, at, 0);
}

// A test whose dialogs and boxes a frame window owns, as the program's main
// window owns them; the screen gets its portrait size back afterwards.
class OwnerTest : public UiTest {
protected:
    void SetUp() override;
    void TearDown() override;
    CFrameWnd* frame = nullptr; // deletes itself with its window
};

// The control's rectangle in its parent's client area.
RECT PlaceOf(HWND control);

// The screen as composed once, read by windows' client points (the driver's
// own reads compose the screen again for each pixel).
class Shot {
public:
    explicit Shot(platform::display::TestDriver& driver) : m_screen(driver.Screen()) {}
    COLORREF Pixel(HWND hwnd, int clientX, int clientY) const;
    // How many client pixels of a part of the window pass the test.
    template <class Test> int Count(HWND hwnd, RECT part, Test test) const {
        int n = 0;
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x)
                n += test(Pixel(hwnd, x, y)) ? 1 : 0;
        return n;
    }

private:
    const platform::gui::Surface& m_screen;
};
RECT ClientOf(HWND hwnd);
// Lengths at 96 dots per inch made the screen's.
int Scaled(int v);
RECT Scaled(RECT r);
// Dark: ink of black text, as against the light faces and grey ink.
bool IsDark(COLORREF c);

} // namespace testui
