/*
 * Edits and queries lists of byte ranges by relinking pooled nodes, with SubtractFragment at the
 * core. AddFragment first subtracts the range it is about to insert, which keeps ranges from
 * overlapping, and SubtractFragments repeats the removal for a whole second list. Nodes come from
 * FragmentPool.Alloc and go back through Unlink, which may replace the head, so the editing
 * functions take a pointer to the head pointer. InvertFragments needs ascending input, an order
 * AddFragment does not keep.
 */
#include "downloads/Fragments.h"

#include <random>

#include "platform/fs/archive.h"

namespace {

void Unlink(CFragmentNode** list, CFragmentNode* node) {
    if (node->prev)
        node->prev->next = node->next;
    else
        *list = node->next;
    if (node->next)
        node->next->prev = node->prev;
    FragmentPool.Free(node);
}

// Range picks must reach every node of a long list without bias, which the
// 15-bit rand() cannot.
DWORD RandomBelow(DWORD count) {
    thread_local std::mt19937 generator{std::random_device{}()};
    // The bounds are inclusive, so count must not be 0 or count - 1 would wrap; PickRandomFragment
    // returns early on an empty list.
    return std::uniform_int_distribution<DWORD>(0, count - 1)(generator);
}

} // namespace

bool IsValidFragment(QWORD offset, QWORD length) {
    // The room left is found by subtraction because offset + length could wrap. At offset
    // kMaxFragmentEnd the room is 0, so even a length of 1 is refused.
    return length != 0 && offset <= kMaxFragmentEnd && length <= kMaxFragmentEnd - offset;
}

DWORD CountFragments(const CFragmentNode* list) {
    DWORD count = 0;
    for (; list; list = list->next)
        ++count;
    return count;
}

CFragmentNode* PickRandomFragment(CFragmentNode* list, BOOL preferStart) {
    if (!list)
        return nullptr;
    if (preferStart) {
        for (CFragmentNode* node = list; node; node = node->next)
            if (node->offset == 0)
                return node;
    }
    DWORD index = RandomBelow(CountFragments(list));
    CFragmentNode* node = list;
    // The index is below the count, so the walk stops on a node and not past the tail.
    while (index--)
        node = node->next;
    return node;
}

void SerializeFragment(CFragmentNode* node, CArchive& ar) {
    if (ar.IsStoring())
        ar << node->offset << node->length;
    else
        ar >> node->offset >> node->length;
}

CFragmentNode* CopyFragments(const CFragmentNode* list) {
    CFragmentNode* head = nullptr;
    CFragmentNode* tail = nullptr;
    for (; list; list = list->next) {
        // Appending at the tail keeps the order of the source; the caller owns the new nodes.
        CFragmentNode* node = FragmentPool.Alloc(tail, nullptr, list->offset, list->length);
        (tail ? tail->next : head) = node;
        tail = node;
    }
    return head;
}

// With size 100, the ranges [10, 20) and [50, 100) give [0, 10) and [20, 50). An empty list gives
// the single range [0, size), or null when size is 0.
CFragmentNode* InvertFragments(const CFragmentNode* list, QWORD size) {
    CFragmentNode* head = nullptr;
    CFragmentNode* tail = nullptr;
    auto append = [&](QWORD offset, QWORD length) {
        CFragmentNode* node = FragmentPool.Alloc(tail, nullptr, offset, length);
        (tail ? tail->next : head) = node;
        tail = node;
    };
    QWORD cursor = 0;
    for (; list; list = list->next) {
        if (list->offset > cursor)
            append(cursor, list->offset - cursor);
        cursor = list->End();
    }
    if (cursor < size)
        append(cursor, size - cursor);
    return head;
}

QWORD SubtractFragment(CFragmentNode** list, QWORD offset, QWORD length) {
    if (!list || !IsValidFragment(offset, length))
        return 0;
    const QWORD end = offset + length;
    QWORD removed = 0;
    for (CFragmentNode* node = *list; node;) {
        // Read before the node is touched, because Unlink frees it.
        CFragmentNode* next = node->next;
        const QWORD nodeEnd = node->End();
        if (node->offset >= offset && nodeEnd <= end) {
            removed += node->length;
            Unlink(list, node);
        } else if (node->offset < offset && nodeEnd > end) {
            // The removed range lies strictly inside this node, so it splits: taking [40, 60) from
            // [0, 100) leaves [0, 40) and a new [60, 100). No other node can hold these bytes, so
            // the search ends.
            CFragmentNode* tail = FragmentPool.Alloc(node, node->next, end, nodeEnd - end);
            if (node->next)
                node->next->prev = tail;
            node->next = tail;
            node->length = offset - node->offset;
            removed += length;
            break;
        } else if (node->offset < offset && nodeEnd > offset) {
            removed += nodeEnd - offset;
            node->length = offset - node->offset;
        } else if (node->offset >= offset && node->offset < end) {
            removed += end - node->offset;
            node->length = nodeEnd - end;
            node->offset = end;
        }
        node = next;
    }
    return removed;
}

void AddFragment(CFragmentNode** list, QWORD offset, QWORD length) {
    if (!list || !IsValidFragment(offset, length))
        return;
    // What is already there is taken out first, so the new range touches at
    // most one node on each side and no byte is ever listed twice.
    SubtractFragment(list, offset, length);
    const QWORD end = offset + length;

    CFragmentNode* grown = nullptr;
    // Adding [10, 20) to [0, 10) and [20, 30) grows the first node to [0, 20) here; the last loop
    // then absorbs the other one, giving [0, 30).
    for (CFragmentNode* node = *list; node && !grown; node = node->next)
        if (node->End() == offset) {
            node->length += length;
            grown = node;
        }
    for (CFragmentNode* node = *list; node && !grown; node = node->next)
        if (node->offset == end) {
            node->offset = offset;
            node->length += length;
            grown = node;
        }
    if (!grown) {
        CFragmentNode* node = FragmentPool.Alloc(nullptr, *list, offset, length);
        if (*list)
            (*list)->prev = node;
        *list = node;
        // Neither search found a node touching the range, so there is nothing to merge.
        return;
    }
    for (CFragmentNode* node = *list; node; node = node->next) {
        if (node == grown)
            continue;
        if (node->offset == grown->End() || node->End() == grown->offset) {
            grown->offset = std::min(grown->offset, node->offset);
            grown->length += node->length;
            Unlink(list, node);
            break;
        }
    }
}

QWORD SubtractFragments(CFragmentNode** list, const CFragmentNode* other) {
    QWORD removed = 0;
    // The second list must be a separate one, since the removal frees nodes this loop would still
    // read.
    for (; other && *list; other = other->next)
        removed += SubtractFragment(list, other->offset, other->length);
    return removed;
}
