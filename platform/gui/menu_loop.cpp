// The menu's modal loop: popup windows that show the levels of an open menu
// (a submenu cascades to the right of its item), stylus and keys, and the
// owner's notifications.
#include <algorithm>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/gui/gdi.h"
#include "platform/gui/glyphs.h"
#include "platform/gui/menu.h"
#include "platform/gui/menu_internal.h"
#include "platform/gui/screen.h"
#include "platform/gui/text.h"
#include "platform/gui/window.h"

namespace platform::gui {

namespace {

// Registration and window creation must use the same name, so both take it from here.
constexpr TCHAR kPopupClass[] = u"MenuPopup";

// Sizes at 96 dots per inch.
constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 7;
constexpr int kMarkWidth = 18;  // the check or radio mark's column
constexpr int kArrowWidth = 16; // the submenu arrow's column
constexpr int kTabGap = 16;     // between a text and its accelerator
constexpr int kMinWidth = 80;

// Measure and PaintLevel both scale through this, so the columns that are painted match the ones
// that were measured.
int S(int v) { return Screen::Get().Scale(v); }

// One open popup. The items are a copy taken when it opened, so later changes to the menu don't
// show in it; rects runs parallel to items, with the same indexes.
struct Level {
    HMENU menu = nullptr;
    std::vector<MenuItemView> items;
    std::vector<RECT> rects; // client coordinates of the popup
    HWND window = nullptr;
    // The highlighted item, or -1 for none.
    int hot = -1;
};

// The state of one run, held on RunMenuLoop's stack. levels[0] is the first popup and the last
// element the deepest; each further level is the submenu of an item in the one before.
struct Loop {
    MenuLoopRequest request;
    std::vector<Level> levels;
    bool done = false;
    bool pressed = false; // the stylus went down inside this loop
    // 0 stands for no choice, so an item whose id is 0 can't be told from a cancelled menu.
    UINT chosen = 0;
};

// Set just while RunMenuLoop runs. It lets the window procedure, which gets no more than a window
// handle, find its level, and it keeps a second menu from starting.
Loop* g_loop = nullptr; // the one open menu

// Governs WM_INITMENUPOPUP alone; the messages at the start and end of the loop are sent
// regardless.
bool Notifies(const Loop& loop) { return !(loop.request.flags & TPM_NONOTIFY); }

// "Open\tCtrl+O" gives "Open" here and "Ctrl+O" from RightPart; text without a tab is all left
// part.
CString LeftPart(const CString& text) {
    int tab = text.Find(u'\t');
    return tab < 0 ? text : text.Left(tab);
}

CString RightPart(const CString& text) {
    int tab = text.Find(u'\t');
    return tab < 0 ? CString() : text.Mid(tab + 1);
}

int TextWidth(HDC hdc, const CString& text) {
    RECT r{0, 0, 0, 0};
    DrawText(hdc, text, text.GetLength(), &r, DT_SINGLELINE | DT_CALCRECT);
    return r.right - r.left;
}

// The items' rectangles, and the popup's size around them.
SIZE Measure(Level& level) {
    // The popup's window doesn't exist yet, so the text is measured on the screen's context. The
    // font must be the one PaintLevel selects, or the widths won't fit.
    HDC hdc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, InterfaceFont());
    int left = 0, right = 0;
    for (const auto& it : level.items) {
        left = std::max(left, TextWidth(hdc, LeftPart(it.text)));
        right = std::max(right, TextWidth(hdc, RightPart(it.text)));
    }
    SelectObject(hdc, old);
    ReleaseDC(nullptr, hdc);
    // Each side's widest text counts, even if they belong to different items. At 96 dots per inch,
    // 60 on the left and 40 on the right give 18 + 60 + 16 + 40 + 16 = 150; with no accelerators
    // the gap is dropped.
    int width = S(kMarkWidth) + left + (right ? S(kTabGap) + right : 0) + S(kArrowWidth);
    width = std::max(width, S(kMinWidth));
    level.rects.clear();
    int y = 0;
    for (const auto& it : level.items) {
        int h = it.IsSeparator() ? S(kSeparatorHeight) : S(kItemHeight);
        // The rectangles touch without overlapping, as the bottom edge is exclusive, so a point in
        // the client area hits at most one item.
        level.rects.push_back(RECT{0, y, width, y + h});
        y += h;
    }
    // The border takes one pixel on each side.
    return SIZE{width + 2, y + 2};
}

// Keeps the popup on the screen, moving it to the other side of `at` first.
POINT Place(SIZE size, POINT at, UINT flags, const RECT& flipSide) {
    RECT screen = Screen::Get().Bounds();
    POINT p = at;
    if (flags & TPM_RIGHTALIGN)
        p.x -= size.cx;
    else if (flags & TPM_CENTERALIGN)
        p.x -= size.cx / 2;
    if (flags & TPM_BOTTOMALIGN)
        p.y -= size.cy;
    else if (flags & TPM_VCENTERALIGN)
        p.y -= size.cy / 2;
    // Flips only if the popup fits on the other side. With a screen 800 wide, a popup 150 wide at
    // 700 would end at 850; if flipSide.left is 500, it moves to 350.
    if (p.x + size.cx > screen.right && flipSide.left - size.cx >= screen.left)
        p.x = flipSide.left - size.cx;
    if (p.y + size.cy > screen.bottom && flipSide.top - size.cy >= screen.top)
        p.y = flipSide.top - size.cy;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // doesn't allow. A popup wider than the screen is pinned to the left edge, and a taller one to
    // the top.
    p.x = std::clamp<LONG>(p.x, screen.left, std::max(screen.left, screen.right - size.cx));
    p.y = std::clamp<LONG>(p.y, screen.top, std::max(screen.top, screen.bottom - size.cy));
    return p;
}

// The index must be valid, as it isn't checked here.
RECT ScreenRectOf(const Level& level, int index) {
    RECT r = level.rects[static_cast<size_t>(index)];
    MapWindowPoints(level.window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Destroys the deepest popup first and leaves `depth` levels open; 0 closes the whole menu.
// References to the removed levels are dead afterwards.
void CloseFrom(Loop& loop, size_t depth) {
    while (loop.levels.size() > depth) {
        DestroyWindow(loop.levels.back().window);
        loop.levels.pop_back();
    }
    if (!loop.levels.empty())
        InvalidateRect(loop.levels.back().window, nullptr, TRUE);
}

// Adds a level below the deepest one. On failure, for an empty menu or a window that can't be
// made, the levels stay as they were.
bool Open(Loop& loop, HMENU menu, int indexInParent) {
    // Must come before the items are copied: the owner may check, grey or add items while it
    // handles this message, and the copy then includes those changes.
    if (Notifies(loop))
        SendMessage(loop.request.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                    MAKELPARAM(static_cast<WORD>(std::max(indexInParent, 0)), FALSE));
    Level level;
    level.menu = menu;
    level.items = MenuItems(menu);
    if (level.items.empty())
        return false;
    SIZE size = Measure(level);
    POINT at;
    UINT flags;
    RECT flipSide;
    if (loop.levels.empty()) {
        at = loop.request.at;
        flags = loop.request.flags;
        // An empty rectangle at the point makes a flip mirror the popup about that point; a
        // rectangle to exclude takes its place if there is one.
        flipSide = RECT{at.x, at.y, at.x, at.y};
        if (!IsRectEmpty(&loop.request.exclude))
            flipSide = loop.request.exclude;
    } else {
        const Level& parent = loop.levels.back();
        RECT item = ScreenRectOf(parent, indexInParent);
        RECT frame;
        GetWindowRect(parent.window, &frame);
        // One pixel up makes room for the popup's border, so its first item lines up with the
        // parent item.
        at = POINT{frame.right, item.top - 1};
        flags = TPM_LEFTALIGN | TPM_TOPALIGN;
        // Flipped to the left, the submenu ends at the parent's left edge; flipped upwards, its
        // bottom meets the item's bottom.
        flipSide = RECT{frame.left, item.bottom, frame.right, item.bottom};
    }
    POINT p = Place(size, at, flags, flipSide);
    level.window =
        CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kPopupClass, nullptr, WS_POPUP | WS_BORDER, p.x, p.y,
                       size.cx, size.cy, loop.request.owner, nullptr, nullptr, nullptr);
    if (!level.window)
        return false;
    // The level must be in the list before the window is shown, since PaintLevel looks it up there
    // and draws nothing for a window it can't find.
    loop.levels.push_back(std::move(level));
    ShowWindow(loop.levels.back().window, SW_SHOWNOACTIVATE);
    return true;
}

void SetHot(Loop& loop, size_t depth, int index) {
    Level& level = loop.levels[depth];
    if (level.hot == index)
        return;
    level.hot = index;
    InvalidateRect(level.window, nullptr, TRUE);
}

// Chooses the item, or opens its submenu.
void Activate(Loop& loop, size_t depth, int index) {
    const MenuItemView& it = loop.levels[depth].items[static_cast<size_t>(index)];
    // The menu stays open when a separator or disabled item is activated.
    if (it.IsSeparator() || it.IsDisabled())
        return;
    if (it.submenu) {
        // Open takes the last level as the parent, so anything deeper than this item has to go
        // first.
        CloseFrom(loop, depth + 1);
        Open(loop, it.submenu, index);
        return;
    }
    loop.chosen = it.id;
    loop.done = true;
}

// Disabled items count as selectable: the arrow keys can highlight them, and only Activate refuses
// them.
bool Selectable(const MenuItemView& it) { return !it.IsSeparator(); }

void MoveHot(Loop& loop, int step) {
    Level& level = loop.levels.back();
    int n = static_cast<int>(level.items.size());
    int i = level.hot;
    // At most n steps, so a menu made up of separators ends the search with the highlight
    // unchanged.
    for (int tries = 0; tries < n; ++tries) {
        // With nothing highlighted, down starts at the first item and up at the last. Otherwise it
        // wraps: of 5 items, 4 + 1 gives 0, and 0 - 1 + 5 gives 4.
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (Selectable(level.items[static_cast<size_t>(i)])) {
            SetHot(loop, loop.levels.size() - 1, i);
            return;
        }
    }
}

// The level and item under a screen point, the deepest level first.
bool HitTest(const Loop& loop, POINT screen, size_t* depth, int* index) {
    for (size_t d = loop.levels.size(); d-- > 0;) {
        const Level& level = loop.levels[d];
        RECT frame;
        GetWindowRect(level.window, &frame);
        if (!PtInRect(&frame, screen))
            continue;
        *depth = d;
        *index = -1;
        for (size_t i = 0; i < level.items.size(); ++i) {
            RECT r = ScreenRectOf(level, static_cast<int>(i));
            if (PtInRect(&r, screen))
                *index = static_cast<int>(i);
        }
        // A point on the border is inside the level but on no item, so the index stays -1 and a
        // tap there doesn't end the menu.
        return true;
    }
    return false;
}

void OnPointer(Loop& loop, const MSG& msg) {
    size_t depth = 0;
    int index = -1;
    // The capture sends the stylus to the first popup, whichever level it is over, so the hit test
    // uses the message's screen point and not its client coordinates.
    bool inside = HitTest(loop, msg.pt, &depth, &index);
    switch (msg.message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        loop.pressed = true;
        if (!inside) {
            // A tap beside the menu (or on the soft key that opened it) ends it.
            loop.done = true;
            return;
        }
        // A tap on an earlier level drops the submenus below it. A submenu opens on the press,
        // while a command waits for the release, so the stylus can still slide to another item.
        CloseFrom(loop, depth + 1);
        if (index >= 0) {
            SetHot(loop, depth, index);
            if (loop.levels[depth].items[static_cast<size_t>(index)].submenu)
                Activate(loop, depth, index);
        }
        return;
    case WM_MOUSEMOVE:
        // Only the deepest level follows a drag; on an earlier one the highlight stays on the item
        // whose submenu is open.
        if (loop.pressed && inside && index >= 0 && depth + 1 == loop.levels.size())
            SetHot(loop, depth, index);
        return;
    case WM_LBUTTONUP:
        // Only a release whose press was made in the menu chooses: the tap
        // that opened the menu does not.
        if (!loop.pressed)
            return;
        loop.pressed = false;
        // Items with a submenu are left out because the press has already opened it; reactivating
        // would close and reopen it.
        if (inside && index >= 0 && !loop.levels[depth].items[static_cast<size_t>(index)].submenu)
            Activate(loop, depth, index);
        return;
    default:
        return;
    }
}

// The item whose mnemonic ("&x") is the character.
int MnemonicIndex(const Level& level, TCHAR ch) {
    for (size_t i = 0; i < level.items.size(); ++i) {
        const CString& t = level.items[i].text;
        int amp = t.Find(u'&');
        // Only the first ampersand counts, and a doubled one is no mnemonic. "E&xit" matches both
        // x and X.
        if (amp >= 0 && amp + 1 < t.GetLength() && t[amp + 1] != u'&' &&
            CString(t[amp + 1]).CompareNoCase(CString(ch)) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void OnKey(Loop& loop, const MSG& msg) {
    // There is at least one level here: the loop runs only after the first popup has opened, and
    // the handlers never close level 0.
    size_t depth = loop.levels.size() - 1;
    Level& level = loop.levels.back();
    if (msg.message == WM_CHAR) {
        int i = MnemonicIndex(level, static_cast<TCHAR>(msg.wParam));
        if (i >= 0) {
            SetHot(loop, depth, i);
            Activate(loop, depth, i);
        }
        return;
    }
    if (msg.message != WM_KEYDOWN)
        return;
    switch (msg.wParam) {
    case VK_UP:
        MoveHot(loop, -1);
        break;
    case VK_DOWN:
        MoveHot(loop, +1);
        break;
    case VK_RIGHT:
        if (level.hot >= 0 && level.items[static_cast<size_t>(level.hot)].submenu) {
            Activate(loop, depth, level.hot);
            // The level count grows only if the submenu really opened, and then its first
            // selectable item is highlighted. `level` mustn't be used after Activate, as adding a
            // level can move the vector's elements.
            if (loop.levels.size() > depth + 1)
                MoveHot(loop, +1);
        }
        break;
    case VK_LEFT:
        if (depth > 0)
            CloseFrom(loop, depth);
        break;
    case VK_RETURN:
        if (level.hot >= 0) {
            Activate(loop, depth, level.hot);
            if (loop.levels.size() > depth + 1)
                MoveHot(loop, +1);
        }
        break;
    case VK_ESCAPE:
        // Goes back one level at a time: with two submenus open, the third Escape ends the menu.
        if (depth > 0)
            CloseFrom(loop, depth);
        else
            loop.done = true;
        break;
    default:
        break;
    }
}

// Takes the stylus and the keys while the menu is open; TRUE when the
// message was the menu's.
bool Intercept(Loop& loop, const MSG& msg) {
    // The whole mouse range is swallowed, including messages that OnPointer ignores, so no other
    // window reacts to the mouse while the menu is open.
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
        OnPointer(loop, msg);
        return true;
    }
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
        OnKey(loop, msg);
        return true;
    }
    return false;
}

void PaintLevel(HWND hwnd, HDC hdc) {
    if (!g_loop)
        return;
    auto it = std::find_if(g_loop->levels.begin(), g_loop->levels.end(),
                           [&](const Level& l) { return l.window == hwnd; });
    if (it == g_loop->levels.end())
        return;
    const Level& level = *it;
    RECT client;
    GetClientRect(hwnd, &client);
    // Covers the whole client area, because PopupProc reports the background as erased without
    // painting it.
    FillRect(hdc, &client, GetSysColorBrush(COLOR_MENU));
    HGDIOBJ oldFont = SelectObject(hdc, InterfaceFont());
    SetBkMode(hdc, TRANSPARENT);
    for (size_t i = 0; i < level.items.size(); ++i) {
        const MenuItemView& item = level.items[i];
        RECT r = level.rects[i];
        if (item.IsSeparator()) {
            // A line one pixel high in the middle: a separator from 40 to 47 gets it from 43 to
            // 44.
            RECT line{r.left + S(2), (r.top + r.bottom) / 2, r.right - S(2), (r.top + r.bottom) / 2 + 1};
            FillRect(hdc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
            continue;
        }
        bool hot = static_cast<int>(i) == level.hot;
        if (hot)
            FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        // Disabled comes before highlighted, so a disabled item keeps its grey text even on the
        // highlight.
        COLORREF color = GetSysColor(item.IsDisabled() ? COLOR_GRAYTEXT
                                     : hot             ? COLOR_HIGHLIGHTTEXT
                                                       : COLOR_MENUTEXT);
        SetTextColor(hdc, color);
        RECT mark{r.left, r.top, r.left + S(kMarkWidth), r.bottom};
        InflateRect(&mark, -S(3), -S(3));
        if (item.flags & MF_CHECKED) {
            if (item.flags & MFT_RADIOCHECK)
                DrawRadioDot(hdc, mark, color);
            else
                DrawCheckMark(hdc, mark, color);
        }
        // Both halves are drawn in this one rectangle, one from each side; the width from Measure
        // keeps them apart.
        RECT text{r.left + S(kMarkWidth), r.top, r.right - S(kArrowWidth), r.bottom};
        CString left = LeftPart(item.text), right = RightPart(item.text);
        DrawText(hdc, left, left.GetLength(), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        if (!right.IsEmpty())
            DrawText(hdc, right, right.GetLength(), &text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
        if (item.submenu) {
            RECT arrow{r.right - S(kArrowWidth), r.top, r.right, r.bottom};
            InflateRect(&arrow, -S(3), -S(3));
            DrawArrow(hdc, arrow, ArrowDirection::Right, color);
        }
    }
    SelectObject(hdc, oldFont);
}

LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even if no level is found; without them the window would
        // stay invalid and WM_PAINT would keep coming.
        HDC hdc = BeginPaint(hwnd, &ps);
        PaintLevel(hwnd, hdc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    // A tap on the popup leaves the activation where it was.
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void RegisterPopupClass() {
    // The static initializer runs once, so later menus reuse the class; a failed registration
    // isn't tried again.
    static const bool registered = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = &PopupProc;
        wc.lpszClassName = kPopupClass;
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
}

} // namespace

bool MenuLoopRunning() { return g_loop != nullptr; }

bool OpenMenuItemRect(size_t depth, int index, RECT* screen) {
    if (!g_loop || depth >= g_loop->levels.size())
        return false;
    const Level& level = g_loop->levels[depth];
    if (index < 0 || static_cast<size_t>(index) >= level.items.size())
        return false;
    *screen = ScreenRectOf(level, index);
    return true;
}

// Returns 0 at once, without notifying the owner, if a menu is already open or the owner is no
// window.
UINT RunMenuLoop(const MenuLoopRequest& request) {
    if (g_loop || !IsWindow(request.owner))
        return 0;
    RegisterPopupClass();
    Loop loop;
    loop.request = request;
    // Set before the owner hears anything, so a handler that tries to start another menu is
    // refused.
    g_loop = &loop;
    SendMessage(request.owner, WM_ENTERMENULOOP, !request.fromMenuBar, 0);
    if (Open(loop, request.menu, request.index)) {
        // The first popup holds the capture because it stays open for the whole loop, while
        // submenus come and go.
        SetCapture(loop.levels.front().window);
        while (!loop.done) {
            MSG msg;
            if (!GetMessage(&msg, nullptr, 0, 0)) {
                // WM_QUIT ends this loop too, so it is posted again with its exit code for the
                // loop outside.
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            if (Intercept(loop, msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            // The dispatched message may have destroyed the owner, and a menu without one has
            // nobody to report to.
            if (!IsWindow(request.owner))
                loop.done = true;
        }
        ReleaseCapture();
    }
    CloseFrom(loop, 0);
    // Cleared after the popups are gone but before WM_EXITMENULOOP, so the owner may open a new
    // menu from that handler.
    g_loop = nullptr;
    if (IsWindow(request.owner))
        SendMessage(request.owner, WM_EXITMENULOOP, !request.fromMenuBar, 0);
    return loop.chosen;
}

} // namespace platform::gui

using namespace platform::gui;

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params) {
    if (!IsMenu(menu) || !IsWindow(owner) || MenuLoopRunning()) {
        SetLastError(IsMenu(menu) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    MenuLoopRequest request;
    request.menu = menu;
    request.flags = flags;
    request.at = POINT{x, y};
    request.owner = owner;
    if (params)
        request.exclude = params->rcExclude;
    UINT chosen = RunMenuLoop(request);
    // The id comes back in the BOOL and nothing is posted. 0 means no choice or a failed call.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    // Posted, not sent, so the owner handles the command after this call has returned.
    if (chosen && IsWindow(owner))
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    // TRUE says that the call was accepted, not that something was chosen.
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL EndMenu() {
    if (!g_loop)
        return FALSE;
    // Only sets the mark: the popups close when control returns to RunMenuLoop, so they still
    // exist when this call returns.
    g_loop->done = true;
    return TRUE;
}
