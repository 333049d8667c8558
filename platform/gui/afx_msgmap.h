// Message maps: static tables per class, declared with macros named as the
// class library's. Each entry holds a small function made for the handler's
// signature, which unpacks wParam and lParam and calls the member; a handler
// of the wrong signature does not compile.
//
//   class CMyWnd : public CWnd {
//       afx_msg void OnPaint();
//       DECLARE_MESSAGE_MAP()
//   };
//   BEGIN_MESSAGE_MAP(CMyWnd, CWnd)
//       ON_WM_PAINT()
//       ON_COMMAND(32772, &CMyWnd::OnExit)
//   END_MESSAGE_MAP()
#pragma once

#include <tuple>
#include <type_traits>

#include "platform/core/geometry.h"
#include "platform/gui/gui_types.h"
#include "platform/gui/messages.h"

// Forward declarations are enough here because the shapes below handle these classes through
// pointers. The full class of a handler is needed where its message map is written, since that is
// where the templates are instantiated.
class CCmdTarget;
class CCmdUI;
class CDC;
class CWnd;

#define afx_msg

// How an entry reaches its handler: wParam and lParam as the message (or, for
// commands, the command id and the CCmdUI or notify record) brought them.
using AFX_PMSG_CALL = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

// One row of a class's table. Rows for plain window messages leave the code and both ids at zero,
// and CWnd::OnWndMsg insists on a zero code and a zero nID. Command and notification rows are
// matched by code and by an inclusive id range instead.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage; // window message; WM_COMMAND or WM_NOTIFY for commands
    UINT nCode;    // notification code, or CN_UPDATE_COMMAND_UI
    UINT nID;      // first command or control id
    UINT nLastID;  // last id of a range
    // A null pointer here ends the table, so a real entry must have a function.
    AFX_PMSG_CALL pfn;
};

// One link in the chain of tables that runs from the most derived class to CCmdTarget. A lookup
// exhausts one class's entries before it asks for the base map, so a derived handler hides a base
// handler for the same message.
struct AFX_MSGMAP {
    // Held as a function, so a base map is built when it is first asked for and does not depend on
    // the order in which source files are initialised. It is null in CCmdTarget's map, which ends
    // the walk.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The record of a WM_NOTIFY routed as a command.
struct AFX_NOTIFY {
    // Points at a result variable of the code that is dispatching the message, so a handler may
    // write through it during the call but must not keep it.
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// Filled by OnCmdMsg instead of calling, when a caller only asks whether a
// handler exists.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget = nullptr;
    AFX_PMSG_CALL pfn = nullptr;
};

// Zero is also the value of BN_CLICKED, so an ON_COMMAND entry for a button's id catches its
// clicks as well as menu commands with that id.
constexpr int CN_COMMAND = 0;
// Cast to UINT this is 0xFFFFFFFF, both in the table and in the lookup. A WM_COMMAND notification
// code comes from a 16-bit word and is at most 0xFFFF, so it cannot be mistaken for an update
// request.
constexpr int CN_UPDATE_COMMAND_UI = -1;
// Messages reflected back to the control that sent them.
constexpr UINT WM_REFLECT_BASE = 0xBC00;

namespace platform::afx {

// Takes a member function pointer type apart. The general template has no definition, so a handler
// that is not a plain non-const member function fails to compile.
template <class F> struct Member;
template <class C, class R, class... A> struct Member<R (C::*)(A...)> {
    using Class = C;
    // Counts the handler's own parameters from zero, without the object: for void (UINT, UINT,
    // CWnd*), Arg<2> is CWnd*.
    template <size_t N> using Arg = std::tuple_element_t<N, std::tuple<A...>>;
};
// This is the class that declares the member. For a handler inherited from a base class, it is
// that base, even when the map names the derived class.
template <auto F> using ClassOf = typename Member<decltype(F)>::Class;
// The cast is unchecked. It holds because an entry is found by walking the maps of the very object
// that is passed in, so that object is of the handler's class or derives from it.
template <auto F> ClassOf<F>* Self(CCmdTarget* t) { return static_cast<ClassOf<F>*>(t); }
// F must be exactly this member function type of its own class.
template <auto F, class Signature> constexpr bool Is = std::is_same_v<decltype(F), Signature>;

// Plain functions stand between the templates and the wrapper classes, which are still incomplete
// at this point.
CWnd* WndFromHandle(HWND hwnd);
CDC* DcFromHandle(HDC hdc);
const MSG* CurrentMessage();
// The words are widened as signed values because coordinates can be negative. For an lParam of
// 0xFFF60014 the low word gives x = 20 and the high word gives y = -10; read unsigned, y would be
// 65526.
inline CPoint PointFrom(LPARAM l) {
    return CPoint(static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l)));
}

// The handler shapes. Each checks the member's signature and calls it.
template <auto F> LRESULT Void(CCmdTarget* t, WPARAM, LPARAM) {
    static_assert(Is<F, void (ClassOf<F>::*)()>, "the handler takes nothing and returns void");
    (Self<F>(t)->*F)();
    // Zero is the usual reply for a handled window message. When this shape serves a command,
    // CCmdTarget::OnCmdMsg ignores the value.
    return 0;
}
// The handler's int goes back unchanged as the message result, so returning -1 from OnCreate makes
// the window's creation fail.
template <auto F> LRESULT Create(CCmdTarget* t, WPARAM, LPARAM l) {
    static_assert(Is<F, int (ClassOf<F>::*)(LPCREATESTRUCT)>, "int OnCreate(LPCREATESTRUCT)");
    return (Self<F>(t)->*F)(reinterpret_cast<LPCREATESTRUCT>(l));
}
// The return value is passed on because the system reads it: nonzero says the background has been
// erased. The device context arrives in wParam and belongs to the sender of the message.
template <auto F> LRESULT EraseBkgnd(CCmdTarget* t, WPARAM w, LPARAM) {
    static_assert(Is<F, BOOL (ClassOf<F>::*)(CDC*)>, "BOOL OnEraseBkgnd(CDC*)");
    return (Self<F>(t)->*F)(DcFromHandle(reinterpret_cast<HDC>(w)));
}
// wParam tells how the window was resized, and lParam packs the client size: 0x01E00280 gives a
// width of 640 and a height of 480.
template <auto F> LRESULT Size(CCmdTarget* t, WPARAM w, LPARAM l) {
    static_assert(Is<F, void (ClassOf<F>::*)(UINT, int, int)>, "void OnSize(UINT, int, int)");
    (Self<F>(t)->*F)(static_cast<UINT>(w), static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l)));
    return 0;
}
// Positions must stay signed, since a window can lie left of or above the origin: a low word of
// 0xFFFF means x = -1, not 65535.
template <auto F> LRESULT Move(CCmdTarget* t, WPARAM, LPARAM l) {
    static_assert(Is<F, void (ClassOf<F>::*)(int, int)>, "void OnMove(int, int)");
    (Self<F>(t)->*F)(static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l)));
    return 0;
}
// The window passed on is the other party: the one losing the focus for WM_SETFOCUS, the one
// gaining it for WM_KILLFOCUS.
template <auto F> LRESULT Focus(CCmdTarget* t, WPARAM w, LPARAM) {
    static_assert(Is<F, void (ClassOf<F>::*)(CWnd*)>, "void OnSetFocus(CWnd*) / OnKillFocus(CWnd*)");
    (Self<F>(t)->*F)(WndFromHandle(reinterpret_cast<HWND>(w)));
    return 0;
}
// Takes the same handler signature as Focus but reads lParam, where this message carries the
// window gaining the capture. The two shapes are therefore not interchangeable.
template <auto F> LRESULT CaptureChanged(CCmdTarget* t, WPARAM, LPARAM l) {
    static_assert(Is<F, void (ClassOf<F>::*)(CWnd*)>, "void OnCaptureChanged(CWnd*)");
    (Self<F>(t)->*F)(WndFromHandle(reinterpret_cast<HWND>(l)));
    return 0;
}
// wParam holds two values: the activation state in the low word and the minimised flag in the high
// word. The flag may be any nonzero number, so it is compared with zero to give a clean BOOL.
template <auto F> LRESULT Activate(CCmdTarget* t, WPARAM w, LPARAM l) {
    static_assert(Is<F, void (ClassOf<F>::*)(UINT, CWnd*, BOOL)>, "void OnActivate(UINT, CWnd*, BOOL)");
    (Self<F>(t)->*F)(LOWORD(w), WndFromHandle(reinterpret_cast<HWND>(l)), HIWORD(w) != 0);
    return 0;
}
template <auto F> LRESULT Timer(CCmdTarget* t, WPARAM w, LPARAM) {
    static_assert(Is<F, void (ClassOf<F>::*)(UINT_PTR)>, "void OnTimer(UINT_PTR)");
    (Self<F>(t)->*F)(static_cast<UINT_PTR>(w));
    return 0;
}
template <auto F> LRESULT Mouse(CCmdTarget* t, WPARAM w, LPARAM l) {
    static_assert(Is<F, void (ClassOf<F>::*)(UINT, CPoint)>, "void OnXxx(UINT nFlags, CPoint point)");
    (Self<F>(t)->*F)(static_cast<UINT>(w), PointFrom(l));
    return 0;
}
// Splits lParam into the repeat count and the key flags. For 0xC01E0001 the handler gets a count
// of 1 and flags of 0xC01E, whose top bit marks a key being released.
template <auto F> LRESULT Key(CCmdTarget* t, WPARAM w, LPARAM l) {
    static_assert(Is<F, void (ClassOf<F>::*)(UINT, UINT, UINT)>, "void OnKeyDown(UINT, UINT, UINT)");
    (Self<F>(t)->*F)(static_cast<UINT>(w), LOWORD(l), HIWORD(l));
    return 0;
}
// The string pointer in lParam may be null, so a handler must test it before reading.
template <auto F> LRESULT SettingChange(CCmdTarget* t, WPARAM w, LPARAM l) {
    static_assert(Is<F, void (ClassOf<F>::*)(UINT, LPCTSTR)>, "void OnSettingChange(UINT, LPCTSTR)");
    (Self<F>(t)->*F)(static_cast<UINT>(w), reinterpret_cast<LPCTSTR>(l));
    return 0;
}
template <auto F> LRESULT ShowWindow(CCmdTarget* t, WPARAM w, LPARAM l) {
    static_assert(Is<F, void (ClassOf<F>::*)(BOOL, UINT)>, "void OnShowWindow(BOOL, UINT)");
    (Self<F>(t)->*F)(static_cast<BOOL>(w), static_cast<UINT>(l));
    return 0;
}
template <auto F> LRESULT Enable(CCmdTarget* t, WPARAM w, LPARAM) {
    static_assert(Is<F, void (ClassOf<F>::*)(BOOL)>, "void OnEnable(BOOL) / OnEnterMenuLoop(BOOL) / ...");
    (Self<F>(t)->*F)(static_cast<BOOL>(w));
    return 0;
}
// There is no signature assertion here, so the call below does the checking and a wrong parameter
// list fails there. The position comes from the high word of wParam and is thus limited to 16
// bits.
template <auto F> LRESULT Scroll(CCmdTarget* t, WPARAM w, LPARAM l) {
    // The scroll bar's class comes with the controls; it is named through the
    // handler's own signature.
    using Bar = std::remove_pointer_t<typename Member<decltype(F)>::template Arg<2>>;
    (Self<F>(t)->*F)(LOWORD(w), HIWORD(w), static_cast<Bar*>(WndFromHandle(reinterpret_cast<HWND>(l))));
    return 0;
}
// Menu depends on the template argument, so FromHandle is looked up when a map uses this shape.
// The menu class must be complete by then.
template <auto F> LRESULT InitMenuPopup(CCmdTarget* t, WPARAM w, LPARAM l) {
    // The menu's class comes with the menus; it is named through the
    // handler's own signature.
    using Menu = std::remove_pointer_t<typename Member<decltype(F)>::template Arg<0>>;
    (Self<F>(t)->*F)(Menu::FromHandle(reinterpret_cast<HMENU>(w)), LOWORD(l), HIWORD(l));
    return 0;
}
// The record and the data it points to are valid just while the message is being handled; a
// handler that needs them later must copy them. Its BOOL is returned to the sender.
template <auto F> LRESULT CopyData(CCmdTarget* t, WPARAM w, LPARAM l) {
    static_assert(Is<F, BOOL (ClassOf<F>::*)(CWnd*, COPYDATASTRUCT*)>,
                  "BOOL OnCopyData(CWnd*, COPYDATASTRUCT*)");
    return (Self<F>(t)->*F)(WndFromHandle(reinterpret_cast<HWND>(w)), reinterpret_cast<COPYDATASTRUCT*>(l));
}
template <auto F> LRESULT WindowPos(CCmdTarget* t, WPARAM, LPARAM l) {
    static_assert(Is<F, void (ClassOf<F>::*)(WINDOWPOS*)>, "void OnWindowPosChanged(WINDOWPOS*)");
    (Self<F>(t)->*F)(reinterpret_cast<WINDOWPOS*>(l));
    return 0;
}
template <auto F> LRESULT GetDlgCode(CCmdTarget* t, WPARAM, LPARAM) {
    static_assert(Is<F, UINT (ClassOf<F>::*)()>, "UINT OnGetDlgCode()");
    return (Self<F>(t)->*F)();
}
// WM_CTLCOLOR*: the kind of control (CTLCOLOR_*) from the message.
template <auto F> LRESULT CtlColor(CCmdTarget* t, WPARAM w, LPARAM l) {
    static_assert(Is<F, HBRUSH (ClassOf<F>::*)(CDC*, CWnd*, UINT)>, "HBRUSH OnCtlColor(CDC*, CWnd*, UINT)");
    // A shape receives no message number, so the kind has to come from the message now being
    // dispatched on this thread. WM_CTLCOLORSTATIC (0x0138) minus WM_CTLCOLORMSGBOX (0x0132) gives
    // 6, which is CTLCOLOR_STATIC.
    const MSG* current = CurrentMessage();
    UINT kind = current ? current->message - WM_CTLCOLORMSGBOX : 0;
    return reinterpret_cast<LRESULT>((Self<F>(t)->*F)(DcFromHandle(reinterpret_cast<HDC>(w)),
                                                      WndFromHandle(reinterpret_cast<HWND>(l)), kind));
}
// Both parameters and the result pass through untouched, which suits registered and private
// messages whose packing this header cannot know.
template <auto F> LRESULT Message(CCmdTarget* t, WPARAM w, LPARAM l) {
    static_assert(Is<F, LRESULT (ClassOf<F>::*)(WPARAM, LPARAM)>, "LRESULT OnXxx(WPARAM, LPARAM)");
    return (Self<F>(t)->*F)(w, l);
}
// Commands: wParam is the id, lParam the CCmdUI or the notify record.
template <auto F> LRESULT CommandRange(CCmdTarget* t, WPARAM w, LPARAM) {
    static_assert(Is<F, void (ClassOf<F>::*)(UINT)>, "void OnXxx(UINT nID)");
    (Self<F>(t)->*F)(static_cast<UINT>(w));
    return 0;
}
// Serves single ids and ranges alike: the handler is not given the id as an argument and reads it
// from the CCmdUI.
template <auto F> LRESULT UpdateUi(CCmdTarget* t, WPARAM, LPARAM l) {
    static_assert(Is<F, void (ClassOf<F>::*)(CCmdUI*)>, "void OnUpdateXxx(CCmdUI*)");
    (Self<F>(t)->*F)(reinterpret_cast<CCmdUI*>(l));
    return 0;
}
template <auto F> LRESULT Notify(CCmdTarget* t, WPARAM, LPARAM l) {
    static_assert(Is<F, void (ClassOf<F>::*)(NMHDR*, LRESULT*)>, "void OnXxx(NMHDR*, LRESULT*)");
    auto* n = reinterpret_cast<AFX_NOTIFY*>(l);
    (Self<F>(t)->*F)(n->pNMHDR, n->pResult);
    return 0;
}
// The id is passed along so that one handler can tell the controls of a range apart.
template <auto F> LRESULT NotifyRange(CCmdTarget* t, WPARAM w, LPARAM l) {
    static_assert(Is<F, void (ClassOf<F>::*)(UINT, NMHDR*, LRESULT*)>, "void OnXxx(UINT, NMHDR*, LRESULT*)");
    auto* n = reinterpret_cast<AFX_NOTIFY*>(l);
    (Self<F>(t)->*F)(static_cast<UINT>(w), n->pNMHDR, n->pResult);
    return 0;
}

} // namespace platform::afx

// The static function lets a derived map name this one as its base, while the virtual one finds
// the map of the object's real class. Members that follow the macro in the class are protected
// until another access label appears.
#define DECLARE_MESSAGE_MAP()                                                                                \
protected:                                                                                                   \
    static const AFX_MSGMAP* GetThisMessageMap();                                                            \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens a function body and an array that END_MESSAGE_MAP closes, so nothing but entry macros
// belongs between the two. ThisClass is what lets the ON_WM_ macros name their handlers without
// being told the class.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }                        \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                                        \
        using ThisClass [[maybe_unused]] = theClass;                                                         \
        using TheBaseClass = baseClass;                                                                      \
        static const AFX_MSGMAP_ENTRY entries[] = {

// Adds the null entry that stops the lookup, then ties the table to the base class's map. Both are
// function statics, so the returned pointer stays valid.
#define END_MESSAGE_MAP()                                                                                    \
    { 0, 0, 0, 0, nullptr }                                                                                  \
    }                                                                                                        \
    ;                                                                                                        \
    static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, &entries[0]};                           \
    return &map;                                                                                             \
    }

// The shape is pasted as a name inside platform::afx, and the trailing comma lets entries follow
// one another without separators.
#define AFX_MESSAGE_ENTRY(message, shape, handler) {message, 0, 0, 0, &platform::afx::shape<handler>},

#define ON_WM_CREATE() AFX_MESSAGE_ENTRY(WM_CREATE, Create, &ThisClass::OnCreate)
#define ON_WM_DESTROY() AFX_MESSAGE_ENTRY(WM_DESTROY, Void, &ThisClass::OnDestroy)
#define ON_WM_NCDESTROY() AFX_MESSAGE_ENTRY(WM_NCDESTROY, Void, &ThisClass::OnNcDestroy)
#define ON_WM_CLOSE() AFX_MESSAGE_ENTRY(WM_CLOSE, Void, &ThisClass::OnClose)
#define ON_WM_PAINT() AFX_MESSAGE_ENTRY(WM_PAINT, Void, &ThisClass::OnPaint)
#define ON_WM_ERASEBKGND() AFX_MESSAGE_ENTRY(WM_ERASEBKGND, EraseBkgnd, &ThisClass::OnEraseBkgnd)
#define ON_WM_SIZE() AFX_MESSAGE_ENTRY(WM_SIZE, Size, &ThisClass::OnSize)
#define ON_WM_MOVE() AFX_MESSAGE_ENTRY(WM_MOVE, Move, &ThisClass::OnMove)
#define ON_WM_SETFOCUS() AFX_MESSAGE_ENTRY(WM_SETFOCUS, Focus, &ThisClass::OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_MESSAGE_ENTRY(WM_KILLFOCUS, Focus, &ThisClass::OnKillFocus)
#define ON_WM_CAPTURECHANGED()                                                                               \
    AFX_MESSAGE_ENTRY(WM_CAPTURECHANGED, CaptureChanged, &ThisClass::OnCaptureChanged)
#define ON_WM_ACTIVATE() AFX_MESSAGE_ENTRY(WM_ACTIVATE, Activate, &ThisClass::OnActivate)
#define ON_WM_TIMER() AFX_MESSAGE_ENTRY(WM_TIMER, Timer, &ThisClass::OnTimer)
#define ON_WM_LBUTTONDOWN() AFX_MESSAGE_ENTRY(WM_LBUTTONDOWN, Mouse, &ThisClass::OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MESSAGE_ENTRY(WM_LBUTTONUP, Mouse, &ThisClass::OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MESSAGE_ENTRY(WM_LBUTTONDBLCLK, Mouse, &ThisClass::OnLButtonDblClk)
#define ON_WM_MOUSEMOVE() AFX_MESSAGE_ENTRY(WM_MOUSEMOVE, Mouse, &ThisClass::OnMouseMove)
#define ON_WM_KEYDOWN() AFX_MESSAGE_ENTRY(WM_KEYDOWN, Key, &ThisClass::OnKeyDown)
#define ON_WM_KEYUP() AFX_MESSAGE_ENTRY(WM_KEYUP, Key, &ThisClass::OnKeyUp)
#define ON_WM_CHAR() AFX_MESSAGE_ENTRY(WM_CHAR, Key, &ThisClass::OnChar)
#define ON_WM_SETTINGCHANGE() AFX_MESSAGE_ENTRY(WM_SETTINGCHANGE, SettingChange, &ThisClass::OnSettingChange)
#define ON_WM_SYSCOLORCHANGE() AFX_MESSAGE_ENTRY(WM_SYSCOLORCHANGE, Void, &ThisClass::OnSysColorChange)
#define ON_WM_SHOWWINDOW() AFX_MESSAGE_ENTRY(WM_SHOWWINDOW, ShowWindow, &ThisClass::OnShowWindow)
#define ON_WM_ENABLE() AFX_MESSAGE_ENTRY(WM_ENABLE, Enable, &ThisClass::OnEnable)
// Entering and leaving a menu loop carry a single flag in wParam, so both reuse the Enable shape.
#define ON_WM_ENTERMENULOOP() AFX_MESSAGE_ENTRY(WM_ENTERMENULOOP, Enable, &ThisClass::OnEnterMenuLoop)
#define ON_WM_EXITMENULOOP() AFX_MESSAGE_ENTRY(WM_EXITMENULOOP, Enable, &ThisClass::OnExitMenuLoop)
#define ON_WM_INITMENUPOPUP() AFX_MESSAGE_ENTRY(WM_INITMENUPOPUP, InitMenuPopup, &ThisClass::OnInitMenuPopup)
#define ON_WM_VSCROLL() AFX_MESSAGE_ENTRY(WM_VSCROLL, Scroll, &ThisClass::OnVScroll)
#define ON_WM_HSCROLL() AFX_MESSAGE_ENTRY(WM_HSCROLL, Scroll, &ThisClass::OnHScroll)
#define ON_WM_COPYDATA() AFX_MESSAGE_ENTRY(WM_COPYDATA, CopyData, &ThisClass::OnCopyData)
#define ON_WM_WINDOWPOSCHANGED()                                                                             \
    AFX_MESSAGE_ENTRY(WM_WINDOWPOSCHANGED, WindowPos, &ThisClass::OnWindowPosChanged)
#define ON_WM_GETDLGCODE() AFX_MESSAGE_ENTRY(WM_GETDLGCODE, GetDlgCode, &ThisClass::OnGetDlgCode)
#define ON_MESSAGE(message, handler) AFX_MESSAGE_ENTRY(message, Message, handler)
// One handler gets seven entries, one for each message kind; CtlColor works out the kind again
// from the message number.
#define ON_WM_CTLCOLOR()                                                                                     \
    AFX_MESSAGE_ENTRY(WM_CTLCOLORMSGBOX, CtlColor, &ThisClass::OnCtlColor)                                   \
    AFX_MESSAGE_ENTRY(WM_CTLCOLOREDIT, CtlColor, &ThisClass::OnCtlColor)                                     \
    AFX_MESSAGE_ENTRY(WM_CTLCOLORLISTBOX, CtlColor, &ThisClass::OnCtlColor)                                  \
    AFX_MESSAGE_ENTRY(WM_CTLCOLORBTN, CtlColor, &ThisClass::OnCtlColor)                                      \
    AFX_MESSAGE_ENTRY(WM_CTLCOLORDLG, CtlColor, &ThisClass::OnCtlColor)                                      \
    AFX_MESSAGE_ENTRY(WM_CTLCOLORSCROLLBAR, CtlColor, &ThisClass::OnCtlColor)                                \
    AFX_MESSAGE_ENTRY(WM_CTLCOLORSTATIC, CtlColor, &ThisClass::OnCtlColor)

#define ON_COMMAND(id, handler) {WM_COMMAND, CN_COMMAND, (id), (id), &platform::afx::Void<handler>},
// Both ends are included: a range of 100 to 103 matches 103 but not 104.
#define ON_COMMAND_RANGE(id, idLast, handler)                                                                \
    {WM_COMMAND, CN_COMMAND, (id), (idLast), &platform::afx::CommandRange<handler>},
#define ON_UPDATE_COMMAND_UI(id, handler)                                                                    \
    {WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), (id), (id), &platform::afx::UpdateUi<handler>},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, handler)                                                      \
    {WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), (id), (idLast), &platform::afx::UpdateUi<handler>},
// A control's notification through WM_COMMAND (button clicks and the like).
#define ON_CONTROL(code, id, handler)                                                                        \
    {WM_COMMAND, static_cast<UINT>(code), (id), (id), &platform::afx::Void<handler>},
#define ON_NOTIFY(code, id, handler)                                                                         \
    {WM_NOTIFY, static_cast<UINT>(code), (id), (id), &platform::afx::Notify<handler>},
#define ON_NOTIFY_RANGE(code, id, idLast, handler)                                                           \
    {WM_NOTIFY, static_cast<UINT>(code), (id), (idLast), &platform::afx::NotifyRange<handler>},
// Handled by the control itself before its parent hears of it.
#define ON_NOTIFY_REFLECT(code, handler)                                                                     \
    {WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0, &platform::afx::Notify<handler>},
// The ids stay zero because CWnd::OnChildNotify, which looks these entries up in the control's own
// map, compares just the message and the code.
#define ON_CONTROL_REFLECT(code, handler)                                                                    \
    {WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0, 0, &platform::afx::Void<handler>},
