/*
 * Tracks which bytes of a data file are still missing and keeps that record in step with what the
 * disk accepted. Each empty range is held both in an ascending linked list and in a map keyed by
 * its offset; Unlink and InsertBefore change the two together, while their callers adjust
 * m_nEmptyTotal. Write takes ranges away and Invalidate gives them back, also for postponed writes
 * that RecoverFailedWrites finds lost. A new file starts with Create, a saved one with Serialize
 * and then Open. There is no lock here, so calls on one object must not overlap.
 */
#include "downloads/FragmentedFile.h"

#include <algorithm>
#include <vector>

#include "net/TransferFile.h"
#include "platform/fs/archive.h"

CFragmentedFile::CFragmentedFile() = default;

CFragmentedFile::~CFragmentedFile() { Clear(); }

// Only the range starting at or before offset can cover it, so that one is checked before the
// next. With [0, 10) and [20, 30) empty, offset 5 gives the first range and offset 10 the second.
CFragmentNode* CFragmentedFile::FirstEndingAfter(QWORD offset) const {
    auto it = m_pIndex.upper_bound(offset);
    if (it != m_pIndex.begin() && std::prev(it)->second->End() > offset)
        return std::prev(it)->second;
    return it == m_pIndex.end() ? nullptr : it->second;
}

// Differs from FirstEndingAfter in accepting a range that ends exactly at offset: with [0, 10)
// empty, offset 10 gives that range. Invalidate needs this to merge neighbours.
CFragmentNode* CFragmentedFile::FirstTouching(QWORD offset) const {
    auto it = m_pIndex.upper_bound(offset);
    if (it != m_pIndex.begin() && std::prev(it)->second->End() >= offset)
        return std::prev(it)->second;
    return it == m_pIndex.end() ? nullptr : it->second;
}

void CFragmentedFile::Unlink(CFragmentNode* node) {
    // The index entry goes first, since its key is read from the node that Free hands back to the
    // pool.
    m_pIndex.erase(node->offset);
    (node->prev ? node->prev->next : m_pEmptyHead) = node->next;
    (node->next ? node->next->prev : m_pEmptyTail) = node->prev;
    --m_nEmptyCount;
    FragmentPool.Free(node);
}

// A null next appends at the tail. The caller picks the place, so it must keep the list ascending
// and free of overlaps.
void CFragmentedFile::InsertBefore(CFragmentNode* next, QWORD offset, QWORD length) {
    CFragmentNode* prev = next ? next->prev : m_pEmptyTail;
    CFragmentNode* node = FragmentPool.Alloc(prev, next, offset, length);
    (prev ? prev->next : m_pEmptyHead) = node;
    (next ? next->prev : m_pEmptyTail) = node;
    m_pIndex.emplace(offset, node);
    ++m_nEmptyCount;
}

BOOL CFragmentedFile::Create(const CString& path, QWORD size) {
    if (m_pFile || m_nSize || !size || size > kMaxFragmentEnd)
        return FALSE;
    m_pFile = TransferFiles.Open(path, TRUE, TRUE);
    if (!m_pFile)
        return FALSE;
    // Set before SetEmptyFragments, which clips to it, and only after the file opened, so a failed
    // Create can be tried again.
    m_nSize = size;
    CFragmentNode* all = FragmentPool.Alloc(nullptr, nullptr, 0, size);
    SetEmptyFragments(all);
    return TRUE;
}

BOOL CFragmentedFile::Open(const CString& path) {
    if (m_pFile || !m_nSize)
        return FALSE;
    m_pFile = TransferFiles.Open(path, TRUE, FALSE);
    return m_pFile != nullptr;
}

BOOL CFragmentedFile::Write(QWORD offset, const void* data, QWORD length) {
    if (!m_pFile)
        return FALSE;
    // Lost ranges become empty again first, so this very write can fill them.
    RecoverFailedWrites();
    if (!m_nEmptyTotal || !m_pEmptyHead)
        return FALSE;
    if (!length)
        return TRUE;
    if (!IsValidFragment(offset, length))
        return FALSE;

    const BYTE* bytes = static_cast<const BYTE*>(data);
    const QWORD end = offset + length;
    QWORD count = 0;
    BOOL ok = TRUE;
    for (CFragmentNode* node = FirstEndingAfter(offset); node && node->offset < end;) {
        // Taken now because Unlink may free the node.
        CFragmentNode* next = node->next;
        const QWORD nodeEnd = node->End();
        const QWORD from = std::max(node->offset, offset);
        const QWORD to = std::min(nodeEnd, end);
        QWORD written = 0;
        // The list and total change only after a successful write, so a failure leaves this range
        // empty, while ranges stored earlier in the loop stay recorded.
        if (!m_pFile->Write(from, bytes + (from - offset), to - from, &written)) {
            ok = FALSE;
            break;
        }
        m_nEmptyTotal -= to - from;
        count += to - from;
        // Four cases, shown on an empty range [0, 100): writing all of it removes the node; [20,
        // 50) splits it into [0, 20) and [50, 100); [50, 120) leaves [0, 50); [0, 30) leaves [30,
        // 100).
        if (from == node->offset && to == nodeEnd) {
            Unlink(node);
        } else if (from > node->offset && to < nodeEnd) {
            node->length = from - node->offset;
            InsertBefore(node->next, to, nodeEnd - to);
            // The range reached past the end of the write, so no later one can overlap it.
            break;
        } else if (from > node->offset) {
            node->length = from - node->offset;
        } else {
            // The offset is the map key, so a node whose start moves must be indexed anew; its
            // place in the list stays the same.
            m_pIndex.erase(node->offset);
            node->offset = to;
            node->length = nodeEnd - to;
            m_pIndex.emplace(to, node);
        }
        node = next;
    }
    m_nUnflushed += count;
    return ok && count != 0;
}

BOOL CFragmentedFile::IsRangeEmpty(QWORD offset, QWORD length) {
    RecoverFailedWrites();
    if (!m_nEmptyTotal || !m_pEmptyHead || !length)
        return FALSE;
    // While anything is empty, an invalid range counts as empty, which makes Read refuse it.
    if (!IsValidFragment(offset, length))
        return TRUE;
    CFragmentNode* node = FirstEndingAfter(offset);
    return node && node->offset < offset + length;
}

BOOL CFragmentedFile::Read(QWORD offset, void* buffer, QWORD length) {
    if (!m_pFile)
        return FALSE;
    if (!length)
        return TRUE;
    if (IsRangeEmpty(offset, length))
        return FALSE;
    QWORD read = 0;
    return m_pFile->Read(offset, buffer, length, &read) && read == length;
}

// Merges the range with every empty one it overlaps or touches. With [0, 10) and [20, 30) empty in
// a file of 100, Invalidate(10, 15) leaves one range [0, 30); 5 of the 15 bytes were already
// empty, so it returns 10 and the total goes from 20 to 30.
QWORD CFragmentedFile::Invalidate(QWORD offset, QWORD length) {
    if (!IsValidFragment(offset, length) || offset >= m_nSize)
        return 0;
    const QWORD end = std::min(offset + length, m_nSize);
    QWORD start = offset;
    QWORD stop = end;
    QWORD alreadyEmpty = 0;
    CFragmentNode* node = FirstTouching(offset);
    while (node && node->offset <= end) {
        CFragmentNode* next = node->next;
        const QWORD nodeEnd = node->End();
        if (nodeEnd > offset && node->offset < end)
            alreadyEmpty += std::min(nodeEnd, end) - std::max(node->offset, offset);
        start = std::min(start, node->offset);
        stop = std::max(stop, nodeEnd);
        Unlink(node);
        node = next;
    }
    // The loop stopped at the first range beyond the end, or at null, which is where the merged
    // one belongs.
    InsertBefore(node, start, stop - start);
    const QWORD present = (end - offset) - alreadyEmpty;
    m_nEmptyTotal += present;
    return present;
}

// Takes over the nodes of list and frees them, so it must not be given this object's own list.
void CFragmentedFile::SetEmptyFragments(CFragmentNode* list) {
    std::vector<std::pair<QWORD, QWORD>> ranges;
    for (CFragmentNode* node = list; node; node = node->next) {
        QWORD from = std::min(node->offset, m_nSize);
        // Comparing with the room left avoids overflow in from + length: with size 100, a node at
        // 90 of length 50 ends at 100.
        QWORD to = node->length > m_nSize - from ? m_nSize : from + node->length;
        if (to > from)
            ranges.emplace_back(from, to);
    }
    FragmentPool.FreeChain(list);
    FragmentPool.FreeChain(m_pEmptyHead);
    m_pEmptyHead = m_pEmptyTail = nullptr;
    m_pIndex.clear();
    m_nEmptyCount = 0;
    m_nEmptyTotal = 0;

    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 0; i < ranges.size();) {
        QWORD from = ranges[i].first;
        QWORD to = ranges[i].second;
        // Adjacent ranges merge too, and max keeps the longer end when one lies inside another:
        // [0, 20) and [5, 8) give [0, 20).
        for (++i; i < ranges.size() && ranges[i].first <= to; ++i)
            to = std::max(to, ranges[i].second);
        InsertBefore(nullptr, from, to - from);
        m_nEmptyTotal += to - from;
    }
}

void CFragmentedFile::RecoverFailedWrites() {
    if (!m_pFile)
        return;
    for (const CFailedWrite& lost : m_pFile->TakeFailedWrites()) {
        Invalidate(lost.offset, lost.length);
        // Stays set until Clear, even if the range is written again.
        m_bWriteError = TRUE;
    }
}

// Also FALSE when nothing was written since the last flush.
BOOL CFragmentedFile::Flush() {
    if (!m_pFile || !m_nUnflushed)
        return FALSE;
    BOOL flushed = m_pFile->Flush();
    RecoverFailedWrites();
    m_nUnflushed = 0;
    return flushed;
}

// The size and empty ranges are kept, so Open can attach the file again.
void CFragmentedFile::Close() {
    if (m_pFile) {
        // Postponed writes reach the disk (or are found lost) before the ranges
        // can be saved as present.
        m_pFile->Flush();
        RecoverFailedWrites();
        m_pFile->Release(TRUE);
        m_pFile = nullptr;
    }
    m_nUnflushed = 0;
}

void CFragmentedFile::Clear() {
    // Comes first because its recovery of lost writes can still add nodes to the list freed next.
    Close();
    FragmentPool.FreeChain(m_pEmptyHead);
    m_pEmptyHead = m_pEmptyTail = nullptr;
    m_pIndex.clear();
    m_nSize = m_nEmptyTotal = 0;
    m_nEmptyCount = 0;
    m_bWriteError = FALSE;
}

void CFragmentedFile::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        RecoverFailedWrites();
        ar << m_nSize << m_nEmptyTotal << m_nEmptyCount;
        for (CFragmentNode* node = m_pEmptyHead; node; node = node->next)
            SerializeFragment(node, ar);
        return;
    }
    QWORD size = 0, storedTotal = 0;
    DWORD count = 0;
    ar >> size >> storedTotal >> count;
    // The ranges are read into a list of their own first, so that a truncated
    // file leaves this object as it was.
    CFragmentNode* head = nullptr;
    CFragmentNode* tail = nullptr;
    try {
        for (DWORD i = 0; i < count; ++i) {
            CFragmentNode* node = FragmentPool.Alloc(tail, nullptr, 0, 0);
            (tail ? tail->next : head) = node;
            // The node is linked before it is read, so the handler below frees it too if reading
            // throws.
            tail = node;
            SerializeFragment(node, ar);
        }
    } catch (...) {
        FragmentPool.FreeChain(head);
        throw;
    }
    if (size > kMaxFragmentEnd) {
        FragmentPool.FreeChain(head);
        AfxThrowArchiveException(CArchiveException::badIndex);
    }
    // The size must be in place before the ranges are clipped to it. The stored total is not used;
    // SetEmptyFragments counts it afresh.
    m_nSize = size;
    SetEmptyFragments(head);
}
