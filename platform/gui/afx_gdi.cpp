/*
 * Ties GDI handles to wrapper objects through two process-wide maps, one for drawing objects and
 * one for device contexts. Attach registers a wrapper as the owner of its handle and Detach undoes
 * that; deleting goes through Detach too. FromHandle finds the owner or makes a temporary wrapper,
 * which an idle hook later frees without touching the handle. The paint, client and window
 * contexts borrow a context in their constructor and give it back in their destructor, before the
 * base class could delete it.
 */
#include "platform/gui/afx_gdi.h"

#include "platform/gui/afx_handle_map.h"
#include "platform/gui/afx_wnd.h"

using platform::afx::HandleMap;

namespace {

// Never deleted, so that wrappers with static lifetime can still unregister in their destructors
// at exit.
HandleMap<HGDIOBJ, CGdiObject>& Objects() {
    static auto* map = new HandleMap<HGDIOBJ, CGdiObject>; // lives until the process ends
    return *map;
}

HandleMap<HDC, CDC>& Contexts() {
    static auto* map = new HandleMap<HDC, CDC>;
    return *map;
}

// A temporary wrapper of the handle's own kind, so that FromHandle of CPen,
// CBrush and the others gives an object of that class.
std::unique_ptr<CGdiObject> WrapperFor(HGDIOBJ h) {
    std::unique_ptr<CGdiObject> o;
    switch (GetObjectType(h)) {
    case OBJ_PEN:
        o = std::make_unique<CPen>();
        break;
    case OBJ_BRUSH:
        o = std::make_unique<CBrush>();
        break;
    case OBJ_FONT:
        o = std::make_unique<CFont>();
        break;
    case OBJ_BITMAP:
        o = std::make_unique<CBitmap>();
        break;
    case OBJ_REGION:
        o = std::make_unique<CRgn>();
        break;
    default:
        o = std::make_unique<CGdiObject>();
    }
    // Set directly and not with Attach, which would register the temporary as the handle's owner.
    o->m_hObject = h;
    return o;
}

void FreeTemporaries() {
    Objects().FreeTemporaries([](CGdiObject& o) { o.m_hObject = nullptr; });
    Contexts().FreeTemporaries([](CDC& dc) { dc.m_hDC = dc.m_hAttribDC = nullptr; });
}

const bool g_registered = (platform::gui::AddIdleHook(&FreeTemporaries), true);

} // namespace

namespace platform::afx {

CDC* DcFromHandle(HDC hdc) { return CDC::FromHandle(hdc); }

} // namespace platform::afx

CGdiObject* CGdiObject::FromHandle(HGDIOBJ object) { return Objects().FromHandle(object, WrapperFor); }

BOOL CGdiObject::Attach(HGDIOBJ object) {
    // A null handle, such as a failed creation gives, leaves the object already held in place. A
    // valid one replaces it and must not be the same handle, because the held one is deleted
    // first.
    if (!object)
        return FALSE;
    DeleteObject();
    m_hObject = object;
    Objects().Add(object, this);
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    if (h)
        Objects().Remove(h, this);
    m_hObject = nullptr;
    return h;
}

// Detach runs first, so the map has no entry for the handle by the time GDI may reuse its value.
BOOL CGdiObject::DeleteObject() { return m_hObject ? ::DeleteObject(Detach()) : FALSE; }

BOOL CGdiObject::CreateStockObject(int index) { return Attach(::GetStockObject(index)); }

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

CDC::~CDC() {
    if (m_hDC)
        ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC hdc) {
    return Contexts().FromHandle(hdc, [](HDC h) {
        auto dc = std::make_unique<CDC>();
        dc->m_hDC = dc->m_hAttribDC = h;
        return dc;
    });
}

BOOL CDC::Attach(HDC hdc) {
    if (!hdc)
        return FALSE;
    // Unlike CGdiObject::Attach, this releases nothing: a context already held must be detached or
    // deleted beforehand.
    m_hDC = m_hAttribDC = hdc;
    Contexts().Add(hdc, this);
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    if (h)
        Contexts().Remove(h, this);
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::DeleteDC() { return m_hDC ? ::DeleteDC(Detach()) : FALSE; }

BOOL CDC::CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }

CPen* CDC::SelectObject(CPen* pen) {
    // The cast relies on GDI returning the previous object of the same kind, for which WrapperFor
    // makes the matching class.
    return pen ? CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pen->m_hObject))) : nullptr;
}

CBrush* CDC::SelectObject(CBrush* brush) {
    return brush ? CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush->m_hObject))) : nullptr;
}

CFont* CDC::SelectObject(CFont* font) {
    return font ? CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font->m_hObject))) : nullptr;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return bitmap ? CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap->m_hObject)))
                  : nullptr;
}

CGdiObject* CDC::SelectObject(CGdiObject* object) {
    return object ? CGdiObject::FromHandle(::SelectObject(m_hDC, object->m_hObject)) : nullptr;
}

CGdiObject* CDC::SelectStockObject(int index) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}

CPoint CDC::SetViewportOrg(int x, int y) {
    // Starts at 0, 0, which is what the caller gets if the call fails.
    POINT old{};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return CPoint(old);
}

CPoint CDC::OffsetViewportOrg(int dx, int dy) {
    POINT old{};
    ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
    return CPoint(old);
}

CPoint CDC::GetViewportOrg() const {
    POINT p{};
    ::GetViewportOrgEx(m_hDC, &p);
    return CPoint(p);
}

CPoint CDC::MoveTo(int x, int y) {
    POINT old{};
    ::MoveToEx(m_hDC, x, y, &old);
    return CPoint(old);
}

void CDC::FillSolidRect(LPCRECT r, COLORREF color) {
    // The class library fills through the background colour and leaves it set.
    ::SetBkColor(m_hDC, color);
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(m_hDC, r, brush);
    ::DeleteObject(brush);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, color);
}

void CDC::Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight) {
    Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
    // With a size of 10 by 5 at 0, 0 the top line covers x 0 to 8 and the left one y 0 to 3. The
    // right and bottom lines run full length, so the top right and bottom left corners take the
    // bottomRight colour.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) { Attach(::BeginPaint(m_hWnd, &m_ps)); }

CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    // EndPaint has already released the context; Detach keeps the base destructor from calling
    // DeleteDC on it.
    Detach();
}

// Without a window, GetDC gives a context for the whole screen.
CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }

CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { Attach(::GetWindowDC(m_hWnd)); }

CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }
