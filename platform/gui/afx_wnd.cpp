/*
 * Connects window handles to CWnd objects and carries messages from the window procedure to
 * message-map handlers. AfxWndProc finds the permanent wrapper, records the message on a
 * per-thread stack and calls WindowProc; OnWndMsg then searches the maps, and what nobody handles
 * goes to the previous procedure or the system default. Commands and notifications are offered
 * first to the child control that sent them and then to OnCmdMsg, which also answers the state
 * queries made through CCmdUI. A window must be attached before its messages can reach an object,
 * and WM_NCDESTROY breaks that tie again.
 */
#include "platform/gui/afx_wnd.h"

#include <deque>
#include <vector>

#include "platform/gui/afx_handle_map.h"

using platform::afx::HandleMap;

namespace {

// The state of a button, as a check box's BM_SETCHECK sets it.
constexpr UINT kSetCheck = 0x00F1;

// Since the map is never deleted, a CWnd destroyed during static cleanup can still detach itself.
HandleMap<HWND, CWnd>& Windows() {
    static auto* map = new HandleMap<HWND, CWnd>; // lives until the process ends
    return *map;
}

// The messages being handled on this thread, innermost last.
thread_local std::vector<MSG> t_current;

// Shared by CCmdTarget's wait-cursor methods and CWaitCursor, so the two may be nested in each
// other on the same thread.
thread_local int t_waitDepth = 0;
thread_local HCURSOR t_cursorBeforeWait = nullptr;

platform::afx::ApplicationLink g_application;

void FreeTemporaries() {
    // Clearing the handle leaves the wrapper's destructor nothing to destroy or detach; the real
    // window is not the wrapper's to close.
    Windows().FreeTemporaries([](CWnd& w) { w.m_hWnd = nullptr; });
}

BOOL FilterThroughWindows(MSG* msg) {
    // A message posted to the thread itself has no window, so there is no parent chain to walk.
    if (!msg->hwnd)
        return FALSE;
    CWnd* main = AfxGetMainWnd();
    return CWnd::WalkPreTranslateTree(main ? main->m_hWnd : nullptr, msg);
}

// The variable exists for the two calls in its initialiser, which hook this code into the message
// loop during static initialisation.
const bool g_registered = (platform::gui::AddIdleHook(&FreeTemporaries),
                           platform::gui::SetMessageFilter(&FilterThroughWindows), true);

// Finds the first entry of a class's maps that matches.
template <class Match> const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP* map, Match match) {
    // Goes from the derived class to its bases and stops at the first match, so among overlapping
    // id ranges in one table the earlier entry wins.
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e)
            if (match(*e))
                return e;
    return nullptr;
}

// Records only whether the command is enabled, for the check before a menu
// command or an accelerator runs.
class EnableProbe : public CCmdUI {
public:
    void Enable(BOOL on) override {
        m_enabled = on;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetText(LPCTSTR) override {}
    BOOL m_enabled = TRUE;
};

void BeginWait() {
    HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    HCURSOR old = SetCursor(wait);
    // Just the outermost call saves the cursor. With two nested calls the depth goes 0, 1, 2, and
    // the second must not save, or the wait cursor itself would be restored at the end.
    if (t_waitDepth++ == 0)
        t_cursorBeforeWait = old;
}

void EndWait() {
    // An unmatched end is ignored, which keeps the depth from going negative.
    if (t_waitDepth == 0)
        return;
    if (--t_waitDepth == 0)
        SetCursor(t_cursorBeforeWait ? t_cursorBeforeWait : LoadCursor(nullptr, IDC_ARROW));
}

} // namespace

namespace platform::afx {

// Defined here, where CWnd is complete, on behalf of the templates in the message-map header.
CWnd* WndFromHandle(HWND hwnd) { return CWnd::FromHandle(hwnd); }

const MSG* CurrentMessage() { return CWnd::GetCurrentMessage(); }

void SetApplicationLink(const ApplicationLink& link) { g_application = link; }

const ApplicationLink& GetApplicationLink() { return g_application; }

} // namespace platform::afx

CWnd* AfxGetMainWnd() { return g_application.mainWindow ? g_application.mainWindow() : nullptr; }

// ---- CCmdTarget ----

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The root of the chain: an empty table and no base map, so a lookup that finds nothing in the
    // derived classes ends here.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    UINT message = WM_COMMAND;
    UINT code = static_cast<UINT>(nCode);
    if (nCode != CN_UPDATE_COMMAND_UI && HIWORD(nCode) == WM_NOTIFY) {
        message = WM_NOTIFY;
        code = LOWORD(nCode);
    }
    const AFX_MSGMAP_ENTRY* e = FindEntry(GetMessageMap(), [&](const AFX_MSGMAP_ENTRY& entry) {
        return entry.nMessage == message && entry.nCode == code && nID >= entry.nID && nID <= entry.nLastID;
    });
    if (!e)
        return FALSE;
    // A caller that passes a record is just asking. It learns which object and function would run,
    // and nothing is called.
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pfn = e->pfn;
        return TRUE;
    }
    if (nCode == CN_UPDATE_COMMAND_UI) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        // Routing stops by default once a handler is found. A handler that sets the flag again
        // makes this return FALSE, as though the command had not been handled, so the caller may
        // try another target.
        ui->m_bContinueRouting = FALSE;
        e->pfn(this, nID, reinterpret_cast<LPARAM>(ui));
        return !ui->m_bContinueRouting;
    }
    e->pfn(this, nID, reinterpret_cast<LPARAM>(pExtra));
    return TRUE;
}

void CCmdTarget::BeginWaitCursor() { BeginWait(); }
void CCmdTarget::EndWaitCursor() { EndWait(); }
void CCmdTarget::RestoreWaitCursor() {
    if (t_waitDepth > 0)
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
}

CWaitCursor::CWaitCursor() { BeginWait(); }
CWaitCursor::~CWaitCursor() { EndWait(); }
void CWaitCursor::Restore() {
    if (t_waitDepth > 0)
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
}

// ---- CCmdUI ----

void CCmdUI::Enable(BOOL on) {
    if (m_pOther)
        m_pOther->EnableWindow(on);
    // Set even when there is no control to enable, because DoUpdate reads it to learn whether a
    // handler has decided the state.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check) {
    if (m_pOther)
        m_pOther->SendMessage(kSetCheck, static_cast<WPARAM>(check));
}

void CCmdUI::SetRadio(BOOL on) { SetCheck(on ? 1 : 0); }

void CCmdUI::SetText(LPCTSTR text) {
    if (m_pOther)
        m_pOther->SetWindowText(text);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
    m_bEnableChanged = FALSE;
    BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // If no handler chose a state, a second query asks whether the command itself has a handler,
    // and the item is enabled or greyed accordingly. Passing the info record keeps this query from
    // running the command.
    if (disableIfNoHandler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info;
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}

// ---- CWnd ----

CWnd::~CWnd() {
    // The ownership check keeps a temporary wrapper from destroying a window it merely refers to.
    // For an owned window, WM_NCDESTROY normally detaches the object during the call, so the
    // second test covers a handle that is still held afterwards.
    if (m_hWnd && ::IsWindow(m_hWnd) && FromHandlePermanent(m_hWnd) == this)
        ::DestroyWindow(m_hWnd);
    if (m_hWnd)
        Detach();
}

// The factory sets m_hWnd directly instead of calling Attach, which would register the wrapper as
// the window's permanent one.
CWnd* CWnd::FromHandle(HWND hwnd) {
    return Windows().FromHandle(hwnd, [](HWND h) {
        auto w = std::make_unique<CWnd>();
        w->m_hWnd = h;
        return w;
    });
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) { return hwnd ? Windows().Permanent(hwnd) : nullptr; }

BOOL CWnd::Attach(HWND hwnd) {
    // Refuses a null handle and an object that already has a window; call Detach before attaching
    // another.
    if (!hwnd || m_hWnd)
        return FALSE;
    m_hWnd = hwnd;
    Windows().Add(hwnd, this);
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h)
        Windows().Remove(h, this);
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    // Attaching comes first so that AfxWndProc can find this object as soon as the window
    // procedure is replaced.
    if (!Attach(hwnd))
        return FALSE;
    auto old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtr(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // A window whose class already uses AfxWndProc keeps m_pfnSuper as it was. Storing AfxWndProc
    // there would make DefWindowProc call back into it without end.
    if (old != &AfxWndProc)
        m_pfnSuper = old;
    return TRUE;
}

void CWnd::AttachWhileCreating(HWND hwnd, void* wnd) { static_cast<CWnd*>(wnd)->SubclassWindow(hwnd); }

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT nID, void*) {
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, nID);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT nID, LPVOID param) {
    // Turns edges into a size: left 10 and right 110 give a width of 100. The control id travels
    // in the menu argument, as it does for child windows.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU idOrMenu, LPVOID param) {
    CREATESTRUCT cs;
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = static_cast<LONG>(style);
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.hwndParent = parent;
    cs.hMenu = idOrMenu;
    cs.lpCreateParams = param;
    // An override may change the creation values or refuse. On refusal PostNcDestroy still runs,
    // so an object that frees itself there is gone when this returns FALSE.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    // The hook lets the new window be attached to this object while ::CreateWindowEx is still
    // running, so messages sent during creation can reach its handlers. It is cleared afterwards
    // so that it does not apply to later windows.
    platform::gui::SetCreateHook(&CWnd::AttachWhileCreating, this);
    HWND hwnd =
        ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                         cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    platform::gui::SetCreateHook(nullptr, nullptr);
    return hwnd != nullptr;
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1)));
    return TRUE;
}

void CWnd::FinishNcDestroy() {
    // The order matters: the handle leaves the map first, then the application is told, and
    // PostNcDestroy comes last because an override may delete the object.
    Detach();
    m_pfnSuper = nullptr;
    if (g_application.windowGone)
        g_application.windowGone(this);
    PostNcDestroy();
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper)
        return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *result = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        LRESULT answer = 0;
        if (!OnNotify(wParam, lParam, &answer))
            return FALSE;
        *result = answer;
        return TRUE;
    }
    const AFX_MSGMAP_ENTRY* e = FindEntry(GetMessageMap(), [&](const AFX_MSGMAP_ENTRY& entry) {
        return entry.nMessage == message && entry.nCode == 0 && entry.nID == 0;
    });
    if (!e)
        return FALSE;
    *result = e->pfn(this, wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    auto control = reinterpret_cast<HWND>(lParam);
    if (!control) {
        // A menu command or an accelerator: a disabled command does not run.
        EnableProbe probe;
        probe.m_nID = nID;
        OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &probe, nullptr);
        // The probe starts out enabled, so a command without an update handler still runs. A
        // disabled one returns TRUE, which counts as handled and stops further processing.
        if (!probe.m_enabled)
            return TRUE;
        // An accelerator arrives with 1 in the high word; resetting the code to zero lets the same
        // ON_COMMAND entry serve menus and accelerators.
        nCode = CN_COMMAND;
    } else if (CWnd* child = FromHandlePermanent(control); child && child != this) {
        LRESULT ignored = 0;
        // The control gets the first chance through its reflected entries, and if it handles the
        // notification the parent's map is not consulted.
        if (child->OnChildNotify(WM_COMMAND, wParam, lParam, &ignored))
            return TRUE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header)
        return FALSE;
    if (CWnd* child = FromHandlePermanent(header->hwndFrom); child && child != this)
        if (child->OnChildNotify(WM_NOTIFY, 0, lParam, result))
            return TRUE;
    AFX_NOTIFY notify{result, header};
    return OnCmdMsg(static_cast<UINT>(header->idFrom), MAKELONG(header->code, WM_NOTIFY), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    UINT code;
    if (message == WM_COMMAND)
        code = HIWORD(wParam);
    else if (message == WM_NOTIFY)
        code = reinterpret_cast<NMHDR*>(lParam)->code;
    else
        return FALSE;
    // Reflected entries sit at shifted numbers, apart from the control's ordinary messages:
    // WM_NOTIFY (0x004E) becomes 0xBC4E and WM_COMMAND (0x0111) becomes 0xBD11.
    const AFX_MSGMAP_ENTRY* e = FindEntry(GetMessageMap(), [&](const AFX_MSGMAP_ENTRY& entry) {
        return entry.nMessage == WM_REFLECT_BASE + message && entry.nCode == code;
    });
    if (!e)
        return FALSE;
    AFX_NOTIFY notify{result, reinterpret_cast<NMHDR*>(lParam)};
    e->pfn(this, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&notify));
    return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CWnd::Default() {
    if (t_current.empty())
        return 0;
    // Copied rather than referenced, because handling it may send further messages, and the
    // growing stack can move its elements.
    MSG m = t_current.back();
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

// The pointer is good for the moment: a nested message may move the stack, and the entry goes away
// when its own message is done.
const MSG* CWnd::GetCurrentMessage() { return t_current.empty() ? nullptr : &t_current.back(); }

CWnd* CWnd::GetTopLevelParent() const {
    HWND h = m_hWnd;
    while (::GetWindowLong(h, GWL_STYLE) & WS_CHILD) {
        HWND parent = ::GetParent(h);
        if (!parent)
            break;
        h = parent;
    }
    return FromHandle(h);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    HWND after = insertAfter == nullptr ? HWND_TOP : insertAfter->m_hWnd;
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
}

CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }

int CWnd::ReleaseDC(CDC* dc) { return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0; }

void CWnd::GetWindowText(CString& text) const {
    // Asks for one character more than the length to hold the terminator: a five-letter title
    // needs a buffer of six. ReleaseBuffer then takes the string's length from that terminator.
    int n = GetWindowTextLength();
    TCHAR* buffer = text.GetBuffer(n + 1);
    ::GetWindowText(m_hWnd, buffer, n + 1);
    text.ReleaseBuffer();
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

CFont* CWnd::GetFont() const { return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))); }

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
    // Bits are removed before others are added, so a bit named in both ends up set. With style 6,
    // remove 2 and add 1, the result is 5.
    DWORD style = GetStyle(), changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
    // Nonzero flags ask for a follow-up ::SetWindowPos that leaves size, position and order alone,
    // for example to have the frame redrawn with the new style.
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
    DWORD style = GetExStyle(), changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLong(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(changed));
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep) {
    // A child receives the message before its own descendants do. The next sibling is looked up
    // from the child afterwards, so the child must outlive the handling.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        ::SendMessage(child, message, wParam, lParam);
        if (deep)
            if (CWnd* w = FromHandle(child))
                w->SendMessageToDescendants(message, wParam, lParam, TRUE);
    }
}

int CWnd::RunModalLoop(DWORD) {
    m_nFlags |= kContinueModal;
    // EndModalLoop stores the result before it clears the flag this loop depends on. A loop that
    // reports it did not end that way yields -1.
    bool ended = platform::gui::RunModalLoop([this] { return !ContinueModal(); });
    m_nFlags &= ~kContinueModal;
    return ended ? m_nModalResult : -1;
}

void CWnd::EndModalLoop(int result) {
    m_nModalResult = result;
    m_nFlags &= ~kContinueModal;
}

BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg) {
    for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
        // The stop window gets its own turn before the walk ends. With a null stop, the walk goes
        // on until there is no parent left.
        if (CWnd* w = FromHandlePermanent(h); w && w->PreTranslateMessage(msg))
            return TRUE;
        if (h == stop)
            break;
    }
    return FALSE;
}

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (!wnd)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    t_current.push_back(MSG{hwnd, message, wParam, lParam, 0, {}});
    // Popping in a destructor keeps the stack balanced even when a handler leaves by an exception.
    struct Pop {
        ~Pop() { t_current.pop_back(); }
    } pop;
    LRESULT result = wnd->WindowProc(message, wParam, lParam);
    // Looked up again because handling the message may have detached or replaced the wrapper; the
    // final cleanup must run just for the object still tied to the window. The object is not
    // touched after it, as it may be gone.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hwnd) == wnd)
        wnd->FinishNcDestroy();
    return result;
}

LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    static std::mutex lock;
    // A deque does not move its elements when one is added at the end, which a vector would do, so
    // pointers returned earlier survive.
    static std::deque<CString> names; // the names handed out stay valid
    CString name;
    // The name is built from all four arguments, so equal arguments lead to the same class and
    // different ones to separate classes.
    name.Format(u"Afx:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor), static_cast<void*>(background),
                static_cast<void*>(icon));
    std::lock_guard guard(lock);
    for (const CString& known : names)
        if (known == name)
            return known;
    WNDCLASS wc;
    wc.style = classStyle;
    wc.lpfnWndProc = &AfxWndProc;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = name;
    WNDCLASS existing;
    // A class that already exists under this name is accepted as it is. If registration fails the
    // name is not remembered, so a later call tries again.
    if (!::GetClassInfo(nullptr, name, &existing) && !::RegisterClass(&wc))
        return nullptr;
    names.push_back(name);
    return names.back();
}
