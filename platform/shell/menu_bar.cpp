/*
 * Shows a row of keys at the bottom-bar place given by the screen and turns taps on them into
 * WM_COMMAND messages for the owner window. SHCreateMenuBar makes the window and then its Bar
 * record, which BarProc looks up by window handle for the messages it gets. Layout rebuilds the
 * soft keys from the menu and carries the tool-bar buttons over, so changes to the menu or the
 * buttons end with a call to it. A press either runs a popup menu at once or captures the stylus
 * until OnUp decides. WM_DESTROY frees the menu, the pictures and the record.
 */
#include "platform/shell/menu_bar.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/gui/gdi.h"
#include "platform/gui/glyphs.h"
#include "platform/gui/imagelist.h"
#include "platform/gui/menu.h"
#include "platform/gui/menu_internal.h"
#include "platform/gui/resource_images.h"
#include "platform/gui/resources.h"
#include "platform/gui/screen.h"
#include "platform/gui/text.h"
#include "platform/gui/window.h"

using namespace platform::gui;

namespace {

constexpr TCHAR kBarClass[] = u"menu_worker";
constexpr TCHAR kTipClass[] = u"MenuBarTip";
constexpr UINT_PTR kTipTimer = 1;
constexpr UINT kTipDelayMs = 500;

// Sizes at 96 dots per inch.
constexpr int kKeyPadding = 16;
constexpr int kMinKeyWidth = 40;
constexpr int kButtonPadding = 10;

int S(int v) { return Screen::Get().Scale(v); }

struct Key {
    bool button = false; // a tool-bar button, else a soft key of the menu
    // The item's position in the menu with separators counted, as the by-position menu calls need
    // it; -1 for a button.
    int menuIndex = -1;
    UINT command = 0;
    int image = -1;
    bool disabled = false; // a button's; a soft key's state is its menu item's
    CString text;
    RECT rect{};
};

// The menu and the image list belong to the bar and are destroyed with its window; the owner is
// only referred to.
struct Bar {
    HWND owner = nullptr;
    HMENU menu = nullptr;
    std::vector<Key> keys;
    std::vector<CString> tips;
    HIMAGELIST images = nullptr;
    int imageCount = 0;
    // Index into keys of the key held down, -1 for none.
    int pressed = -1;
    HWND tip = nullptr;
};

// A std::map keeps its elements in place when others come or go, so a Bar reference stays good
// until that bar's own window is destroyed.
std::map<HWND, Bar>& Bars() {
    static auto* bars = new std::map<HWND, Bar>; // the user-interface thread's; lives until the process ends
    return *bars;
}

Bar* BarOf(HWND bar) {
    auto it = Bars().find(bar);
    return it == Bars().end() ? nullptr : &it->second;
}

int TextWidth(HDC hdc, const CString& text) {
    RECT r{0, 0, 0, 0};
    // Measures without drawing. Prefix handling is left on, as in Paint, so an "&" in a menu text
    // counts the same in both.
    DrawText(hdc, text, text.GetLength(), &r, DT_SINGLELINE | DT_CALCRECT);
    return r.right - r.left;
}

// The keys' places: the soft keys from the left, the buttons after them.
void Layout(HWND hwnd, Bar& bar) {
    // The buttons are set aside first because their picture and disabled state are stored nowhere
    // but in their keys.
    std::vector<Key> buttons;
    for (Key& k : bar.keys)
        if (k.button)
            buttons.push_back(k);
    bar.keys.clear();
    RECT client;
    GetClientRect(hwnd, &client);
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(hdc, InterfaceFont());
    int x = 0;
    auto items = MenuItems(bar.menu);
    for (size_t i = 0; i < items.size(); ++i) {
        // A separator gets no key but still counts as a position: an item, a separator and an item
        // give keys with menuIndex 0 and 2.
        if (items[i].IsSeparator())
            continue;
        Key k;
        k.menuIndex = static_cast<int>(i);
        k.command = items[i].id;
        k.text = items[i].text;
        // Without scaling, a text 20 wide plus 16 padding makes 36 and is raised to 40; a text 50
        // wide gives 66.
        int width = std::max(TextWidth(hdc, k.text) + S(kKeyPadding), S(kMinKeyWidth));
        k.rect = RECT{x, client.top, x + width, client.bottom};
        x += width;
        bar.keys.push_back(k);
    }
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    int imageWidth = 0, imageHeight = 0;
    if (bar.images)
        ImageList_GetIconSize(bar.images, &imageWidth, &imageHeight);
    for (Key& b : buttons) {
        // A button is square unless its picture is too wide. Without scaling, on a bar 26 high, a
        // picture 16 wide gives 26 and one 24 wide gives 34.
        int width = std::max(imageWidth, client.bottom - client.top - S(kButtonPadding)) + S(kButtonPadding);
        b.rect = RECT{x, client.top, x + width, client.bottom};
        x += width;
        bar.keys.push_back(b);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
}

bool Disabled(const Bar& bar, const Key& k) {
    if (k.button)
        return k.disabled;
    UINT state = GetMenuState(bar.menu, static_cast<UINT>(k.menuIndex), MF_BYPOSITION);
    // A state of -1 means there is no such item. It has all bits set, so without the first test it
    // would read as greyed.
    return state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED));
}

int KeyAt(const Bar& bar, POINT p) {
    // PtInRect leaves out the right and bottom edges, so where keys at 0 to 40 and 40 to 80 meet,
    // x = 40 belongs to the second only.
    for (size_t i = 0; i < bar.keys.size(); ++i)
        if (PtInRect(&bar.keys[i].rect, p))
            return static_cast<int>(i);
    return -1;
}

void Paint(HWND hwnd, HDC hdc, const Bar& bar) {
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(hdc, &client, GetSysColorBrush(COLOR_ACTIVECAPTION));
    // A disabled owner greys the whole bar, matching OnDown, which then ignores presses.
    bool ownerEnabled = IsWindowEnabled(bar.owner);
    HGDIOBJ old = SelectObject(hdc, InterfaceFont());
    SetBkMode(hdc, TRANSPARENT);
    for (size_t i = 0; i < bar.keys.size(); ++i) {
        const Key& k = bar.keys[i];
        bool enabled = ownerEnabled && !Disabled(bar, k);
        bool pressed = static_cast<int>(i) == bar.pressed;
        if (pressed)
            FillRect(hdc, &k.rect, GetSysColorBrush(COLOR_HIGHLIGHT));
        if (k.button) {
            int w = 0, h = 0;
            ImageList_GetIconSize(bar.images, &w, &h);
            int x = (k.rect.left + k.rect.right - w) / 2, y = (k.rect.top + k.rect.bottom - h) / 2;
            ImageList_Draw(bar.images, k.image, hdc, x, y, enabled ? ILD_NORMAL : ILD_BLEND50);
            continue;
        }
        SetTextColor(hdc, GetSysColor(!enabled  ? COLOR_GRAYTEXT
                                      : pressed ? COLOR_HIGHLIGHTTEXT
                                                : COLOR_CAPTIONTEXT));
        RECT r = k.rect;
        DrawText(hdc, k.text, k.text.GetLength(), &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    SelectObject(hdc, old);
}

// The tip of a button: the texts are matched from the last button backwards.
CString TipOf(const Bar& bar, int key) {
    // With five keys and four texts, key 4 gets text 3 and key 2 gets text 1. With only two texts,
    // key 2 works out to index -1 and has no tip.
    int fromEnd = static_cast<int>(bar.keys.size()) - 1 - key;
    int index = static_cast<int>(bar.tips.size()) - 1 - fromEnd;
    return index >= 0 && index < static_cast<int>(bar.tips.size()) ? bar.tips[static_cast<size_t>(index)]
                                                                   : CString();
}

void HideTip(Bar& bar) {
    if (bar.tip)
        DestroyWindow(bar.tip);
    // OnUp takes a non-null handle as the sign that a tip was shown, so it must be cleared here.
    bar.tip = nullptr;
}

void ShowTip(HWND hwnd, Bar& bar, int key) {
    CString text = TipOf(bar, key);
    // No window is made for an empty text, so a long press on a button without a tip still sends
    // its command on release.
    if (text.IsEmpty())
        return;
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(hdc, InterfaceFont());
    int width = TextWidth(hdc, text) + S(8);
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    RECT k = bar.keys[static_cast<size_t>(key)].rect;
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&k), 2);
    int height = tm.tmHeight + S(4);
    RECT screen = Screen::Get().Bounds();
    // The tip's right edge lines up with the button's, then is moved onto the screen: a button
    // ending at 30 with a tip 80 wide would start at -50 and is put at 0. The inner max keeps the
    // upper limit from falling below the lower one, which std::clamp requires, when the tip is
    // wider than the screen.
    int x = std::clamp<int>(k.right - width, screen.left, std::max(screen.left, screen.right - width));
    HideTip(bar);
    bar.tip = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kTipClass, text, WS_POPUP | WS_BORDER, x,
                             k.top - height, width, height, hwnd, nullptr, nullptr, nullptr);
    ShowWindow(bar.tip, SW_SHOWNOACTIVATE);
}

void OpenPopup(HWND hwnd, Bar& bar, int key) {
    const Key& k = bar.keys[static_cast<size_t>(key)];
    RECT r = k.rect;
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    MenuLoopRequest request;
    request.menu = GetSubMenu(bar.menu, k.menuIndex);
    // Bottom-aligned at the key's top edge, so the menu opens upwards from the bar.
    request.flags = TPM_LEFTALIGN | TPM_BOTTOMALIGN;
    request.at = POINT{r.left, r.top};
    request.owner = bar.owner;
    request.exclude = r;
    request.index = k.menuIndex;
    request.fromMenuBar = true;
    // Copied before the loop because messages handled during it may destroy the bar. After
    // RunMenuLoop neither bar nor k may be used, and the record is looked up again by handle.
    HWND owner = bar.owner;
    UINT chosen = RunMenuLoop(request);
    if (Bar* still = BarOf(hwnd)) {
        still->pressed = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    // Posted rather than sent, so the command runs after this press has been dealt with, and its
    // handler may replace the bar.
    if (chosen)
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}

void OnDown(HWND hwnd, Bar& bar, POINT p) {
    int key = KeyAt(bar, p);
    // The index is tested first, as the last test uses it to reach into keys.
    if (key < 0 || !IsWindowEnabled(bar.owner) || Disabled(bar, bar.keys[static_cast<size_t>(key)]))
        return;
    bar.pressed = key;
    InvalidateRect(hwnd, nullptr, TRUE);
    const Key& k = bar.keys[static_cast<size_t>(key)];
    // A soft key with a submenu acts on the press and takes no capture; the other keys wait for
    // the release.
    if (!k.button && GetSubMenu(bar.menu, k.menuIndex)) {
        OpenPopup(hwnd, bar, key);
        return;
    }
    // Capture brings the release here even when the stylus has left the bar, so the key does not
    // stay pressed.
    SetCapture(hwnd);
    if (k.button) {
        // This mark on the press stands for a hold already made, so the tip comes without the
        // delay.
        if (GetMessageExtraInfo() == kImmediateHoldInfo)
            ShowTip(hwnd, bar, key);
        else
            SetTimer(hwnd, kTipTimer, kTipDelayMs, nullptr);
    }
}

void OnUp(HWND hwnd, Bar& bar, POINT p) {
    KillTimer(hwnd, kTipTimer);
    if (GetCapture() == hwnd)
        ReleaseCapture();
    // Both values are read before the lines below reset them. After a popup, pressed is already
    // -1, so a release that still arrives sends nothing.
    int key = bar.pressed;
    bool hadTip = bar.tip != nullptr;
    HideTip(bar);
    bar.pressed = -1;
    InvalidateRect(hwnd, nullptr, TRUE);
    // A held button only showed its tip.
    if (key < 0 || hadTip || KeyAt(bar, p) != key)
        return;
    PostMessage(bar.owner, WM_COMMAND, MAKEWPARAM(bar.keys[static_cast<size_t>(key)].command, 0), 0);
}

LRESULT SubmenuById(const Bar& bar, LPARAM id) {
    // An item's id wins over a position. If no submenu has the id 1, then 1 means the second item
    // of the menu.
    auto items = MenuItems(bar.menu);
    for (const auto& it : items)
        if (it.submenu && it.id == static_cast<UINT>(id))
            return reinterpret_cast<LRESULT>(it.submenu);
    return reinterpret_cast<LRESULT>(GetSubMenu(bar.menu, static_cast<int>(id)));
}

LRESULT EnableKey(HWND hwnd, Bar& bar, UINT command, bool enable) {
    // Only the first key with the command is changed, and soft keys come before buttons. A
    // button's state is kept in its key, a soft key's in the menu, so both outlast a new Layout.
    // FALSE when no key has the command.
    for (Key& k : bar.keys) {
        if (k.command != command)
            continue;
        if (k.button)
            k.disabled = !enable;
        else
            EnableMenuItem(bar.menu, static_cast<UINT>(k.menuIndex),
                           MF_BYPOSITION | (enable ? MF_ENABLED : MF_GRAYED));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    return FALSE;
}

LRESULT BarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The record is added only after CreateWindowEx returns, so messages sent during creation take
    // the default path.
    Bar* bar = BarOf(hwnd);
    if (!bar)
        return DefWindowProc(hwnd, message, wParam, lParam);
    // The casts to SHORT keep the sign: with the stylus captured, a point left of the bar arrives
    // as 0xFFFB and must become -5, not 65531.
    POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        Paint(hwnd, hdc, *bar);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Paint fills the whole client area, so erasing first would only flicker.
        return 1;
    case WM_MOUSEACTIVATE:
        // Tapping the bar leaves the activation where it was.
        return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
        OnDown(hwnd, *bar, p);
        return 0;
    case WM_LBUTTONUP:
        OnUp(hwnd, *bar, p);
        return 0;
    case WM_TIMER:
        if (wParam == kTipTimer) {
            // Timers repeat until killed; the tip is to come once per press.
            KillTimer(hwnd, kTipTimer);
            if (bar->pressed >= 0)
                ShowTip(hwnd, *bar, bar->pressed);
        }
        return 0;
    case WM_SETTINGCHANGE: {
        // The window is moved before Layout, which takes the keys' height from the new client
        // area.
        RECT r = Screen::Get().MenuBarRect();
        MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        Layout(hwnd, *bar);
        return 0;
    }
    case SHCMBM_GETMENU:
        return reinterpret_cast<LRESULT>(bar->menu);
    case SHCMBM_GETSUBMENU:
        return SubmenuById(*bar, lParam);
    case TB_ENABLEBUTTON:
        return EnableKey(hwnd, *bar, static_cast<UINT>(wParam), LOWORD(lParam) != 0);
    case TB_GETITEMRECT:
        // Here wParam is an index into the keys, soft keys included, not a command id.
        if (wParam >= bar->keys.size() || !lParam)
            return FALSE;
        *reinterpret_cast<RECT*>(lParam) = bar->keys[wParam].rect;
        return TRUE;
    case TB_SETTOOLTIPS: {
        bar->tips.clear();
        auto* texts = reinterpret_cast<LPCTSTR*>(lParam);
        // The texts are copied, so the caller's array is not needed later. A null entry becomes an
        // empty text to keep the others at their places, and a null array just clears the tips.
        for (WPARAM i = 0; texts && i < wParam; ++i)
            bar->tips.emplace_back(texts[i] ? texts[i] : u"");
        return TRUE;
    }
    case WM_DESTROY:
        HideTip(*bar);
        if (bar->menu)
            DestroyMenu(bar->menu);
        if (bar->images)
            ImageList_Destroy(bar->images);
        // Comes last, since it ends the life of the record that the steps above use.
        Bars().erase(hwnd);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

LRESULT TipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(hdc, &r, GetSysColorBrush(COLOR_INFOBK));
        HGDIOBJ old = SelectObject(hdc, InterfaceFont());
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, GetSysColor(COLOR_INFOTEXT));
        TCHAR text[256];
        // The tip's text is its window text, cut to 255 characters here.
        int n = GetWindowText(hwnd, text, 256);
        DrawText(hdc, text, n, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
        SelectObject(hdc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (message == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void RegisterClasses() {
    // The static's initialiser runs once, so later bars do not register the classes again.
    static const bool registered = [] {
        WNDCLASS bar;
        bar.lpfnWndProc = &BarProc;
        bar.lpszClassName = kBarClass;
        WNDCLASS tip;
        tip.lpfnWndProc = &TipProc;
        tip.lpszClassName = kTipClass;
        return RegisterClass(&bar) != 0 && RegisterClass(&tip) != 0;
    }();
    (void)registered;
}

} // namespace

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
    if (!info || info->cbSize < sizeof(SHMENUBARINFO) || !IsWindow(info->hwndParent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HMENU menu = nullptr;
    if (!(info->dwFlags & SHCMBF_EMPTYBAR)) {
        // Loaded before the old bar is destroyed, so a missing menu resource leaves the owner with
        // the bar it had.
        menu = LoadMenu(info->hInstRes, MAKEINTRESOURCE(info->nToolBarId));
        if (!menu)
            return FALSE;
    }
    if (HWND old = SHFindMenuBar(info->hwndParent))
        DestroyWindow(old);
    RegisterClasses();
    RECT r = Screen::Get().MenuBarRect();
    HWND hwnd =
        CreateWindowEx(WS_EX_NOACTIVATE, kBarClass, nullptr, WS_POPUP, r.left, r.top, r.right - r.left,
                       r.bottom - r.top, info->hwndParent, nullptr, nullptr, nullptr);
    if (!hwnd) {
        // No record owns the menu yet, so WM_DESTROY would not free it.
        if (menu)
            DestroyMenu(menu);
        return FALSE;
    }
    Bar& bar = Bars()[hwnd];
    bar.owner = info->hwndParent;
    bar.menu = menu;
    Layout(hwnd, bar);
    if (!(info->dwFlags & SHCMBF_HIDDEN))
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    info->hwndMB = hwnd;
    return TRUE;
}

// Finds a bar by its owner, not by its own handle; NULL when that window has none.
HWND SHFindMenuBar(HWND hwnd) {
    for (const auto& [bar, data] : Bars())
        if (data.owner == hwnd && IsWindow(bar))
            return bar;
    return nullptr;
}

namespace platform::shell {

BOOL SetMenuBarMenu(HWND hwnd, HMENU menu) {
    Bar* bar = BarOf(hwnd);
    if (!bar)
        return FALSE;
    // On success the bar takes over the menu. Passing the menu it already has destroys nothing and
    // just lays the keys out again, which picks up changed items. On FALSE the menu stays the
    // caller's.
    if (bar->menu && bar->menu != menu)
        DestroyMenu(bar->menu);
    bar->menu = menu;
    Layout(hwnd, *bar);
    return TRUE;
}

BOOL AddMenuBarButtons(HWND hwnd, UINT toolbarId) {
    Bar* bar = BarOf(hwnd);
    const platform::res::ToolbarTemplate* toolbar = platform::res::FindToolbar(toolbarId);
    if (!bar || !toolbar)
        return FALSE;
    HBITMAP strip = LoadBitmap(nullptr, MAKEINTRESOURCE(toolbarId));
    if (!strip)
        return FALSE;
    // Made once, with the first tool bar's button size; the pictures of later tool bars join the
    // same list.
    if (!bar->images)
        bar->images = ImageList_Create(toolbar->buttonWidth, toolbar->buttonHeight, ILC_COLOR32, 4, 4);
    int first = ImageList_Add(bar->images, strip, nullptr);
    DeleteObject(strip);
    if (first < 0)
        return FALSE;
    // Pictures are numbered on from the first one added, and separators use none: with first = 3,
    // the commands 10, 0, 11 get pictures 3 and 4.
    int image = first;
    for (WORD command : toolbar->commands) {
        if (!command)
            continue; // separators take no place on the bar
        Key k;
        k.button = true;
        k.command = command;
        k.image = image++;
        bar->keys.push_back(k);
    }
    // Until this runs the new keys have empty rectangles and cannot be hit.
    Layout(hwnd, *bar);
    return TRUE;
}

} // namespace platform::shell
