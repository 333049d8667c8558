// The COMBOBOX class: a drop-down list (a field showing the chosen item) or
// a drop-down combo (an edit of its own, whose changes are the combo's), and
// the list that drops below the field (above it when the screen ends) while
// the control runs the list's loop. The height a template gives is the
// dropped list's; the control itself keeps the height of its field.
#include <algorithm>
#include <vector>

#include "platform/gui/control_base.h"
#include "platform/gui/controls.h"
#include "platform/gui/glyphs.h"
#include "platform/gui/screen.h"
#include "platform/gui/scroll_bar.h"
#include "platform/gui/text.h"

namespace platform::gui {

namespace {

constexpr TCHAR kListClass[] = u"ComboLBox";
// The id only fills the child's id slot; WM_COMMAND from the edit is recognised by its window
// handle, not by this number.
constexpr int kEditId = 1001;
constexpr UINT kOpenList = WM_USER + 0x1CB; // CB_SHOWDROPDOWN opens the list from the queue

// One entry of the list. `data` is the caller's own value, zero until CB_SETITEMDATA stores one,
// and travels with the text when entries before it come or go.
struct Item {
    CString text;
    LPARAM data = 0;
};

// The length test comes first because Left of a shorter text would just give that text back. "ap"
// matches "Apple"; an empty prefix matches every text.
bool StartsNoCase(const CString& text, const CString& prefix) {
    return text.GetLength() >= prefix.GetLength() && text.Left(prefix.GetLength()).CompareNoCase(prefix) == 0;
}

// What the list window paints while it is open.
struct OpenList {
    HWND combo = nullptr;
    HWND window = nullptr;
    // Borrowed from the combo's m_items, so it is good only while the control lives; RunList
    // checks the combo's window before each round for that reason.
    const std::vector<Item>* items = nullptr;
    HFONT font = nullptr;
    int itemHeight = 0;
    // The highlighted item, or -1 for none. It starts as the combo's current item and is what Drop
    // passes to Choose when the list closes with a choice.
    int hot = -1;
    int top = 0; // the first item shown
    // `done` ends RunList. `chosen` tells Drop whether `hot` is to be taken; `done` without
    // `chosen` is a cancel.
    bool done = false;
    bool chosen = false;
};

// Points at the OpenList on Drop's stack while a list is open, and is null otherwise. The list's
// window procedure has no object of its own and reaches its state through this pointer, so one
// list at most can be open at a time.
OpenList* g_open = nullptr;

// Whole rows that fit in the client area, at least 1 so that paging moves and the scroll limits
// hold. A client height of 80 with items of 20 gives 4. Needs g_open set.
int ListRows() {
    RECT r;
    GetClientRect(g_open->window, &r);
    return std::max(1, static_cast<int>(r.bottom / std::max(1, g_open->itemHeight)));
}

void PaintList(HWND hwnd) {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even when no list state matches, since they validate the window;
    // without them WM_PAINT would keep coming.
    HDC hdc = BeginPaint(hwnd, &ps);
    if (g_open && g_open->window == hwnd) {
        RECT client;
        GetClientRect(hwnd, &client);
        HGDIOBJ old = SelectObject(hdc, g_open->font);
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
        HWND parent = GetParent(g_open->combo);
        // The combo's parent, not the combo, is asked for the list's colours. It may change the
        // text colour in the context, so the defaults are set before the call and `ink` is read
        // back after it. A null brush falls back to the system window colour.
        auto back = reinterpret_cast<HBRUSH>(SendMessage(
            parent, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd)));
        COLORREF ink = GetTextColor(hdc);
        FillRect(hdc, &client, back ? back : GetSysColorBrush(COLOR_WINDOW));
        SetBkMode(hdc, TRANSPARENT);
        const auto& items = *g_open->items;
        for (int i = g_open->top; i < static_cast<int>(items.size()); ++i) {
            int y = (i - g_open->top) * g_open->itemHeight;
            // Rows are drawn from `top` down until one would start below the client area; a row
            // cut by the bottom edge is still drawn.
            if (y >= client.bottom)
                break;
            RECT r{0, y, client.right, y + g_open->itemHeight};
            bool hot = i == g_open->hot;
            if (hot)
                FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(hdc, hot ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink);
            r.left += Screen::Get().Scale(3);
            const CString& t = items[static_cast<size_t>(i)].text;
            DrawText(hdc, t, t.GetLength(), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        SelectObject(hdc, old);
    }
    EndPaint(hwnd, &ps);
}

LRESULT ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        PaintList(hwnd);
        return 0;
    case WM_ERASEBKGND:
        // Says the background is dealt with: PaintList fills the whole client area itself, and
        // erasing first would only flicker.
        return 1;
    case WM_MOUSEACTIVATE:
        // A press on the list must not activate it, or the combo would lose the focus while its
        // list is open.
        return MA_NOACTIVATE;
    case WM_VSCROLL:
        if (g_open && g_open->window == hwnd) {
            int n = static_cast<int>(g_open->items->size());
            int rows = ListRows();
            int top = g_open->top;
            switch (LOWORD(wParam)) {
            case SB_LINEUP:
                --top;
                break;
            case SB_LINEDOWN:
                ++top;
                break;
            case SB_PAGEUP:
                top -= rows;
                break;
            case SB_PAGEDOWN:
                top += rows;
                break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION: {
                SCROLLINFO si;
                si.fMask = SIF_TRACKPOS;
                GetScrollInfo(hwnd, SB_VERT, &si);
                // While the thumb is dragged the new top comes from the bar's tracking position,
                // as the stored position changes only with SetScrollPos below.
                top = si.nTrackPos;
                break;
            }
            default:
                break;
            }
            // The last allowed top still fills the view: with 10 items and 4 rows it is 6. A list
            // shorter than the view stays at 0. The cases above can therefore step past either end
            // freely.
            g_open->top = std::clamp(top, 0, std::max(0, n - rows));
            SetScrollPos(hwnd, SB_VERT, g_open->top, TRUE);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void RegisterListClass() {
    // The static's initialiser runs once, on the first call, so each later Drop finds the class
    // already registered.
    static const bool registered = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = &ListProc;
        wc.lpszClassName = kListClass;
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
}

// The control's object. m_items holds the entries and m_current the index of the chosen one, or
// -1. A null m_edit means a drop-down list, which takes focus, keys and text itself; otherwise
// those go to the edit child and its notifications are passed on as the combo's.
class ComboBox : public Control {
public:
    using Control::Control;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_NCCREATE:
            // The scroll bar styles are the dropped list's: the control itself
            // has no bar in its frame, which would cover the arrow.
            SetWindowLong(m_hwnd, GWL_STYLE, static_cast<LONG>(Style() & ~(WS_VSCROLL | WS_HSCROLL)));
            return Default(message, wParam, lParam);
        case WM_CREATE:
            if (HasEdit()) {
                // Made with no size; FitHeight places it once the control is sized.
                m_edit = CreateWindowEx(0, WC_EDIT, nullptr, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 0,
                                        0, m_hwnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kEditId)),
                                        nullptr, nullptr);
                // The edit's own procedure is kept so that EditProc can pass on what it does not
                // take. EditProc finds the combo through the user data set next, and uses
                // DefWindowProc while that is still null.
                m_editProc = reinterpret_cast<WNDPROC>(
                    SetWindowLongPtr(m_edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProc)));
                SetWindowLongPtr(m_edit, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
            }
            return 0;
        case WM_SIZE:
        case WM_SETFONT: {
            if (message == WM_SETFONT) {
                // Default must take the font first, because FitHeight measures the field from the
                // control's current font.
                Default(message, wParam, lParam);
                if (m_edit)
                    SendMessage(m_edit, WM_SETFONT, wParam, lParam);
            }
            FitHeight();
            return 0;
        }
        case WM_PAINT:
            Paint();
            return 0;
        case WM_GETDLGCODE:
            // Tells a dialog to leave arrow keys and characters to the control instead of using
            // them to move between controls.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
            // With an edit the focus moves on to it, and CBN_SETFOCUS is sent when the edit
            // reports EN_SETFOCUS. Sending it here as well would tell the parent twice.
            // WM_KILLFOCUS follows the same split.
            if (m_edit) {
                SetFocus(m_edit);
                SendMessage(m_edit, EM_SETSEL, 0, -1);
            } else {
                Notify(CBN_SETFOCUS);
                Redraw();
            }
            return 0;
        case WM_KILLFOCUS:
            if (!m_edit) {
                Notify(CBN_KILLFOCUS);
                Redraw();
            }
            return 0;
        case WM_ENABLE:
            if (m_edit)
                EnableWindow(m_edit, static_cast<BOOL>(wParam));
            Redraw();
            return 0;
        case WM_LBUTTONDOWN: {
            POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            RECT arrow = ArrowRect();
            // Without an edit a press anywhere opens the list; with one, only a press on the arrow
            // does.
            if (!m_edit || PtInRect(&arrow, p)) {
                if (!m_edit)
                    SetFocus(m_hwnd);
                Drop();
            }
            return 0;
        }
        case WM_KEYDOWN:
            OnKey(static_cast<UINT>(wParam));
            return 0;
        case WM_CHAR:
            // Codes below 0x20 are control characters such as Enter, Tab and Backspace, which do
            // not search for an item.
            if (!m_edit && wParam >= 0x20)
                SelectByLetter(static_cast<TCHAR>(wParam));
            return 0;
        case WM_COMMAND:
            // The test for a non-null m_edit matters: a command with a zero lParam would otherwise
            // equal the missing edit of a drop-down list.
            if (reinterpret_cast<HWND>(lParam) == m_edit && m_edit)
                FromEdit(HIWORD(wParam));
            return 0;
        case WM_SETTEXT:
            if (m_edit)
                return SendMessage(m_edit, WM_SETTEXT, wParam, lParam);
            // A drop-down list has no free text, so setting its text selects the item that equals
            // it, ignoring case. When none does, FindExact gives CB_ERR, which is -1, and
            // SetCurrent clears the selection.
            return SetCurrent(FindExact(-1, lParam ? reinterpret_cast<LPCTSTR>(lParam) : u"")) == CB_ERR
                       ? CB_ERR
                       : TRUE;
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: {
            if (m_edit)
                return SendMessage(m_edit, message, wParam, lParam);
            CString t = m_current >= 0 ? m_items[static_cast<size_t>(m_current)].text : CString();
            if (message == WM_GETTEXTLENGTH)
                return t.GetLength();
            return CopyOut(t, reinterpret_cast<LPTSTR>(lParam), static_cast<int>(wParam));
        }
        case CB_ADDSTRING:
            // CBS_SORT applies to CB_ADDSTRING alone; CB_INSERTSTRING keeps the position asked for
            // even in a sorted combo.
            return Insert(-1, reinterpret_cast<LPCTSTR>(lParam), (Style() & CBS_SORT) != 0);
        case CB_INSERTSTRING:
            return Insert(static_cast<int>(wParam), reinterpret_cast<LPCTSTR>(lParam), false);
        case CB_DELETESTRING: {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= Count())
                return CB_ERR;
            m_items.erase(m_items.begin() + i);
            // Keeps m_current on the same item: with item 3 current, deleting item 1 makes it 2,
            // and deleting item 3 itself leaves no selection.
            if (m_current == i)
                m_current = -1;
            else if (m_current > i)
                --m_current;
            Redraw();
            return Count();
        }
        case CB_RESETCONTENT:
            m_items.clear();
            m_current = -1;
            if (m_edit)
                SetWindowText(m_edit, u"");
            Redraw();
            return CB_OKAY;
        case CB_GETCOUNT:
            return Count();
        case CB_GETCURSEL:
            return m_current;
        case CB_SETCURSEL:
            return SetCurrent(static_cast<int>(wParam));
        case CB_GETLBTEXT:
        case CB_GETLBTEXTLEN: {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= Count())
                return CB_ERR;
            const CString& t = m_items[static_cast<size_t>(i)].text;
            if (message == CB_GETLBTEXTLEN)
                return t.GetLength();
            // The message carries no buffer size, so the caller's buffer must hold the whole text
            // and its terminator; CB_GETLBTEXTLEN gives the length without the terminator.
            return CopyOut(t, reinterpret_cast<LPTSTR>(lParam), t.GetLength() + 1);
        }
        case CB_FINDSTRING:
            return FindPrefix(static_cast<int>(wParam), reinterpret_cast<LPCTSTR>(lParam));
        case CB_FINDSTRINGEXACT:
            return FindExact(static_cast<int>(wParam), reinterpret_cast<LPCTSTR>(lParam));
        case CB_SELECTSTRING: {
            int i = FindPrefix(static_cast<int>(wParam), reinterpret_cast<LPCTSTR>(lParam));
            // No match leaves the present selection as it is, unlike WM_SETTEXT, which clears it.
            return i == CB_ERR ? CB_ERR : SetCurrent(i);
        }
        case CB_GETITEMDATA:
        case CB_SETITEMDATA: {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= Count())
                return CB_ERR;
            if (message == CB_GETITEMDATA)
                return m_items[static_cast<size_t>(i)].data;
            m_items[static_cast<size_t>(i)].data = lParam;
            return CB_OKAY;
        }
        case CB_SHOWDROPDOWN:
            // Opening goes through the queue because Drop runs a message loop: called directly, it
            // would hold the sender until the list closed. Closing only raises the flag that
            // RunList tests before its next round.
            if (wParam && !m_dropped)
                PostMessage(m_hwnd, kOpenList, 0, 0);
            else if (!wParam && g_open && g_open->combo == m_hwnd)
                g_open->done = true;
            return TRUE;
        case kOpenList:
            // Tested again here, as several requests may have been queued before the first one
            // opened the list.
            if (!m_dropped)
                Drop();
            return 0;
        case CB_GETDROPPEDSTATE:
            return m_dropped;
        case CB_GETDROPPEDCONTROLRECT:
            if (lParam)
                *reinterpret_cast<RECT*>(lParam) = ListScreenRect();
            return TRUE;
        case CB_LIMITTEXT:
            return m_edit ? SendMessage(m_edit, EM_LIMITTEXT, wParam, 0) : TRUE;
        case CB_GETEDITSEL:
            return m_edit ? SendMessage(m_edit, EM_GETSEL, wParam, lParam) : CB_ERR;
        case CB_SETEDITSEL:
            // The low word is the start and the high word the end. Both are sign-extended so that
            // -1 reaches the edit as -1: 0 and -1 select all the text. The comma makes the result
            // TRUE whatever the edit returns.
            return m_edit ? (SendMessage(m_edit, EM_SETSEL, static_cast<SHORT>(LOWORD(lParam)),
                                         static_cast<SHORT>(HIWORD(lParam))),
                             TRUE)
                          : CB_ERR;
        case CB_SETITEMHEIGHT:
            // One height serves the field and the list's items alike, whatever wParam names. Zero
            // goes back to the height derived from the font.
            m_itemHeight = static_cast<int>(lParam);
            FitHeight();
            return 0;
        case CB_GETITEMHEIGHT:
            return ItemHeight();
        default:
            return Default(message, wParam, lParam);
        }
    }

private:
    // The low two bits of the style hold the combo's kind; any kind but CBS_DROPDOWNLIST gets an
    // edit.
    bool HasEdit() const { return (Style() & 0x3) != CBS_DROPDOWNLIST; }
    int Count() const { return static_cast<int>(m_items.size()); }

    // Copies at most max - 1 characters, ends them with a zero and returns the count without it.
    // "Hello" into a buffer of 4 gives "Hel" and 3. A null buffer or no room gives 0 and writes
    // nothing.
    static LRESULT CopyOut(const CString& text, LPTSTR buffer, int max) {
        if (!buffer || max <= 0)
            return 0;
        int n = std::min(text.GetLength(), max - 1);
        std::copy_n(text.GetString(), n, buffer);
        buffer[n] = 0;
        return n;
    }

    int ItemHeight() const { return m_itemHeight ? m_itemHeight : LineHeight() + S(4); }
    // The 2 is the frame's one-pixel line above and below.
    int FieldHeight() const { return ItemHeight() + 2; }

    // The strip at the right end, in client coordinates and no wider than the control. The press
    // test, the edit's width and the painting all use it, so they agree on where the arrow is.
    RECT ArrowRect() const {
        RECT c = Client();
        int w = std::min<int>(c.right, GetSystemMetrics(SM_CXVSCROLL) + S(3));
        return RECT{c.right - w, c.top, c.right, c.bottom};
    }

    // The control keeps its field's height; a taller one gives the list's.
    void FitHeight() {
        // SetWindowPos below sends WM_SIZE back to this control, which calls FitHeight again; the
        // flag stops that inner call.
        if (m_fitting)
            return;
        m_fitting = true;
        RECT w;
        GetWindowRect(m_hwnd, &w);
        // With items of 20 the field is 22. A template height of 120 then leaves 98 for the list,
        // and the control shrinks to 22. If a smaller font later takes the field from 30 to 22,
        // the window's 30 equals m_fieldHeight and is not mistaken for a new list height.
        int field = FieldHeight();
        int height = w.bottom - w.top;
        // A height the control did not give itself is the list's and field's.
        if (height != m_fieldHeight && height > field)
            m_listHeight = height - field;
        m_fieldHeight = field;
        if (height != field)
            SetWindowPos(m_hwnd, nullptr, 0, 0, w.right - w.left, field,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (m_edit) {
            RECT arrow = ArrowRect();
            // Inset by one pixel to leave the frame visible, and ending where the arrow begins;
            // the width stops at 0 in a very narrow control.
            MoveWindow(m_edit, 1, 1, std::max(0, static_cast<int>(arrow.left) - 1), field - 2, TRUE);
        }
        m_fitting = false;
        Redraw();
    }

    int Insert(int at, LPCTSTR text, bool sorted) {
        Item it;
        // A value that is a resource id rather than a pointer must not be read as text; it is
        // stored as an empty string, as null is.
        it.text = text && !IS_INTRESOURCE(text) ? CString(text) : CString();
        // A negative position or one past the end appends.
        int index = at < 0 || at > Count() ? Count() : at;
        if (sorted) {
            index = 0;
            // Goes past equal texts, so a new item lands after those that compare the same. This
            // relies on the items before it being in order already.
            while (index < Count() && m_items[static_cast<size_t>(index)].text.CompareNoCase(it.text) <= 0)
                ++index;
        }
        m_items.insert(m_items.begin() + index, std::move(it));
        // An item put at or before the current one pushes it down: with item 1 current, inserting
        // at 1 makes it 2. With no selection (-1) nothing changes.
        if (m_current >= index)
            ++m_current;
        return index;
    }

    // The first item after `start` (then from the top) that the test takes.
    template <class Test> int Find(int start, Test test) const {
        int n = Count();
        for (int k = 1; k <= n; ++k) {
            // With 5 items and start 3 the order is 4, 0, 1, 2, 3, so the start itself is tried
            // last. A negative start begins at item 0. An empty list never enters the loop, which
            // also keeps the remainder from dividing by zero.
            int i = ((start < 0 ? -1 : start) + k) % n;
            if (test(m_items[static_cast<size_t>(i)].text))
                return i;
        }
        return static_cast<int>(CB_ERR);
    }
    int FindPrefix(int start, LPCTSTR text) const {
        CString prefix = text ? text : u"";
        return Find(start, [&](const CString& t) { return StartsNoCase(t, prefix); });
    }
    int FindExact(int start, LPCTSTR text) const {
        CString whole = text ? text : u"";
        return Find(start, [&](const CString& t) { return t.CompareNoCase(whole) == 0; });
    }

    // Changes the selection without telling the parent of a selection change; Choose adds that for
    // the user's changes. -1 clears the selection and the edit and still returns CB_ERR, so that
    // result alone does not mean a bad index.
    LRESULT SetCurrent(int index) {
        if (index < -1 || index >= Count()) {
            m_current = -1;
            Redraw();
            return CB_ERR;
        }
        m_current = index;
        if (m_edit)
            SetWindowText(m_edit, index >= 0 ? m_items[static_cast<size_t>(index)].text : CString());
        Redraw();
        return index < 0 ? CB_ERR : index;
    }

    // A change by the user: the choice shows and the parent hears of it.
    void Choose(int index) {
        // Callers may pass the result of a failed search or a step in an empty list: any index out
        // of range is ignored, and choosing the current item again sends no CBN_SELCHANGE.
        if (index < 0 || index >= Count() || index == m_current)
            return;
        SetCurrent(index);
        if (m_edit)
            SendMessage(m_edit, EM_SETSEL, 0, -1);
        Notify(CBN_SELCHANGE);
    }

    // The search starts after the current item, so repeating a letter walks through its items.
    // With Apple, Apricot and Banana and Apple current, "a" gives Apricot, and "a" again wraps to
    // Apple.
    void SelectByLetter(TCHAR ch) { Choose(FindPrefix(m_current, CString(ch))); }

    void OnKey(UINT vk) {
        bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
        if (vk == VK_F1 + 3 || (alt && vk == VK_DOWN)) {
            Drop();
            return;
        }
        // With nothing selected (-1) both Up and Down land on item 0. At either end the step gives
        // the current index again, which Choose ignores.
        if (vk == VK_UP)
            Choose(std::max(0, m_current - 1));
        else if (vk == VK_DOWN)
            Choose(std::min(Count() - 1, m_current + 1));
        else if (vk == VK_HOME)
            Choose(0);
        else if (vk == VK_END)
            Choose(Count() - 1);
    }

    // Passes the edit's notifications on to the parent under the combo's own codes; codes not
    // listed here go no further.
    void FromEdit(WORD code) {
        switch (code) {
        case EN_CHANGE:
            Notify(CBN_EDITCHANGE);
            break;
        case EN_UPDATE:
            Notify(CBN_EDITUPDATE);
            break;
        case EN_SETFOCUS:
            Notify(CBN_SETFOCUS);
            break;
        case EN_KILLFOCUS:
            Notify(CBN_KILLFOCUS);
            break;
        default:
            break;
        }
    }

    // The combo's edit hands the keys of the list to the combo.
    static LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<ComboBox*>(GetWindowLongPtr(hwnd, GWL_USERDATA));
        if (!self)
            return DefWindowProc(hwnd, message, wParam, lParam);
        // Up, Down and F4 are taken from the edit, which would otherwise use the arrows for its
        // caret. Home and End stay with the edit, though OnKey handles them for a drop-down list.
        if (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_F1 + 3)) {
            self->OnKey(static_cast<UINT>(wParam));
            return 0;
        }
        return CallWindowProc(self->m_editProc, hwnd, message, wParam, lParam);
    }

    RECT ListScreenRect() const {
        RECT field;
        GetWindowRect(m_hwnd, &field);
        // As many rows as fit the list height, but no more than there are items and at least one.
        // A list height of 98 with items of 20 gives 4 rows, or a window 82 high with its border.
        int rows = std::max(1, std::min(Count(), std::max(1, m_listHeight / std::max(1, ItemHeight()))));
        int height = rows * ItemHeight() + 2;
        RECT screen = Screen::Get().WorkArea();
        RECT r{field.left, field.bottom, field.right, field.bottom + height};
        // The list goes above only when it would pass the bottom of the work area and fits above.
        // For a field from 560 to 582, a height of 82 and a work area of 0 to 600, it takes 478 to
        // 560. If it fits neither way it stays below.
        if (r.bottom > screen.bottom && field.top - height >= screen.top)
            r = RECT{field.left, field.top - height, field.right, field.top};
        return r;
    }

    // Opens the list and runs its loop until a choice, a tap beside it or
    // Escape closes it.
    void Drop() {
        if (m_dropped || g_open || Count() == 0 || !Enabled())
            return;
        RegisterListClass();
        // Sent before the list is measured, so items the parent changes in answer to it are
        // counted in the size and the scroll range.
        Notify(CBN_DROPDOWN);
        RECT r = ListScreenRect();
        int rows = (r.bottom - r.top - 2) / std::max(1, ItemHeight());
        bool scrolls = Count() > rows;
        OpenList open;
        open.combo = m_hwnd;
        open.items = &m_items;
        open.font = Font();
        open.itemHeight = ItemHeight();
        open.hot = m_current;
        // The current item is shown first where possible. With 10 items, 4 rows and item 8
        // current, the top is held at 6, and item 8 is the third row.
        open.top = std::clamp(m_current, 0, std::max(0, Count() - rows));
        open.window = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kListClass, nullptr,
                                     WS_POPUP | WS_BORDER | (scrolls ? WS_VSCROLL : 0), r.left, r.top,
                                     r.right - r.left, r.bottom - r.top, m_hwnd, nullptr, nullptr, nullptr);
        if (!open.window)
            return;
        g_open = &open;
        m_dropped = true;
        if (scrolls) {
            SCROLLINFO si;
            si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            // With these values the bar's last position is nMax - nPage + 1, the number of items
            // less the rows, which is the limit WM_VSCROLL also applies.
            si.nMax = Count() - 1;
            si.nPage = static_cast<UINT>(rows);
            si.nPos = open.top;
            SetScrollInfo(open.window, SB_VERT, &si, TRUE);
        }
        ShowWindow(open.window, SW_SHOWNOACTIVATE);
        Redraw();
        // A copy on the stack, as m_hwnd cannot be read once the object is deleted.
        HWND self = m_hwnd;
        RunList(open);
        DestroyWindow(open.window);
        g_open = nullptr;
        // The loop ran other messages: the control may be gone with its object.
        if (!IsWindow(self))
            return;
        // The combo counts as closed before the parent is notified, so a handler that asks for the
        // dropped state gets FALSE. CBN_SELCHANGE, if the item changed, comes before CBN_SELENDOK,
        // and CBN_CLOSEUP comes last.
        m_dropped = false;
        if (open.chosen) {
            Choose(open.hot);
            Notify(CBN_SELENDOK);
        } else {
            Notify(CBN_SELENDCANCEL);
        }
        Notify(CBN_CLOSEUP);
        Redraw();
    }

    // The item under a screen point, or -1 when the point is on the border, the scroll bar or past
    // the last item. With top 2 and items of 20, a point 45 pixels down is item 2 + 2 = 4.
    static int ItemAt(const OpenList& open, POINT screen) {
        POINT p = screen;
        ScreenToClient(open.window, &p);
        RECT client;
        GetClientRect(open.window, &client);
        if (!PtInRect(&client, p))
            return -1;
        int i = open.top + p.y / std::max(1, open.itemHeight);
        return i < static_cast<int>(open.items->size()) ? i : -1;
    }

    // Handles mouse and keys itself and dispatches the rest. A dispatched message may destroy the
    // control and delete this object, so the loop works from `open` and its local copy of the
    // window handle, and touches no member after the first line.
    void RunList(OpenList& open) {
        bool pressed = false;
        HWND self = m_hwnd;
        while (!open.done && IsWindow(self)) {
            MSG msg;
            if (!GetMessage(&msg, nullptr, 0, 0)) {
                // WM_QUIT was meant for the program's main loop; it is posted again so that loop
                // ends too. `chosen` stays false, so the list closes as cancelled.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            if (msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK) {
                RECT frame;
                GetWindowRect(open.window, &frame);
                if (!PtInRect(&frame, msg.pt)) {
                    // The press is not dispatched, so what lies under it does not react; a press
                    // on the combo's own arrow closes the list without opening it again.
                    open.done = true; // a tap beside the list closes it
                    continue;
                }
                int i = ItemAt(open, msg.pt);
                if (i < 0) {
                    // On the list's scroll bar.
                    DispatchMessage(&msg);
                    continue;
                }
                pressed = true;
                open.hot = i;
                InvalidateRect(open.window, nullptr, TRUE);
                continue;
            }
            if (msg.message == WM_MOUSEMOVE && pressed) {
                int i = ItemAt(open, msg.pt);
                if (i >= 0 && i != open.hot) {
                    open.hot = i;
                    InvalidateRect(open.window, nullptr, TRUE);
                }
                continue;
            }
            if (msg.message == WM_LBUTTONUP) {
                // Only a press that began on an item arms the release. The release of the click
                // that opened the list thus chooses nothing, and dragging off the items before
                // letting go leaves the list open.
                if (pressed && ItemAt(open, msg.pt) >= 0) {
                    open.chosen = true;
                    open.done = true;
                }
                pressed = false;
                continue;
            }
            if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)
                continue;
            if (msg.message == WM_KEYDOWN) {
                int n = static_cast<int>(open.items->size());
                if (msg.wParam == VK_UP || msg.wParam == VK_DOWN) {
                    // From no highlight (-1) either key leads to item 0.
                    open.hot = std::clamp(open.hot + (msg.wParam == VK_UP ? -1 : 1), 0, n - 1);
                    int rows = ListRows();
                    // Moves the view only as far as needed to show the highlight. With 4 rows and
                    // top 2, going to item 6 makes the top 3, and going to item 1 makes it 1.
                    open.top = std::clamp(open.top, std::max(0, open.hot - rows + 1), open.hot);
                    InvalidateRect(open.window, nullptr, TRUE);
                } else if (msg.wParam == VK_RETURN) {
                    // Enter with nothing highlighted closes the list as a cancel.
                    open.chosen = open.hot >= 0;
                    open.done = true;
                } else if (msg.wParam == VK_ESCAPE || msg.wParam == VK_F1 + 3) {
                    open.done = true;
                }
                // Keys not handled above are dropped too, so the focused edit or control does not
                // act on them while the list is open.
                continue;
            }
            if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST)
                continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

    void Paint() {
        // Must live to the end of the function, since the context drawn to belongs to it.
        ControlPaint paint(m_hwnd, Font());
        HDC hdc = paint.dc();
        RECT c = Client();
        // Also sets the context's text colour, which the chosen item is drawn in unless the focus
        // highlight replaces it below.
        HBRUSH back = Colors(hdc, WM_CTLCOLOREDIT, COLOR_WINDOW);
        FillRect(hdc, &c, back);
        FrameRect(hdc, &c, GetSysColorBrush(COLOR_WINDOWFRAME));
        RECT arrow = ArrowRect();
        InflateRect(&arrow, -1, -1);
        FillRect(hdc, &arrow, GetSysColorBrush(m_dropped ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        RECT glyph = arrow;
        InflateRect(&glyph, -S(2), -S(2));
        DrawArrow(hdc, glyph, ArrowDirection::Down,
                  GetSysColor(!Enabled()  ? COLOR_GRAYTEXT
                              : m_dropped ? COLOR_HIGHLIGHTTEXT
                                          : COLOR_BTNTEXT));
        // The edit child paints its own text; only the frame and the arrow are the combo's to
        // draw.
        if (m_edit)
            return;
        RECT field{c.left + 1, c.top + 1, arrow.left, c.bottom - 1};
        // The highlight marks a focused, closed list; while it is dropped, the arrow is
        // highlighted instead.
        if (Focused() && !m_dropped) {
            FillRect(hdc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        if (m_current >= 0) {
            SetBkMode(hdc, TRANSPARENT);
            RECT text = field;
            text.left += S(3);
            const CString& t = m_items[static_cast<size_t>(m_current)].text;
            DrawText(hdc, t, t.GetLength(), &text,
                     DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
    }

    std::vector<Item> m_items;
    // An index into m_items or -1; insertion and deletion adjust it, and painting indexes with it
    // unchecked above zero.
    int m_current = -1;
    HWND m_edit = nullptr;
    WNDPROC m_editProc = nullptr;
    // The height left for the dropped list once the field is taken off. While it is 0,
    // ListScreenRect still gives one row.
    int m_listHeight = 0;
    int m_fieldHeight = 0; // the height the control last gave itself
    // Zero means the height follows the font.
    int m_itemHeight = 0;
    bool m_dropped = false;
    bool m_fitting = false;
};

} // namespace

void RegisterComboBoxClass() { RegisterControlClass<ComboBox>(WC_COMBOBOX); }

} // namespace platform::gui
