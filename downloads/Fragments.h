// The algebra of byte-range lists: plain doubly linked lists of pooled nodes,
// headed by a pointer (null for the empty list). Every operation keeps a list
// free of overlaps and refuses ranges whose end does not fit in 63 bits, so no
// caller can grow a list by repeating itself.
#pragma once

#include "downloads/FragmentPool.h"

class CArchive;

// The largest end offset a range may have.
inline constexpr QWORD kMaxFragmentEnd = 0x7FFFFFFFFFFFFFFFull;

// True when [offset, offset + length) is non-empty and ends within 63 bits.
bool IsValidFragment(QWORD offset, QWORD length);

DWORD CountFragments(const CFragmentNode* list);

// With preferStart, the node at offset 0 wherever it is in the list; otherwise,
// or when no node starts at 0, a node chosen uniformly by position.
CFragmentNode* PickRandomFragment(CFragmentNode* list, BOOL preferStart);

// One node as a 64-bit offset and a 64-bit length, in the archive's direction.
void SerializeFragment(CFragmentNode* node, CArchive& ar);

CFragmentNode* CopyFragments(const CFragmentNode* list);

// The gaps of an ascending list within [0, size), in ascending order.
CFragmentNode* InvertFragments(const CFragmentNode* list, QWORD size);

// Removes [offset, offset + length) from the list; returns the bytes removed.
QWORD SubtractFragment(CFragmentNode** list, QWORD offset, QWORD length);

// Adds [offset, offset + length), extending a neighbour or putting a new node
// at the head, and merging with whatever it then touches. Bytes already in the
// list are not added twice.
void AddFragment(CFragmentNode** list, QWORD offset, QWORD length);

// Removes every range of other from list; returns the bytes removed.
QWORD SubtractFragments(CFragmentNode** list, const CFragmentNode* other);
