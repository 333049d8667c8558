/*
 * Builds pixel buffers over their own or borrowed memory, fills and copies them within their
 * bounds, and gathers the drawn area under a lock until it is taken.
 */
#include "platform/gui/surface.h"

#include <algorithm>

#include "platform/core/geometry.h"

namespace platform::gui {

// m_first points into m_owned, so m_owned must stay declared before it in the class.
Surface::Surface(int width, int height)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_stride(m_width),
      m_owned(static_cast<size_t>(m_width) * static_cast<size_t>(m_height)), m_first(m_owned.data()) {}

Surface::Surface(int width, int height, Pixel* firstRow, int stride, std::shared_ptr<void> keepAlive)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_stride(stride),
      m_keepAlive(std::move(keepAlive)), m_first(firstRow) {}

void Surface::Fill(const RECT& r, Pixel value) {
    RECT c;
    RECT bounds = Bounds();
    if (!IntersectRect(&c, &r, &bounds))
        return;
    for (int y = c.top; y < c.bottom; ++y)
        std::fill(Row(y) + c.left, Row(y) + c.right, value);
}

void Surface::CopyFrom(const Surface& other) {
    int w = std::min(m_width, other.m_width), h = std::min(m_height, other.m_height);
    for (int y = 0; y < h; ++y)
        std::copy(other.Row(y), other.Row(y) + w, Row(y));
}

void Surface::AddDamage(const RECT& r) {
    std::lock_guard guard(m_damageLock);
    // The union is one bounding box, so two distant small changes also report what lies between
    // them.
    UnionRect(&m_damage, &m_damage, &r);
}

RECT Surface::TakeDamage() {
    std::lock_guard guard(m_damageLock);
    RECT d = m_damage;
    // Reset under the same lock as the read, so damage added meanwhile isn't lost.
    m_damage = RECT{};
    return d;
}

} // namespace platform::gui
