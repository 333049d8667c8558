/*
 * Rebuilds the application's icon lists and fills two of them from bitmap strips in the program's
 * resources; a strip that cannot be loaded leaves its list empty.
 */
#include "ui/ShellIcons.h"

#include "platform/gui/resources.h"
#include "res/resource.h"

namespace {

constexpr COLORREF kTransparent = RGB(0, 255, 0);

void AddStrip(CImageList& list, UINT id) {
    CBitmap strip;
    if (strip.Attach(::LoadBitmap(nullptr, MAKEINTRESOURCE(id))))
        list.Add(&strip, kTransparent);
}

} // namespace

void CShellIcons::Load() {
    // The old lists go first, so icon indexes start from 0 again on a repeated call.
    for (CImageList* list : {&m_i16, &m_i32, &m_i48})
        list->DeleteImageList();
    m_i16.Create(16, 16, ILC_COLOR | ILC_MASK, 22, 4);
    m_i32.Create(32, 32, ILC_COLOR | ILC_MASK, 1, 4);
    m_i48.Create(48, 48, ILC_COLOR | ILC_MASK, 1, 4);
    AddStrip(m_i16, IDB_SHELLICONS16);
    AddStrip(m_i32, IDB_SHELLICONS32);
}
