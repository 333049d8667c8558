// The up-down control: a 32-bit position within a range (the range may run
// downwards), changed by taps on its halves (repeating while held) and, with
// UDS_ARROWKEYS, by the arrow keys in its buddy. With UDS_SETBUDDYINT the
// buddy shows the position as text, and the buddy's text is read back before
// each step. The parent may refuse a step (UDN_DELTAPOS) and hears WM_VSCROLL
// (WM_HSCROLL with UDS_HORZ) with SB_THUMBPOSITION after it.
#include <algorithm>
#include <map>

#include "platform/gui/control_base.h"
#include "platform/gui/controls.h"
#include "platform/gui/glyphs.h"
#include "platform/gui/scroll_bar.h"

namespace platform::gui {

namespace {

constexpr UINT_PTR kRepeatTimer = 1;
// The press itself steps once. The first timer tick follows after 500 ms and re-arms the timer at
// 100 ms, so a held button steps at about 0, 500, 600 and 700 ms.
constexpr UINT kFirstRepeatMs = 500;
constexpr UINT kRepeatMs = 100;

// Base 16 ignores the thousands flag and prints the bit pattern with at least four digits: 10
// gives 0x000A, and -1 gives 0xFFFFFFFF.
CString NumberText(int value, int base, bool thousands) {
    CString t;
    if (base == 16) {
        t.Format(u"0x%04X", static_cast<unsigned>(value));
        return t;
    }
    t.Format(u"%d", value);
    if (!thousands)
        return t;
    int digitsStart = value < 0 ? 1 : 0;
    // Working from the right keeps the smaller indexes valid after an insert. "-1234567" has
    // length 8, so commas go in at 5 and then at 2, giving "-1,234,567". digitsStart stops "-123"
    // from becoming "-,123".
    for (int i = t.GetLength() - 3; i > digitsStart; i -= 3)
        t.Insert(i, u',');
    return t;
}

// The number in a buddy's text (thousands separators allowed), up to the
// 32 bits' magnitude; FALSE when there is none.
bool ParseNumber(const CString& text, int base, long long* out) {
    CString t = text;
    t.Remove(u',');
    t.Trim();
    if (t.IsEmpty())
        return false;
    const TCHAR* p = t.GetString();
    bool negative = false;
    if (*p == u'-' || *p == u'+')
        negative = *p++ == u'-';
    if (base == 16 && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X'))
        p += 2;
    long long value = 0;
    bool any = false;
    for (; *p; ++p) {
        int d = *p >= u'0' && *p <= u'9'                 ? *p - u'0'
                : base == 16 && *p >= u'a' && *p <= u'f' ? *p - u'a' + 10
                : base == 16 && *p >= u'A' && *p <= u'F' ? *p - u'A' + 10
                                                         : -1;
        if (d < 0)
            return false;
        value = value * base + d;
        if (value > 0xFFFFFFFFLL)
            return false;
        any = true;
    }
    *out = negative ? -value : value;
    return any;
}

class UpDown;

// Buddies whose arrow keys step an up-down: their own procedure, kept to
// call on.
std::map<HWND, std::pair<UpDown*, WNDPROC>>& Buddies() {
    // Allocated once and not deleted, so no destructor runs for the map at exit and a late
    // BuddyProc or ~UpDown still finds it.
    static auto* buddies = new std::map<HWND, std::pair<UpDown*, WNDPROC>>; // the user-interface thread's
    return *buddies;
}

// Declared ahead of the class because SetBuddy installs this procedure and later compares the
// buddy's current one with it.
LRESULT BuddyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

class UpDown : public Control {
public:
    using Control::Control;
    // Takes this object out of Buddies(), where BuddyProc would otherwise call a deleted up-down
    // at the next arrow key.
    ~UpDown() override { SetBuddy(nullptr); }

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_CREATE:
            if (Style() & UDS_AUTOBUDDY)
                SetBuddy(PreviousSibling());
            return 0;
        case WM_PAINT:
            Paint();
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            // The value is at once the direction for Step and the half that Paint shows as
            // pressed; 0 means nothing is held.
            m_pressed = InUpperPart(p) ? 1 : -1;
            SetCapture(m_hwnd);
            Step(m_pressed);
            SetTimer(m_hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
            Redraw();
            return 0;
        }
        case WM_TIMER:
            // Step lets the parent's handlers run, and they can end the press. A tick that still
            // arrives then finds m_pressed at 0 and does nothing.
            if (wParam == kRepeatTimer && m_pressed) {
                // Setting a timer with the same window and id replaces the running one, which is
                // how the 500 ms wait turns into the 100 ms repeat.
                SetTimer(m_hwnd, kRepeatTimer, kRepeatMs, nullptr);
                Step(m_pressed);
            }
            return 0;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            if (m_pressed) {
                // Cleared before ReleaseCapture, which brings WM_CAPTURECHANGED back to this case.
                // The nested call then finds 0, so SB_ENDSCROLL goes out once per press.
                m_pressed = 0;
                KillTimer(m_hwnd, kRepeatTimer);
                // On WM_CAPTURECHANGED another window may already hold the capture, and that one
                // must keep it.
                if (GetCapture() == m_hwnd)
                    ReleaseCapture();
                Scrolled(SB_ENDSCROLL);
                Redraw();
            }
            return 0;
        case UDM_SETRANGE:
            // The low word is the upper end and the high word the lower one: MAKELONG(100, 0) sets
            // 0 to 100. The casts to SHORT keep negative ends negative.
            SetRange(static_cast<SHORT>(HIWORD(lParam)), static_cast<SHORT>(LOWORD(lParam)));
            return 0;
        case UDM_GETRANGE:
            // Packed as UDM_SETRANGE takes it, with 16 bits for each end; ends beyond that come
            // back whole through UDM_GETRANGE32.
            return MAKELONG(static_cast<WORD>(m_upper), static_cast<WORD>(m_lower));
        case UDM_SETRANGE32:
            SetRange(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case UDM_GETRANGE32:
            if (wParam)
                *reinterpret_cast<int*>(wParam) = m_lower;
            if (lParam)
                *reinterpret_cast<int*>(lParam) = m_upper;
            return 0;
        case UDM_SETPOS:
            return SetPos(static_cast<SHORT>(LOWORD(lParam)));
        case UDM_SETPOS32:
            return SetPos(static_cast<int>(lParam));
        case UDM_GETPOS: {
            bool ok = ReadBuddy();
            // A high word of 1 says that the buddy's text is no number; the low word is then the
            // last good position.
            return MAKELONG(static_cast<WORD>(m_pos), ok ? 0 : 1);
        }
        case UDM_GETPOS32: {
            bool ok = ReadBuddy();
            // The caller's flag means failure, the reverse of what ReadBuddy returns.
            if (lParam)
                *reinterpret_cast<BOOL*>(lParam) = ok ? FALSE : TRUE;
            return m_pos;
        }
        case UDM_SETBUDDY: {
            HWND old = m_buddy;
            SetBuddy(reinterpret_cast<HWND>(wParam));
            return reinterpret_cast<LRESULT>(old);
        }
        case UDM_GETBUDDY:
            return reinterpret_cast<LRESULT>(m_buddy);
        case UDM_SETBASE: {
            if (wParam != 10 && wParam != 16)
                return 0;
            int old = m_base;
            m_base = static_cast<int>(wParam);
            // Rewrites the unchanged position in the new base, since ReadBuddy would otherwise
            // parse the old digits by the new rules: "100" would become 256.
            ShowInBuddy();
            return old;
        }
        case UDM_GETBASE:
            return m_base;
        case UDM_SETACCEL:
            return TRUE;
        default:
            return Default(message, wParam, lParam);
        }
    }

    // Called by the buddy's procedure for its arrow keys: those along the
    // control step it; FALSE for the others, which stay the buddy's (the
    // caret keys of an edit).
    bool ArrowKey(UINT vk) {
        bool horizontal = (Style() & UDS_HORZ) != 0;
        if ((!horizontal && vk == VK_UP) || (horizontal && vk == VK_RIGHT))
            Step(1);
        else if ((!horizontal && vk == VK_DOWN) || (horizontal && vk == VK_LEFT))
            Step(-1);
        else
            return false;
        Scrolled(SB_ENDSCROLL);
        return true;
    }

private:
    // The sibling made just before this control (handles grow with creation).
    HWND PreviousSibling() const {
        HWND best = nullptr;
        // Sibling order follows stacking and can change, so the whole list is searched for the
        // highest handle below our own. Among 10, 14 and 20, a control with handle 18 picks 14.
        for (HWND h = GetWindow(m_hwnd, GW_HWNDFIRST); h; h = GetWindow(h, GW_HWNDNEXT))
            if (h < m_hwnd && (!best || h > best))
                best = h;
        return best;
    }

    // With UDS_HORZ the right half is the upper one. The split is the one Paint draws: at a height
    // of 21 the middle is 10, so rows 0 to 9 count up and row 10 onwards counts down.
    bool InUpperPart(POINT p) const {
        RECT r = Client();
        if (Style() & UDS_HORZ)
            return p.x >= (r.left + r.right) / 2;
        return p.y < (r.top + r.bottom) / 2;
    }

    void SetBuddy(HWND buddy) {
        // Setting the same buddy again redoes the layout and leaves the hook and the text alone.
        if (buddy && buddy == m_buddy) {
            Align();
            return;
        }
        if (m_buddy) {
            auto it = Buddies().find(m_buddy);
            // Another up-down may have taken over the entry for the same buddy since; its hook
            // must stay.
            if (it != Buddies().end() && it->second.first == this) {
                // Unhooked only when no one subclassed the buddy after us;
                // otherwise our procedure stays in its chain and just passes on.
                auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtr(m_buddy, GWL_WNDPROC));
                if (current == &BuddyProc) {
                    SetWindowLongPtr(m_buddy, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.second));
                    Buddies().erase(it);
                } else {
                    // The entry itself stays, because BuddyProc still needs the saved procedure to
                    // pass messages on.
                    it->second.first = nullptr;
                }
            }
        }
        m_buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
        if (!m_buddy)
            return;
        if (Style() & UDS_ARROWKEYS) {
            auto it = Buddies().find(m_buddy);
            // An entry means that BuddyProc is already in the buddy's chain. Hooking again would
            // save a procedure that leads back to BuddyProc, and the calls would never end.
            if (it != Buddies().end()) {
                it->second.first = this;
            } else {
                auto old = reinterpret_cast<WNDPROC>(
                    SetWindowLongPtr(m_buddy, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&BuddyProc)));
                Buddies()[m_buddy] = {this, old};
            }
        }
        Align();
        ShowInBuddy();
    }

    // UDS_ALIGNRIGHT or LEFT: the control sits on that edge of the buddy,
    // which gives up the room.
    void Align() {
        DWORD style = Style();
        if (!(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)))
            return;
        HWND parent = GetParent(m_hwnd);
        RECT b, self;
        GetWindowRect(m_buddy, &b);
        GetWindowRect(m_hwnd, &self);
        // MoveWindow takes a child's position in its parent's client coordinates, while
        // GetWindowRect gives screen ones. The count of 2 treats the rectangle as its two corner
        // points.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
        int width = self.right - self.left;
        int height = b.bottom - b.top;
        if (style & UDS_ALIGNRIGHT) {
            // The control keeps its width and takes the buddy's height. With a buddy from 10 to
            // 110 and a control 16 wide, the buddy shrinks to 84 and the control covers 94 to 110.
            MoveWindow(m_buddy, b.left, b.top, std::max(0, static_cast<int>(b.right - b.left - width)),
                       height, TRUE);
            MoveWindow(m_hwnd, b.right - width, b.top, width, height, TRUE);
        } else {
            MoveWindow(m_buddy, b.left + width, b.top,
                       std::max(0, static_cast<int>(b.right - b.left - width)), height, TRUE);
            MoveWindow(m_hwnd, b.left, b.top, width, height, TRUE);
        }
    }

    bool ReadBuddy() {
        if (!m_buddy || !(Style() & UDS_SETBUDDYINT))
            return true;
        int n = GetWindowTextLength(m_buddy);
        CString text;
        GetWindowText(m_buddy, text.GetBuffer(n + 1), n + 1);
        text.ReleaseBuffer();
        long long value;
        if (!ParseNumber(text, m_base, &value))
            return false;
        m_pos = Clamp(value);
        return true;
    }

    void ShowInBuddy() {
        if (m_buddy && (Style() & UDS_SETBUDDYINT))
            SetWindowText(m_buddy, NumberText(m_pos, m_base, !(Style() & UDS_NOTHOUSANDS)));
    }

    int Clamp(long long value) const {
        return static_cast<int>(
            std::clamp<long long>(value, std::min(m_lower, m_upper), std::max(m_lower, m_upper)));
    }

    void SetRange(int lower, int upper) {
        m_lower = lower;
        m_upper = upper;
        m_pos = Clamp(m_pos);
    }

    LRESULT SetPos(int pos) {
        int old = m_pos;
        m_pos = Clamp(pos);
        ShowInBuddy();
        return old;
    }

    // One step towards the upper end (direction 1) or the lower (-1): on a
    // range that runs downwards "up" counts down.
    void Step(int direction) {
        ReadBuddy();
        int delta = m_lower <= m_upper ? direction : -direction;
        long long next = static_cast<long long>(m_pos) + delta;
        int low = std::min(m_lower, m_upper), high = std::max(m_lower, m_upper);
        if (next < low || next > high) {
            if (!(Style() & UDS_WRAP)) {
                ShowInBuddy(); // a number typed past the end shows as the end
                return;
            }
            next = next < low ? high : low;
        }
        NMUPDOWN note;
        note.hdr.hwndFrom = m_hwnd;
        note.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_hwnd));
        note.hdr.code = UDN_DELTAPOS;
        note.iPos = m_pos;
        note.iDelta = delta;
        if (SendMessage(GetParent(m_hwnd), WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note)))
            return;
        m_pos = static_cast<int>(next);
        ShowInBuddy();
        Scrolled(SB_THUMBPOSITION);
    }

    void Scrolled(WORD code) {
        UINT message = (Style() & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
        // The message has room for 16 bits of the position; a parent with a wider range has to ask
        // with UDM_GETPOS32. The control's handle in lParam tells which control is speaking.
        SendMessage(GetParent(m_hwnd), message, MAKEWPARAM(code, static_cast<WORD>(m_pos)),
                    reinterpret_cast<LPARAM>(m_hwnd));
    }

    void Paint() {
        ControlPaint paint(m_hwnd, Font());
        HDC hdc = paint.dc();
        RECT r = Client();
        bool horizontal = (Style() & UDS_HORZ) != 0;
        RECT upper = r, lower = r;
        if (horizontal) {
            lower.right = upper.left = (r.left + r.right) / 2;
        } else {
            upper.bottom = lower.top = (r.top + r.bottom) / 2;
        }
        COLORREF ink = GetSysColor(Enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
        for (int part : {1, -1}) {
            RECT& box = part == 1 ? upper : lower;
            bool pressed = m_pressed == part;
            FillRect(hdc, &box, GetSysColorBrush(pressed ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            FrameRect(hdc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
            ArrowDirection d = horizontal ? (part == 1 ? ArrowDirection::Right : ArrowDirection::Left)
                                          : (part == 1 ? ArrowDirection::Up : ArrowDirection::Down);
            DrawArrow(hdc, box, d, pressed ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink);
        }
    }

    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
    int m_base = 10;
    int m_pressed = 0; // 1 the upper part, -1 the lower
    HWND m_buddy = nullptr;
};

LRESULT BuddyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto it = Buddies().find(hwnd);
    if (it == Buddies().end())
        return DefWindowProc(hwnd, message, wParam, lParam);
    auto [upDown, proc] = it->second;
    if (upDown && message == WM_KEYDOWN && upDown->ArrowKey(static_cast<UINT>(wParam)))
        return 0;
    if (message == WM_NCDESTROY)
        Buddies().erase(it);
    return CallWindowProc(proc, hwnd, message, wParam, lParam);
}

} // namespace

void RegisterUpDownClass() { RegisterControlClass<UpDown>(UPDOWN_CLASS); }

} // namespace platform::gui
