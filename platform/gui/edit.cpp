// The EDIT class: one line scrolled sideways, or several lines (wrapped at
// the width unless ES_AUTOHSCROLL, scrolled up and down with the caret and by
// the scroll bar); password, read-only, digits-only and limited edits; the
// caret and selection by stylus and keys; cut, copy, paste and undo through
// the clipboard (CF_UNICODETEXT).
#include <algorithm>
#include <vector>

#include "platform/core/localmem.h"
#include "platform/gui/control_base.h"
#include "platform/gui/controls.h"
#include "platform/gui/edit_text.h"
#include "platform/gui/scroll_bar.h"
#include "platform/gui/text.h"
#include "platform/shell/clipboard.h"

namespace platform::gui {

namespace {

constexpr int kMargin = 2; // at 96 dots per inch
constexpr size_t kDefaultLimit = 30000;

// Offsets into the whole text, with end exclusive. The blank or line break at which a line was
// ended belongs to no line.
struct Line {
    size_t start = 0;
    size_t end = 0; // the line break, if any, follows
};

// The high bit tells whether the key is down; the low bit is only its toggle state.
bool Shift() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }
bool Ctrl() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// The text, caret, selection and undo live in m_text, while m_lines holds offsets into that text
// and is stale after a change until Relayout runs. Changes made after creation therefore end in
// Changed or UserChanged, which lay out, bring the caret into view and notify the parent.
// Painting, hit tests and caret moves rely on both being in step.
class Edit : public Control {
public:
    using Control::Control;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
            // The text is only stored here, with no layout and no notification; m_lines stays
            // empty until a size, paint or caret message needs it. A name that is a resource
            // number is not a string and must not be read as one.
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
                m_text.Set(Normalized(cs->lpszName));
            m_password = (cs && (cs->style & ES_PASSWORD)) ? u'*' : 0;
            return Default(message, wParam, lParam);
        }
        case WM_PAINT:
            Paint();
            return 0;
        case WM_SIZE:
            Relayout();
            return 0;
        case WM_SETFONT: {
            // The default handling goes first, so that the layout is measured after the font has
            // changed.
            LRESULT r = Default(message, wParam, lParam);
            Relayout();
            return r;
        }
        case WM_GETDLGCODE:
            return DialogCode(reinterpret_cast<const MSG*>(lParam));
        case WM_SETFOCUS:
            Notify(EN_SETFOCUS);
            Redraw();
            return 0;
        case WM_KILLFOCUS:
            Notify(EN_KILLFOCUS);
            Redraw();
            return 0;
        case WM_SETTEXT:
            m_text.Set(Normalized(lParam ? reinterpret_cast<LPCTSTR>(lParam) : u""));
            // Text set by the program counts as unmodified and is shown from its start, yet
            // Changed still sends the parent its notifications.
            m_modified = false;
            m_xOffset = 0;
            m_firstLine = 0;
            Changed();
            return TRUE;
        case WM_GETTEXT:
            return CopyOut(m_text.text(), reinterpret_cast<LPTSTR>(lParam), static_cast<int>(wParam));
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(m_text.text().size());
        case WM_CHAR:
            OnChar(static_cast<TCHAR>(wParam));
            return 0;
        case WM_KEYDOWN:
            OnKey(static_cast<UINT>(wParam));
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(m_hwnd);
            // The capture keeps move messages coming when the stylus leaves the control, so a drag
            // can go on selecting outside it.
            SetCapture(m_hwnd);
            m_text.MoveCaret(HitTest(PointOf(lParam)), Shift());
            ShowCaret();
            return 0;
        case WM_MOUSEMOVE:
            // Moves matter only during a drag, and they extend the selection from where the stylus
            // went down.
            if (GetCapture() == m_hwnd) {
                m_text.MoveCaret(HitTest(PointOf(lParam)), true);
                ShowCaret();
            }
            return 0;
        case WM_LBUTTONUP:
            if (GetCapture() == m_hwnd)
                ReleaseCapture();
            return 0;
        case WM_LBUTTONDBLCLK: {
            auto [s, e] = m_text.WordAt(HitTest(PointOf(lParam)));
            m_text.Select(static_cast<long long>(s), static_cast<long long>(e));
            ShowCaret();
            return 0;
        }
        case WM_VSCROLL:
            OnVScroll(LOWORD(wParam));
            return 0;
        case WM_CUT:
            Cut();
            return 0;
        case WM_COPY:
            Copy();
            return 0;
        case WM_PASTE:
            Paste();
            return 0;
        case WM_CLEAR:
            if (m_text.HasSelection() && m_text.Replace(u"", Rules()))
                UserChanged();
            return 0;
        case WM_UNDO:
        case EM_UNDO:
            if (m_text.Undo()) {
                UserChanged();
                return TRUE;
            }
            return FALSE;
        case EM_CANUNDO:
            return m_text.CanUndo();
        case EM_EMPTYUNDOBUFFER:
            m_text.ForgetUndo();
            return 0;
        case EM_GETSEL: {
            if (wParam)
                *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(m_text.SelStart());
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(m_text.SelEnd());
            // The packed result holds 16 bits for each end, so for offsets above 65535 only the
            // values written through the pointers are whole.
            return MAKELONG(static_cast<WORD>(m_text.SelStart()), static_cast<WORD>(m_text.SelEnd()));
        }
        case EM_SETSEL:
            // The casts to int keep a -1 negative; 0 and -1 select everything, as Ctrl+A does.
            m_text.Select(static_cast<int>(wParam), static_cast<int>(lParam));
            ShowCaret();
            return 0;
        case EM_REPLACESEL:
            if (m_text.Replace(lParam ? reinterpret_cast<LPCTSTR>(lParam) : u"", Rules(), false))
                UserChanged();
            return 0;
        case EM_GETMODIFY:
            return m_modified;
        case EM_SETMODIFY:
            m_modified = wParam != 0;
            return 0;
        case EM_LIMITTEXT:
            // Zero lifts the limit for practical purposes. Text that is already longer is not cut.
            m_limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
            return 0;
        case EM_GETLIMITTEXT:
            return static_cast<LRESULT>(m_limit);
        case EM_SETREADONLY:
            // The read-only state is kept in the window style alone, so Rules, Cut, Paste and
            // Paint see the change at once.
            SetWindowLong(m_hwnd, GWL_STYLE,
                          static_cast<LONG>(wParam ? (Style() | ES_READONLY) : (Style() & ~ES_READONLY)));
            Redraw();
            return TRUE;
        case EM_SETPASSWORDCHAR:
            m_password = static_cast<TCHAR>(wParam);
            // The mask has other widths than the text it hides, so the lines have to be measured
            // again.
            Relayout();
            return 0;
        case EM_GETPASSWORDCHAR:
            return m_password;
        case EM_GETLINECOUNT:
            return static_cast<LRESULT>(m_lines.size());
        case EM_GETFIRSTVISIBLELINE:
            return static_cast<LRESULT>(m_firstLine);
        case EM_LINEFROMCHAR:
            // A negative offset, usually -1, stands for the caret.
            return static_cast<LRESULT>(LineOf(static_cast<int>(wParam) < 0 ? m_text.caret() : wParam));
        case EM_LINEINDEX: {
            // Here wParam is a line number, not an offset, and a line past the end gives -1.
            size_t line = static_cast<int>(wParam) < 0 ? LineOf(m_text.caret()) : wParam;
            return line < m_lines.size() ? static_cast<LRESULT>(m_lines[line].start) : -1;
        }
        case EM_LINELENGTH: {
            // Unlike EM_LINEINDEX this takes an offset into the text and gives the length of the
            // line holding it, without its break.
            size_t line = LineOf(static_cast<int>(wParam) < 0 ? m_text.caret() : wParam);
            return static_cast<LRESULT>(m_lines[line].end - m_lines[line].start);
        }
        case EM_GETLINE: {
            if (wParam >= m_lines.size() || !lParam)
                return 0;
            auto* buffer = reinterpret_cast<TCHAR*>(lParam);
            // The caller leaves the buffer's size in its first WORD, so it has to be read before
            // the text overwrites it. The copied line gets no terminator.
            size_t room = *reinterpret_cast<WORD*>(buffer);
            const Line& l = m_lines[wParam];
            size_t n = std::min(room, l.end - l.start);
            std::copy_n(m_text.text().begin() + static_cast<std::ptrdiff_t>(l.start), n, buffer);
            return static_cast<LRESULT>(n);
        }
        case EM_LINESCROLL:
            // Only the vertical amount in lParam is used; as an int it may be negative and scroll
            // back.
            ScrollTo(static_cast<long long>(m_firstLine) + static_cast<int>(lParam));
            return TRUE;
        case EM_SCROLLCARET:
            ShowCaret();
            return TRUE;
        case EM_GETRECT:
            if (lParam)
                *reinterpret_cast<RECT*>(lParam) = TextArea();
            return 0;
        default:
            return Default(message, wParam, lParam);
        }
    }

private:
    bool MultiLine() const { return (Style() & ES_MULTILINE) != 0; }
    // Without wrapping a line can be wider than the control, and m_xOffset comes into play.
    bool Wraps() const { return MultiLine() && !(Style() & ES_AUTOHSCROLL); }

    // Built afresh for each edit, so a changed style or limit holds from the next one on.
    EditText::Rules Rules() const {
        DWORD style = Style();
        EditText::Rules r;
        r.limit = m_limit;
        r.readOnly = (style & ES_READONLY) != 0;
        r.digits = (style & ES_NUMBER) != 0;
        r.multiLine = (style & ES_MULTILINE) != 0;
        r.upper = (style & ES_UPPERCASE) != 0;
        r.lower = (style & ES_LOWERCASE) != 0;
        return r;
    }

    // Runs the text through a scratch EditText that takes over only the multi-line rule, so this
    // control's limit, digits-only, case and read-only settings do not bind text set by the
    // program.
    std::u16string Normalized(std::u16string_view text) const {
        EditText t;
        EditText::Rules r;
        r.multiLine = MultiLine();
        t.Replace(text, r, false);
        return t.text();
    }

    static POINT PointOf(LPARAM l) {
        // The halves are signed because a captured stylus can be left of or above the control:
        // 0xFFFB is -5, not 65531.
        return POINT{static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l))};
    }

    static LRESULT CopyOut(const std::u16string& text, LPTSTR buffer, int max) {
        if (!buffer || max <= 0)
            return 0;
        // The room includes the terminator: "hello" into 4 units copies "hel" and returns 3.
        int n = std::min(static_cast<int>(text.size()), max - 1);
        std::copy_n(text.begin(), n, buffer);
        buffer[n] = 0;
        return n;
    }

    LRESULT DialogCode(const MSG* msg) const {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // Enter is claimed only when the dialog asks about that very key and ES_WANTRETURN is set,
        // so otherwise it stays with the dialog.
        if (MultiLine() && msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN &&
            (Style() & ES_WANTRETURN))
            code |= DLGC_WANTALLKEYS;
        return code;
    }

    // ---- Layout.

    // The units as shown: a password edit shows its character instead.
    std::u16string Shown(const Line& l) const {
        // The mask replaces unit for unit, so offsets into the shown string are also offsets into
        // the line.
        std::u16string s = m_text.text().substr(l.start, l.end - l.start);
        if (m_password)
            std::fill(s.begin(), s.end(), m_password);
        return s;
    }

    RECT TextArea() const {
        RECT r = Client();
        InflateRect(&r, -S(kMargin), MultiLine() ? -S(1) : 0);
        return r;
    }

    // Runs over the context with the control's font.
    template <class F> auto WithDC(F f) const {
        // The old font goes back before the context is released. The callable has to return a
        // value, which is why the one in Relayout ends with a plain 0.
        HDC hdc = GetDC(m_hwnd);
        HGDIOBJ old = SelectObject(hdc, Font());
        auto result = f(hdc);
        SelectObject(hdc, old);
        ReleaseDC(m_hwnd, hdc);
        return result;
    }

    // The x of each unit boundary of the line, from 0 (one more than units).
    std::vector<int> Extents(HDC hdc, const Line& l) const {
        std::u16string s = Shown(l);
        // The first entry stays 0 and the measured extents follow it: units 5, 6 and 5 wide give
        // 0, 5, 11, 16.
        std::vector<int> x(s.size() + 1, 0);
        if (!s.empty()) {
            SIZE size;
            int fit = 0;
            GetTextExtentExPoint(hdc, s.c_str(), static_cast<int>(s.size()), 0x7FFFFFFF, &fit, x.data() + 1,
                                 &size);
        }
        return x;
    }

    // Builds m_lines anew from the text, the font and the width, so it must run when one of them
    // changes. Even empty text gets one line, on which the caret code depends.
    void Relayout() {
        m_lineHeight = LineHeight();
        m_lines.clear();
        const std::u16string& t = m_text.text();
        if (!MultiLine()) {
            m_lines.push_back(Line{0, t.size()});
        } else {
            int width = TextArea().right - TextArea().left;
            WithDC([&](HDC hdc) {
                size_t start = 0;
                for (;;) {
                    size_t brk = t.find(u"\r\n", start);
                    size_t end = brk == std::u16string::npos ? t.size() : brk;
                    Wrap(hdc, start, end, width);
                    if (brk == std::u16string::npos)
                        break;
                    start = brk + 2;
                }
                return 0;
            });
        }
        UpdateScrollBar();
        Redraw();
    }

    // Breaks a paragraph into lines no wider than the width: at the last
    // blank that fits, or inside a word longer than the line.
    void Wrap(HDC hdc, size_t start, size_t end, int width) {
        // An empty paragraph needs a line of its own too, and the loop below would add none.
        if (!Wraps() || start == end) {
            m_lines.push_back(Line{start, end});
            return;
        }
        while (start < end) {
            // Measured again for each line, because extents count from the line's start.
            std::vector<int> x = Extents(hdc, Line{start, end});
            size_t fit = 0;
            while (fit + 1 < x.size() && x[fit + 1] <= width)
                ++fit;
            if (start + fit >= end) {
                m_lines.push_back(Line{start, end});
                return;
            }
            size_t cut = fit;
            // The search begins at the first unit that does not fit, since a blank there may serve
            // as the break. For "aaa bbb" with 5 units fitting, cut goes back to 3, the line is
            // "aaa" and the next starts at 4.
            while (cut > 0 && m_text.text()[start + cut] != u' ')
                --cut;
            size_t next;
            if (cut == 0) {
                // With no blank to break at, the word itself is cut. Taking at least one unit
                // keeps the loop moving when the width is less than one character.
                cut = std::max<size_t>(fit, 1);
                next = start + cut;
            } else {
                next = start + cut + 1; // the blank stays at the end of the line
            }
            m_lines.push_back(Line{start, start + cut});
            start = next;
        }
    }

    // Searching from the end gives the last line that starts at or before the offset, so a blank
    // or break between two lines counts with the line before it.
    size_t LineOf(size_t at) const {
        for (size_t i = m_lines.size(); i-- > 0;)
            if (m_lines[i].start <= at)
                return i;
        return 0;
    }

    int VisibleLines() const {
        RECT r = TextArea();
        // Both limits guard against a division by 0 before the first layout and against a control
        // lower than one line.
        return std::max(1, static_cast<int>((r.bottom - r.top) / std::max(1, m_lineHeight)));
    }

    // Where a line's text starts on the control.
    POINT LineOrigin(size_t line) const {
        // A single line is centered in the height. With several, lines above the first visible one
        // get a y above the area.
        RECT r = TextArea();
        if (!MultiLine())
            return POINT{r.left - m_xOffset, (r.top + r.bottom - m_lineHeight) / 2};
        return POINT{r.left - m_xOffset,
                     r.top + (static_cast<int>(line) - static_cast<int>(m_firstLine)) * m_lineHeight};
    }

    int CaretX(HDC hdc, size_t at) const {
        const Line& l = m_lines[LineOf(at)];
        std::vector<int> x = Extents(hdc, l);
        // Measured from the line's start, without m_xOffset. The limit puts an offset inside a
        // line break at the end of its line, and m_lines must not be empty.
        return x[std::min(at, l.end) - l.start];
    }

    size_t HitTest(POINT p) const {
        if (m_lines.empty())
            return 0;
        long long line = MultiLine() ? static_cast<long long>(m_firstLine) +
                                           (p.y - TextArea().top) / std::max(1, m_lineHeight)
                                     : 0;
        // Points beyond the text count as its first or last line, so the index below is valid.
        line = std::clamp<long long>(line, 0, static_cast<long long>(m_lines.size()) - 1);
        const Line& l = m_lines[static_cast<size_t>(line)];
        int x = p.x - LineOrigin(static_cast<size_t>(line)).x;
        std::vector<int> ext = WithDC([&](HDC hdc) { return Extents(hdc, l); });
        size_t best = 0;
        for (size_t i = 0; i < ext.size(); ++i)
            if (std::abs(ext[i] - x) < std::abs(ext[best] - x))
                best = i;
        return l.start + best;
    }

    // ---- Scrolling.

    void UpdateScrollBar() {
        if (!MultiLine() || !(GetWindowLong(m_hwnd, GWL_STYLE) & WS_VSCROLL))
            return;
        SCROLLINFO si;
        // SIF_DISABLENOSCROLL asks for a grey bar instead of none, since a vanishing bar would
        // change the width and with it the wrapping.
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMin = 0;
        // The range includes its end, so 10 lines run from 0 to 9.
        si.nMax = static_cast<int>(m_lines.size()) - 1;
        si.nPage = static_cast<UINT>(VisibleLines());
        si.nPos = static_cast<int>(m_firstLine);
        SetScrollInfo(m_hwnd, SB_VERT, &si, TRUE);
    }

    void ScrollTo(long long first) {
        // The last page stays full: 20 lines with 8 visible stop at 12, and text that fits stays
        // at 0. Callers may pass a value out of range.
        long long most = std::max<long long>(0, static_cast<long long>(m_lines.size()) - VisibleLines());
        size_t fresh = static_cast<size_t>(std::clamp<long long>(first, 0, most));
        // Without a real move the parent gets no EN_VSCROLL.
        if (fresh == m_firstLine)
            return;
        m_firstLine = fresh;
        UpdateScrollBar();
        Notify(EN_VSCROLL);
        Redraw();
    }

    void OnVScroll(WORD code) {
        long long first = static_cast<long long>(m_firstLine);
        switch (code) {
        case SB_LINEUP:
            ScrollTo(first - 1);
            break;
        case SB_LINEDOWN:
            ScrollTo(first + 1);
            break;
        case SB_PAGEUP:
            ScrollTo(first - VisibleLines());
            break;
        case SB_PAGEDOWN:
            ScrollTo(first + VisibleLines());
            break;
        case SB_TOP:
            ScrollTo(0);
            break;
        case SB_BOTTOM:
            ScrollTo(static_cast<long long>(m_lines.size()));
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The position is asked for rather than taken from the message, which has only 16 bits
            // for it.
            SCROLLINFO si;
            si.fMask = SIF_TRACKPOS;
            GetScrollInfo(m_hwnd, SB_VERT, &si);
            ScrollTo(si.nTrackPos);
            break;
        }
        default:
            break;
        }
    }

    // Scrolls so that the caret shows, and paints.
    void ShowCaret() {
        // Text given at creation may not have been laid out yet, and CaretX needs a line to look
        // at.
        if (m_lines.empty())
            Relayout();
        size_t line = LineOf(m_text.caret());
        if (MultiLine()) {
            if (line < m_firstLine)
                ScrollTo(static_cast<long long>(line));
            else if (line >= m_firstLine + static_cast<size_t>(VisibleLines()))
                ScrollTo(static_cast<long long>(line) - VisibleLines() + 1);
        }
        if (!Wraps()) {
            int x = WithDC([&](HDC hdc) { return CaretX(hdc, m_text.caret()); });
            int width = TextArea().right - TextArea().left;
            // Going a quarter of the width further saves scrolling at each unit. At width 100 a
            // caret at 130 sets the offset to 55 and shows at 75; moving back to 50 sets it to 25.
            if (x - m_xOffset > width)
                m_xOffset = x - width + width / 4;
            else if (x < m_xOffset)
                m_xOffset = std::max(0, x - width / 4);
        }
        Redraw();
    }

    // ---- Changes.

    void Changed() {
        // The layout has to come before ShowCaret, which looks the caret up in m_lines. The parent
        // hears of it last, so a handler that queries the control finds it up to date.
        Relayout();
        ShowCaret();
        Notify(EN_UPDATE);
        Notify(EN_CHANGE);
    }

    void UserChanged() {
        // Set before the notifications, so a handler for EN_CHANGE that asks EM_GETMODIFY gets the
        // new state.
        m_modified = true;
        Changed();
    }

    void Insert(std::u16string_view text) {
        EditText::Rules rules = Rules();
        if (m_text.Replace(text, rules)) {
            // The length is judged as if the selection were already gone: at a limit of 10, full
            // text with 3 units selected and 4 inserted would reach 11, so EN_MAXTEXT is sent. A
            // refusal that is not about length stays silent.
            UserChanged();
        } else if (!rules.readOnly &&
                   m_text.text().size() - (m_text.SelEnd() - m_text.SelStart()) + text.size() > rules.limit) {
            Notify(EN_MAXTEXT);
        }
    }

    void OnChar(TCHAR ch) {
        switch (ch) {
        case 0x01: // Ctrl+A
            m_text.Select(0, -1);
            ShowCaret();
            return;
        case 0x03: // Ctrl+C
            Copy();
            return;
        case 0x16: // Ctrl+V
            Paste();
            return;
        case 0x18: // Ctrl+X
            Cut();
            return;
        case 0x1A: // Ctrl+Z
            if (m_text.Undo())
                UserChanged();
            return;
        case u'\b':
            if (m_text.DeleteBackward(Rules()))
                UserChanged();
            return;
        case u'\r':
            // Both units go in because the layout recognizes only the pair as a line break.
            if (MultiLine())
                Insert(u"\r\n");
            return;
        default:
            // The control codes not handled above are dropped.
            if (ch >= 0x20)
                Insert(std::u16string_view(&ch, 1));
        }
    }

    void OnKey(UINT vk) {
        bool extend = Shift();
        const EditText& t = m_text;
        switch (vk) {
        case VK_LEFT:
            // Without Shift a selection collapses to its near end and the caret goes no further,
            // even with Ctrl down.
            m_text.MoveCaret(!extend && t.HasSelection() ? t.SelStart()
                             : Ctrl()                    ? t.PreviousWord(t.caret())
                                                         : t.Previous(t.caret()),
                             extend);
            break;
        case VK_RIGHT:
            m_text.MoveCaret(!extend && t.HasSelection() ? t.SelEnd()
                             : Ctrl()                    ? t.NextWord(t.caret())
                                                         : t.Next(t.caret()),
                             extend);
            break;
        case VK_UP:
        case VK_DOWN: {
            if (!MultiLine())
                return;
            size_t line = LineOf(t.caret());
            if ((vk == VK_UP && line == 0) || (vk == VK_DOWN && line + 1 >= m_lines.size()))
                return;
            // The column comes from the caret's present x at each press and is not remembered, so
            // passing a short line loses the wider one.
            int x = WithDC([&](HDC hdc) { return CaretX(hdc, t.caret()); });
            size_t target = vk == VK_UP ? line - 1 : line + 1;
            POINT origin = LineOrigin(target);
            m_text.MoveCaret(HitTest(POINT{origin.x + x, origin.y + m_lineHeight / 2}), extend);
            break;
        }
        case VK_HOME:
            m_text.MoveCaret(Ctrl() ? 0 : m_lines[LineOf(t.caret())].start, extend);
            break;
        case VK_END:
            m_text.MoveCaret(Ctrl() ? t.text().size() : m_lines[LineOf(t.caret())].end, extend);
            break;
        case VK_DELETE:
            // Delete and Insert leave without the ShowCaret below, since an edit has already
            // called it through UserChanged.
            if (extend)
                Cut();
            else if (m_text.DeleteForward(Rules()))
                UserChanged();
            return;
        case VK_INSERT:
            if (extend)
                Paste();
            else if (Ctrl())
                Copy();
            return;
        default:
            return;
        }
        ShowCaret();
    }

    // ---- The clipboard.

    void Copy() {
        // Password text does not reach the clipboard. Opening comes last in the test, so an early
        // return leaves nothing to close.
        if (m_password || !m_text.HasSelection() || !OpenClipboard(m_hwnd))
            return;
        std::u16string s = m_text.Selected();
        // A fixed block's handle is its address, so it can be written to directly. Once
        // SetClipboardData has taken it the system owns it, and it must not be freed here.
        auto* block = static_cast<TCHAR*>(LocalAlloc(LMEM_FIXED, (s.size() + 1) * sizeof(TCHAR)));
        if (block) {
            std::copy(s.begin(), s.end(), block);
            block[s.size()] = 0;
            // Emptied only after the block was allocated, so that running out of memory keeps the
            // former contents.
            EmptyClipboard();
            SetClipboardData(CF_UNICODETEXT, block);
        }
        CloseClipboard();
    }

    void Cut() {
        // Read-only text can be copied but not cut.
        if (m_password || (Style() & ES_READONLY) || !m_text.HasSelection())
            return;
        Copy();
        if (m_text.Replace(u"", Rules()))
            UserChanged();
    }

    void Paste() {
        if ((Style() & ES_READONLY) || !OpenClipboard(m_hwnd))
            return;
        std::u16string text;
        // The data stays the clipboard's, so it is copied into the string before the clipboard is
        // closed.
        if (auto* data = static_cast<const TCHAR*>(GetClipboardData(CF_UNICODETEXT)))
            text = data;
        CloseClipboard();
        // Inserting waits until the clipboard is closed, because it notifies the parent, whose
        // handler may want to open it.
        if (!text.empty())
            Insert(text);
    }

    // ---- Painting.

    void Paint() {
        ControlPaint paint(m_hwnd, Font());
        HDC hdc = paint.dc();
        RECT client = Client();
        bool plain = Enabled() && !(Style() & ES_READONLY);
        // Disabled and read-only edits ask for the colors of a static control.
        HBRUSH back = plain ? Colors(hdc, WM_CTLCOLOREDIT, COLOR_WINDOW)
                            : Colors(hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
        FillRect(hdc, &client, back);
        if (m_lines.empty())
            Relayout();
        RECT area = TextArea();
        HRGN clip = CreateRectRgnIndirect(&area);
        SelectClipRgn(hdc, clip);
        // SelectClipRgn works on a copy, so the region can go at once.
        DeleteObject(clip);
        SetBkMode(hdc, TRANSPARENT);
        // Read after the Colors call, so that a text color set there serves the text and the
        // caret.
        COLORREF ink = GetTextColor(hdc);
        bool showSelection = Focused() || (Style() & ES_NOHIDESEL);
        size_t last = MultiLine()
                          ? std::min(m_lines.size(), m_firstLine + static_cast<size_t>(VisibleLines()) + 1)
                          : m_lines.size();
        for (size_t i = MultiLine() ? m_firstLine : 0; i < last; ++i) {
            const Line& l = m_lines[i];
            POINT o = LineOrigin(i);
            std::u16string s = Shown(l);
            // Set again for each line, because a selection drawn on the one before leaves the
            // highlight color behind.
            SetTextColor(hdc, ink);
            ExtTextOut(hdc, o.x, o.y, 0, nullptr, s.c_str(), static_cast<UINT>(s.size()), nullptr);
            // The selection is cut to this line: units 15 to 30 on a line from 10 to 20 give 15 to
            // 20. That part is then drawn again over the plain text.
            size_t a = std::max(m_text.SelStart(), l.start), b = std::min(m_text.SelEnd(), l.end);
            if (showSelection && a < b) {
                std::vector<int> x = Extents(hdc, l);
                RECT sel{o.x + x[a - l.start], o.y, o.x + x[b - l.start], o.y + m_lineHeight};
                FillRect(hdc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
                std::u16string part = s.substr(a - l.start, b - a);
                ExtTextOut(hdc, sel.left, o.y, 0, nullptr, part.c_str(), static_cast<UINT>(part.size()),
                           nullptr);
            }
        }
        // The caret is painted as a filled bar and is no system caret, so it shows a move only
        // after a repaint.
        if (Focused() && Enabled()) {
            size_t line = LineOf(m_text.caret());
            POINT o = LineOrigin(line);
            int x = o.x + CaretX(hdc, m_text.caret());
            RECT caret{x, o.y, x + std::max(1, S(1)), o.y + m_lineHeight};
            HBRUSH brush = CreateSolidBrush(ink);
            FillRect(hdc, &caret, brush);
            DeleteObject(brush);
        }
        SelectClipRgn(hdc, nullptr);
    }

    EditText m_text;
    std::vector<Line> m_lines;
    size_t m_limit = kDefaultLimit;
    // 0 means the text shows as it is; any other value masks it and blocks Copy and Cut.
    TCHAR m_password = 0;
    bool m_modified = false;
    // How far the text is shifted to the left, in pixels; ShowCaret changes it only when lines do
    // not wrap.
    int m_xOffset = 0;
    // Index into m_lines of the line at the top of the area, moved through ScrollTo and reset by
    // WM_SETTEXT.
    size_t m_firstLine = 0;
    // Stays 0 until the first Relayout, so divisions by it are guarded.
    int m_lineHeight = 0;
};

} // namespace

void RegisterEditClass() { RegisterControlClass<Edit>(WC_EDIT); }

} // namespace platform::gui
