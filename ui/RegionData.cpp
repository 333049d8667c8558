// Regions in memory and their banded set operations: both sources are walked
// band by band from the top; where only one source has a band its
// rectangles go to that source's non-overlap step, where both have one the
// overlap step makes the band of the result, and each new band is merged
// into the one above it when they touch and have the same spans.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "ui/Regions.h"

namespace {

constexpr DWORD kHeaderSize = sizeof(RGNDATAHEADER);
constexpr DWORD kRectSize = sizeof(RECT);
// Keeps every block size within 32 bits.
constexpr DWORD kMaxCapacity = (std::numeric_limits<DWORD>::max() - kHeaderSize) / kRectSize / 2;

RGNDATAHEADER& Header(RGNDATA* block) { return block->rdh; }

// The rectangles start right behind the header, so every block measures the header plus its
// capacity times the rectangle size.
RECT* RectsOf(RGNDATA* block) {
    return reinterpret_cast<RECT*>(reinterpret_cast<BYTE*>(block) + kHeaderSize);
}

// Lets GetBound return a reference even when there is no block.
const RECT kNoBound{0, 0, 0, 0};

// The comparisons are strict because right and bottom edges are exclusive: rectangles that only
// share an edge do not overlap.
bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

CRegionData::~CRegionData() { std::free(m_pBlock); }

CRegionData::CRegionData(CRegionData&& other) noexcept : m_pBlock(other.m_pBlock) {
    other.m_pBlock = nullptr;
}

CRegionData& CRegionData::operator=(CRegionData&& other) noexcept {
    // Without this test, a self-move would free the block and then keep the dangling pointer.
    if (this != &other) {
        std::free(m_pBlock);
        m_pBlock = other.m_pBlock;
        other.m_pBlock = nullptr;
    }
    return *this;
}

// Replaces the block with a fresh one for at least one rectangle. The old rectangles are lost on
// success, but on failure the old block stays in place because it is freed only after the new one
// exists.
BOOL CRegionData::Allocate(DWORD capacity) {
    capacity = std::max<DWORD>(capacity, 1);
    if (capacity > kMaxCapacity)
        return FALSE;
    auto* block = static_cast<RGNDATA*>(std::malloc(kHeaderSize + capacity * kRectSize));
    if (!block)
        return FALSE;
    RGNDATAHEADER header;
    // In these blocks nRgnSize records the room allocated, not the bytes in use; GetCapacity
    // divides it back into rectangles.
    header.nRgnSize = capacity * kRectSize;
    std::memcpy(static_cast<void*>(block), &header, sizeof header);
    std::free(m_pBlock);
    m_pBlock = block;
    return TRUE;
}

BOOL CRegionData::SetRect(const RECT& rect) {
    if (!Allocate(1))
        return FALSE;
    // An empty or inverted rectangle adds nothing, and the call still succeeds.
    if (rect.left < rect.right && rect.top < rect.bottom) {
        Append(rect.left, rect.top, rect.right, rect.bottom);
        SetBound(rect);
    }
    return TRUE;
}

BOOL CRegionData::ReadRegion(HRGN region) {
    // The first call only asks for the size; a result smaller than a header means there is nothing
    // to read. The data is then read into a local object, so a failure leaves this one unchanged.
    DWORD size = GetRegionData(region, 0, nullptr);
    if (size < kHeaderSize)
        return FALSE;
    DWORD count = (size - kHeaderSize) / kRectSize;
    CRegionData data;
    if (!data.Allocate(count) ||
        !GetRegionData(region, kHeaderSize + data.GetCapacity() * kRectSize, data.m_pBlock))
        return FALSE;
    // What the platform wrote is trusted only as far as the block reaches.
    Header(data.m_pBlock).nRgnSize = data.GetCapacity() * kRectSize;
    // Append subtracts the count from the capacity without a sign, so a count above the capacity
    // must never get in.
    if (data.GetCount() > data.GetCapacity())
        return FALSE;
    *this = std::move(data);
    return TRUE;
}

BOOL CRegionData::CopyFrom(const CRegionData& other) {
    if (!other.IsValid())
        return FALSE;
    if (this == &other)
        return TRUE;
    // Built aside and moved in at the end, so a failed allocation keeps the present contents. The
    // copy has room for the rectangles in use, not for the source's spare capacity.
    CRegionData copy;
    if (!copy.Allocate(other.GetCount()))
        return FALSE;
    std::memcpy(static_cast<void*>(copy.GetRects()), other.GetRects(), other.GetCount() * kRectSize);
    Header(copy.m_pBlock).nCount = other.GetCount();
    copy.SetBound(other.GetBound());
    *this = std::move(copy);
    return TRUE;
}

HRGN CRegionData::CreateRegion() const {
    if (!m_pBlock)
        return nullptr;
    // Passes only the bytes up to the last rectangle in use, leaving out spare capacity.
    return ExtCreateRegion(nullptr, kHeaderSize + GetCount() * kRectSize, m_pBlock);
}

DWORD CRegionData::GetCount() const { return m_pBlock ? Header(m_pBlock).nCount : 0; }

DWORD CRegionData::GetCapacity() const { return m_pBlock ? Header(m_pBlock).nRgnSize / kRectSize : 0; }

const RECT* CRegionData::GetRects() const { return m_pBlock ? RectsOf(m_pBlock) : nullptr; }

RECT* CRegionData::GetRects() { return m_pBlock ? RectsOf(m_pBlock) : nullptr; }

const RECT& CRegionData::GetBound() const { return m_pBlock ? Header(m_pBlock).rcBound : kNoBound; }

void CRegionData::SetBound(const RECT& bound) {
    if (m_pBlock)
        Header(m_pBlock).rcBound = bound;
}

// Relies on banded order: the first rectangle has the smallest top and the last one the largest
// bottom, so only left and right need a scan.
void CRegionData::ComputeBound() {
    if (!m_pBlock)
        return;
    DWORD count = GetCount();
    if (count == 0) {
        SetBound(kNoBound);
        return;
    }
    const RECT* rects = GetRects();
    RECT bound{rects[0].left, rects[0].top, rects[0].right, rects[count - 1].bottom};
    for (DWORD i = 1; i < count; ++i) {
        bound.left = std::min(bound.left, rects[i].left);
        bound.right = std::max(bound.right, rects[i].right);
    }
    SetBound(bound);
}

void CRegionData::Offset(int dx, int dy) {
    if (!m_pBlock || IsEmpty())
        return;
    RECT* rects = GetRects();
    for (DWORD i = 0; i < GetCount(); ++i)
        OffsetRect(&rects[i], dx, dy);
    // The bound moves along with the rectangles, because the set operations use it for their early
    // exits.
    OffsetRect(&Header(m_pBlock).rcBound, dx, dy);
}

// Adds a rectangle at the end without touching the bound; the caller sets or computes that
// afterwards. Growing may move the block, so pointers from GetRects must be fetched again after a
// call.
BOOL CRegionData::Append(LONG left, LONG top, LONG right, LONG bottom) {
    if (!m_pBlock)
        return FALSE;
    DWORD count = GetCount(), capacity = GetCapacity();
    // Grows while one slot is still free, at least doubling: with capacity 4 and count 3, the
    // block grows to 8 before the fourth rectangle is stored. A failed realloc leaves the old
    // block and its rectangles usable.
    if (capacity - count < 2) {
        DWORD grown = std::max(capacity * 2, count + 2);
        if (grown > kMaxCapacity)
            return FALSE;
        auto* block = static_cast<RGNDATA*>(std::realloc(m_pBlock, kHeaderSize + grown * kRectSize));
        if (!block)
            return FALSE;
        m_pBlock = block;
        Header(m_pBlock).nRgnSize = grown * kRectSize;
    }
    RectsOf(m_pBlock)[count] = RECT{left, top, right, bottom};
    Header(m_pBlock).nCount = count + 1;
    return TRUE;
}

// Only lowers the count; the memory is kept for later appends.
void CRegionData::Truncate(DWORD count) {
    if (m_pBlock && count < GetCount())
        Header(m_pBlock).nCount = count;
}

void CRegionData::Shrink() {
    DWORD count = GetCount();
    // Reallocates only when less than half the room is used: of 20 slots, 9 in use shrink the
    // block to 9, while 10 leave it alone. If realloc fails, the larger block simply stays.
    if (count <= 2 || count * 2 >= GetCapacity())
        return;
    if (auto* block = static_cast<RGNDATA*>(std::realloc(m_pBlock, kHeaderSize + count * kRectSize))) {
        m_pBlock = block;
        Header(m_pBlock).nRgnSize = count * kRectSize;
    }
}

namespace {

// A run of rectangles in a source: one band, or what is left of a source.
struct Run {
    const RECT* begin;
    // One past the last rectangle.
    const RECT* end;
};

// The steps of one set operation. An overlap step gets the bands of both
// sources, a non-overlap step the band of one; each adds at most one band of
// the result between top and bottom, and reports a failed allocation.
using OverlapStep = bool (*)(CRegionData& out, Run band1, Run band2, LONG top, LONG bottom);
using NonOverlapStep = bool (*)(CRegionData& out, Run band, LONG top, LONG bottom);

// Rectangles of one band share their top, so the band ends at the first different top or at the
// end of the source.
const RECT* BandEnd(const RECT* r, const RECT* end) {
    const RECT* p = r;
    while (p != end && p->top == r->top)
        ++p;
    return p;
}

// Merges the band starting at current into the band starting at previous
// when they touch and have the same spans; gives where the last band starts.
DWORD Coalesce(CRegionData& out, DWORD previous, DWORD current) {
    DWORD count = out.GetCount();
    DWORD previousCount = current - previous, currentCount = count - current;
    // The first band has none above it, so both indexes are 0 and previousCount is 0. Bands with
    // different numbers of rectangles cannot have the same spans.
    if (previousCount == 0 || previousCount != currentCount)
        return current;
    RECT* rects = out.GetRects();
    // One rectangle speaks for its whole band, since top and bottom are the same throughout it.
    if (rects[previous].bottom != rects[current].top)
        return current;
    for (DWORD i = 0; i < currentCount; ++i) {
        if (rects[previous + i].left != rects[current + i].left ||
            rects[previous + i].right != rects[current + i].right)
            return current;
    }
    for (DWORD i = 0; i < previousCount; ++i)
        rects[previous + i].bottom = rects[current].bottom;
    out.Truncate(current);
    return previous;
}

// Keeps the spans but takes top and bottom from the caller, as only a slice of the source band may
// be wanted.
bool CopyBand(CRegionData& out, Run band, LONG top, LONG bottom) {
    for (const RECT* r = band.begin; r != band.end; ++r) {
        if (!out.Append(r->left, top, r->right, bottom))
            return false;
    }
    return true;
}

// Walks both bands from left to right and keeps the common part of each pair. [0,10) and [20,30)
// against [5,25) give [5,10) and [20,25).
bool IntersectBands(CRegionData& out, Run band1, Run band2, LONG top, LONG bottom) {
    const RECT *r1 = band1.begin, *r2 = band2.begin;
    while (r1 != band1.end && r2 != band2.end) {
        LONG left = std::max(r1->left, r2->left), right = std::min(r1->right, r2->right);
        if (left < right && !out.Append(left, top, right, bottom))
            return false;
        // The rectangle that ends first can meet nothing further, so it is the one to advance;
        // with equal right edges both advance.
        LONG right1 = r1->right, right2 = r2->right;
        if (right1 <= right2)
            ++r1;
        if (right2 <= right1)
            ++r2;
    }
    return true;
}

// Takes rectangles from both bands in order of their left edges and joins those that overlap or
// touch: [0,5) and [5,10) become [0,10).
bool UniteBands(CRegionData& out, Run band1, Run band2, LONG top, LONG bottom) {
    const DWORD bandStart = out.GetCount();
    auto merge = [&](const RECT* r) {
        // Only a rectangle added by this call may be widened; an earlier one belongs to the band
        // above.
        if (out.GetCount() > bandStart) {
            RECT& last = out.GetRects()[out.GetCount() - 1];
            if (r->left <= last.right) {
                last.right = std::max(last.right, r->right);
                return true;
            }
        }
        return bool(out.Append(r->left, top, r->right, bottom));
    };
    const RECT *r1 = band1.begin, *r2 = band2.begin;
    while (r1 != band1.end || r2 != band2.end) {
        // Once one band is used up, the rest comes from the other. The end tests come first so
        // that no finished pointer is read.
        bool takeFirst = r2 == band2.end || (r1 != band1.end && r1->left < r2->left);
        if (!merge(takeFirst ? r1++ : r2++))
            return false;
    }
    return true;
}

// Cuts band2 out of band1, with left marking where the uncut rest of the current rectangle begins.
// [0,10) minus [2,4) and [6,12) gives [0,2), moves left to 4, gives [4,6), and then moves left to
// 12, which ends the rectangle. Band1 must not be empty, since its first left edge is read at
// once.
bool SubtractBands(CRegionData& out, Run band1, Run band2, LONG top, LONG bottom) {
    const RECT *r1 = band1.begin, *r2 = band2.begin;
    LONG left = r1->left;
    auto nextMinuend = [&] {
        if (++r1 != band1.end)
            left = r1->left;
    };
    while (r1 != band1.end && r2 != band2.end) {
        if (r2->right <= left) {
            ++r2; // wholly left of what remains
        } else if (r2->left <= left) {
            left = r2->right; // covers the left part
            // When the cut reaches the end of this rectangle, r2 stays where it is, because it may
            // also cover part of the next one.
            if (left >= r1->right)
                nextMinuend();
            else
                ++r2;
        } else if (r2->left < r1->right) {
            if (!out.Append(left, top, r2->left, bottom)) // splits it
                return false;
            left = r2->right;
            if (left >= r1->right)
                nextMinuend();
            else
                ++r2;
        } else {
            // The cut starts at or beyond this rectangle's right edge, so what is left of the
            // rectangle is kept whole.
            if (r1->right > left && !out.Append(left, top, r1->right, bottom))
                return false;
            nextMinuend();
        }
    }
    // With no cuts remaining, the rest of the current rectangle and all later ones pass through.
    while (r1 != band1.end) {
        if (!out.Append(left, top, r1->right, bottom))
            return false;
        nextMinuend();
    }
    return true;
}

// Hands every remaining band of a source to its non-overlap step.
bool FinishSource(CRegionData& out, Run rest, NonOverlapStep step, LONG ybot, DWORD& previousBand) {
    while (rest.begin != rest.end) {
        const RECT* bandEnd = BandEnd(rest.begin, rest.end);
        DWORD bandStart = out.GetCount();
        // The first band may already have been handled down to ybot, so only the part below it is
        // passed on; the max has no effect on later bands. A null step drops the bands, as when
        // the rest of a subtrahend no longer matters.
        if (step && !step(out, Run{rest.begin, bandEnd}, std::max(rest.begin->top, ybot), rest.begin->bottom))
            return false;
        if (out.GetCount() != bandStart)
            previousBand = Coalesce(out, previousBand, bandStart);
        rest.begin = bandEnd;
    }
    return true;
}

bool RegionOp(CRegionData& dest, const CRegionData& region1, const CRegionData& region2, OverlapStep overlap,
              NonOverlapStep nonOverlap1, NonOverlapStep nonOverlap2) {
    // Collected in a local object because dest may be one of the sources, whose rectangles are
    // read until the end. A failure also leaves dest as it was.
    CRegionData result;
    // Counts never exceed kMaxCapacity, so doubling them cannot wrap.
    if (!result.Allocate(2 * std::max(region1.GetCount(), region2.GetCount())))
        return false;
    const RECT *r1 = region1.GetRects(), *end1 = r1 + region1.GetCount();
    const RECT *r2 = region2.GetRects(), *end2 = r2 + region2.GetCount();
    // The line down to which both sources have been handled. Starting at the higher of the two
    // tops, it cuts nothing from the first band.
    LONG ybot = std::min(region1.GetBound().top, region2.GetBound().top);
    DWORD previousBand = 0;

    // Adds one band through a step and merges it with the band above.
    auto band = [&](auto&& step) {
        DWORD bandStart = result.GetCount();
        if (!step())
            return false;
        // A step may add nothing, and then the last real band remains the one to merge with.
        if (result.GetCount() != bandStart)
            previousBand = Coalesce(result, previousBand, bandStart);
        return true;
    };

    while (r1 != end1 && r2 != end2) {
        const RECT* bandEnd1 = BandEnd(r1, end1);
        const RECT* bandEnd2 = BandEnd(r2, end2);
        // The part of a band above the other source's band.
        if (r1->top < r2->top) {
            LONG top = std::max(r1->top, ybot), bottom = std::min(r1->bottom, r2->top);
            if (top < bottom && nonOverlap1 && !band([&] {
                    return nonOverlap1(result, Run{r1, bandEnd1}, top, bottom);
                }))
                return false;
        } else if (r2->top < r1->top) {
            LONG top = std::max(r2->top, ybot), bottom = std::min(r2->bottom, r1->top);
            if (top < bottom && nonOverlap2 && !band([&] {
                    return nonOverlap2(result, Run{r2, bandEnd2}, top, bottom);
                }))
                return false;
        }
        // Where both bands lie.
        LONG top = std::max(r1->top, r2->top);
        ybot = std::min(r1->bottom, r2->bottom);
        if (top < ybot && !band([&] {
                return overlap(result, Run{r1, bandEnd1}, Run{r2, bandEnd2}, top, ybot);
            }))
            return false;
        // Only a band that ends at ybot is finished; if both end there, both sources move on.
        if (r1->bottom == ybot)
            r1 = bandEnd1;
        if (r2->bottom == ybot)
            r2 = bandEnd2;
    }
    // At most one source has bands left here, so one of these calls does nothing.
    if (!FinishSource(result, Run{r1, end1}, nonOverlap1, ybot, previousBand) ||
        !FinishSource(result, Run{r2, end2}, nonOverlap2, ybot, previousBand))
        return false;
    result.Shrink();
    // The bound is not worked out here; each caller sets it after a successful return.
    dest = std::move(result);
    return true;
}

RECT UnionOfBounds(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

bool Contains(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

} // namespace

BOOL RegionIntersect(CRegionData& dest, const CRegionData& region1, const CRegionData& region2) {
    if (!region1.IsValid() || !region2.IsValid())
        return FALSE;
    // Relies on correct bounds in both sources: a stale bound could skip a real overlap.
    if (region1.IsEmpty() || region2.IsEmpty() || !Overlap(region1.GetBound(), region2.GetBound()))
        return dest.Allocate(1);
    if (!RegionOp(dest, region1, region2, IntersectBands, nullptr, nullptr))
        return FALSE;
    // The result may be much smaller than the overlap of the two bounds, so its bound is taken
    // from the rectangles.
    dest.ComputeBound();
    return TRUE;
}

BOOL RegionUnion(CRegionData& dest, const CRegionData& region1, const CRegionData& region2) {
    if (!region1.IsValid() || !region2.IsValid())
        return FALSE;
    // Empty sources are sorted out before the bounds are joined, so that an empty region's bound
    // cannot stretch the result.
    if (&region1 == &region2 || region2.IsEmpty())
        return dest.CopyFrom(region1);
    if (region1.IsEmpty())
        return dest.CopyFrom(region2);
    // Holds only for a single rectangle, as the bound of several may enclose gaps.
    if (region1.GetCount() == 1 && Contains(region1.GetRects()[0], region2.GetBound()))
        return dest.CopyFrom(region1);
    if (region2.GetCount() == 1 && Contains(region2.GetRects()[0], region1.GetBound()))
        return dest.CopyFrom(region2);
    // Taken before the operation, because dest may be one of the sources and is replaced by it.
    RECT bound = UnionOfBounds(region1.GetBound(), region2.GetBound());
    if (!RegionOp(dest, region1, region2, UniteBands, CopyBand, CopyBand))
        return FALSE;
    dest.SetBound(bound);
    return TRUE;
}

BOOL RegionSubtract(CRegionData& dest, const CRegionData& region1, const CRegionData& region2) {
    if (!region1.IsValid() || !region2.IsValid())
        return FALSE;
    // With nothing to cut away, the result is region1 itself; when dest is region1, CopyFrom
    // returns at once.
    if (region1.IsEmpty() || region2.IsEmpty() || !Overlap(region1.GetBound(), region2.GetBound()))
        return dest.CopyFrom(region1);
    // Bands found only in region1 are kept and those found only in region2 are dropped, hence the
    // null step.
    if (!RegionOp(dest, region1, region2, SubtractBands, CopyBand, nullptr))
        return FALSE;
    dest.ComputeBound();
    return TRUE;
}

// Passes the region as both source and destination, which RegionOp allows by building its result
// aside. An empty rectangle leaves the region unchanged.
BOOL UnionRectWithRegion(const RECT& rect, CRegionData& region) {
    CRegionData single;
    return single.SetRect(rect) && RegionUnion(region, region, single);
}
