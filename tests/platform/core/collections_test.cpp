/*
 * Pins down the behaviour of the MFC-style list, array and map templates that callers lean on:
 * list positions that outlive changes elsewhere, bounds errors thrown as out_of_range, arguments
 * that alias the container itself, and removal during iteration. Lists are walked in both
 * directions by two helpers, so that a broken link in either direction shows up. Array contents
 * are compared as whole sequences after each group of changes.
 */
#include "platform/core/collections.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>

namespace {

// GetNext returns the current element and moves pos on in the same call, leaving it null after the
// tail, which ends the loop.
template <class List> std::vector<int> Forward(const List& list) {
    std::vector<int> out;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out.push_back(list.GetNext(pos));
    return out;
}

// Mirror of Forward: starts at the tail and ends when GetPrev leaves pos null before the head.
template <class List> std::vector<int> Backward(const List& list) {
    std::vector<int> out;
    for (POSITION pos = list.GetTailPosition(); pos;)
        out.push_back(list.GetPrev(pos));
    return out;
}

using IntList = CList<int, int>;

TEST(CList, PositionsStayValidWhileOthersComeAndGo) {
    IntList list;
    POSITION one = list.AddTail(1);
    POSITION two = list.AddTail(2);
    POSITION three = list.AddTail(3);
    list.AddHead(0);

    // Only the removed position becomes unusable. The list goes from 0,1,2,3 to 0,1,3, then to
    // 0,1,15,25,3 after the two inserts, and RemoveHead drops the 0.
    list.RemoveAt(two);
    EXPECT_EQ(list.GetAt(one), 1);
    EXPECT_EQ(list.GetAt(three), 3);
    list.InsertAfter(one, 15);
    list.InsertBefore(three, 25);
    list.RemoveHead();
    // Adding and removing a hundred elements makes the list take and give back storage, which must
    // not move the nodes that one and three refer to.
    for (int i = 0; i < 100; ++i)
        list.AddTail(100 + i);
    for (int i = 0; i < 100; ++i)
        list.RemoveTail();
    list.SetAt(three, 30);

    EXPECT_EQ(Forward(list), (std::vector<int>{1, 15, 25, 30}));
    EXPECT_EQ(Backward(list), (std::vector<int>{30, 25, 15, 1}));
    EXPECT_EQ(list.GetAt(one), 1);
    EXPECT_EQ(list.GetCount(), 4);
}

TEST(CList, RemovingTheElementJustVisited) {
    IntList list;
    for (int i = 1; i <= 6; ++i)
        list.AddTail(i);
    // The usual idiom: keep the position, step, then remove the kept one.
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        // GetNext has already moved pos to the following node when the kept one is removed, so the
        // loop never steps from a deleted node.
        POSITION current = pos;
        if (list.GetNext(pos) % 2 == 0)
            list.RemoveAt(current);
    }
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 3, 5}));
}

TEST(CList, InsertAtNullPositionAndAtTheEnds) {
    IntList list;
    // Contents grow as 2, then 2,3, then 1,2,3, then 1,2,3,4, and end as 0,1,2,3,4.
    list.InsertBefore(nullptr, 2); // empty list: becomes the head
    list.InsertAfter(nullptr, 3);  // NULL after: the tail
    list.InsertBefore(nullptr, 1); // NULL before: the head
    list.InsertAfter(list.GetTailPosition(), 4);
    list.InsertBefore(list.GetHeadPosition(), 0);
    EXPECT_EQ(Forward(list), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list.GetHead(), 0);
    EXPECT_EQ(list.GetTail(), 4);
}

TEST(CList, FindAndFindIndex) {
    CStringList list;
    list.AddTail(u"a");
    POSITION firstB = list.AddTail(u"b");
    list.AddTail(u"c");
    POSITION secondB = list.AddTail(u"b");

    EXPECT_EQ(list.Find(u"b"), firstB);
    // The search begins after the given position, so passing one match finds the next and passing
    // the last match gives null.
    EXPECT_EQ(list.Find(u"b", firstB), secondB);
    EXPECT_EQ(list.Find(u"b", secondB), nullptr);
    EXPECT_EQ(list.Find(u"B"), nullptr); // case matters
    EXPECT_EQ(list.FindIndex(1), firstB);
    EXPECT_EQ(list.FindIndex(3), secondB);
    // Indexes are zero-based, and one outside the list gives null instead of throwing.
    EXPECT_EQ(list.FindIndex(4), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
}

TEST(CList, RemoveHeadAndTailGiveTheValuesAndRefuseAnEmptyList) {
    CPtrList list;
    int a = 0, b = 0;
    list.AddTail(&a);
    list.AddTail(&b);
    EXPECT_EQ(list.RemoveTail(), &b);
    EXPECT_EQ(list.RemoveHead(), &a);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
    EXPECT_THROW(list.RemoveHead(), std::out_of_range);
    EXPECT_THROW(list.GetTail(), std::out_of_range);
}

TEST(CArray, GrowInsertAndRemove) {
    CDWordArray a;
    a.SetSize(3);
    EXPECT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[0] + a[1] + a[2], 0u); // new elements are zero

    a.SetAt(1, 7);
    // Add returns the index of the new element, here 3, not the new size.
    EXPECT_EQ(a.Add(9), 3);
    // Inserts the value 5 twice at the front, turning 0,7,0,9 into 5,5,0,7,0,9.
    a.InsertAt(0, 5, 2);
    EXPECT_EQ(std::vector<DWORD>(a.GetData(), a.GetData() + a.GetSize()),
              (std::vector<DWORD>{5, 5, 0, 7, 0, 9}));
    // The second argument is a count: three elements from index 1 go, namely 5, 0 and 7.
    a.RemoveAt(1, 3);
    EXPECT_EQ(std::vector<DWORD>(a.GetData(), a.GetData() + a.GetSize()), (std::vector<DWORD>{5, 0, 9}));

    a.InsertAt(5, 1); // past the end: the gap is zero-filled
    EXPECT_EQ(std::vector<DWORD>(a.GetData(), a.GetData() + a.GetSize()),
              (std::vector<DWORD>{5, 0, 9, 0, 0, 1}));
    // Writing at index 7 of a six-element array grows it to eight, with index 6 filled by zero.
    a.SetAtGrow(7, 2);
    EXPECT_EQ(a.GetUpperBound(), 7);
    EXPECT_EQ(a[6], 0u);
    EXPECT_EQ(a[7], 2u);
    a.SetSize(2);
    EXPECT_EQ(a.GetSize(), 2);
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
}

TEST(CArray, OutOfRangeThrows) {
    CStringArray a;
    a.Add(u"x");
    EXPECT_THROW(a[1], std::out_of_range);
    EXPECT_THROW(a.GetAt(-1), std::out_of_range);
    // Index 0 is valid, but a count of 2 runs past the single element, so the whole range is
    // refused.
    EXPECT_THROW(a.RemoveAt(0, 2), std::out_of_range);
    EXPECT_THROW(a.RemoveAt(1), std::out_of_range);
    EXPECT_THROW(a.SetSize(-1), std::out_of_range);
    // The refused calls must leave the array as it was.
    EXPECT_EQ(a.GetSize(), 1);
}

TEST(CArray, CopyAppendAndInsertFromItself) {
    CStringArray a;
    a.Add(u"one");
    a.Add(u"two");
    // Append returns the index of the first added element, which is the old size 2. The source is
    // the array itself, so its length has to be fixed before it grows.
    EXPECT_EQ(a.Append(a), 2);
    a.SetAtGrow(6, a[0]); // the value lives in the array that grows
    // Inserts the seven elements of the array into itself after the first one: "one", then the
    // seven old values, then the remaining six, 14 in total.
    a.InsertAt(1, &a);
    CStringArray b;
    b.Add(u"old");
    // Copy replaces the previous contents, so "old" must not appear in the result.
    b.Copy(a);
    const TCHAR* expected[] = {u"one", u"one", u"two", u"one", u"two", u"", u"",
                               u"one", u"two", u"one", u"two", u"",    u"", u"one"};
    // Must hold before the loop, which uses b's size to index the expected table.
    ASSERT_EQ(b.GetSize(), static_cast<INT_PTR>(std::size(expected)));
    for (INT_PTR i = 0; i < b.GetSize(); ++i)
        EXPECT_EQ(b[i], expected[i]) << i;
}

TEST(CMap, StringKeysMatchByContent) {
    CMapStringToString map;
    CString key(u"user-agent");
    map.SetAt(key, u"first");
    map[CString(u"user-") + u"agent"] = u"second"; // another buffer, same text
    EXPECT_EQ(map.GetCount(), 1);
    CString value;
    EXPECT_TRUE(map.Lookup(u"user-agent", value));
    EXPECT_EQ(value, u"second");
    EXPECT_FALSE(map.Lookup(u"User-Agent", value));
    EXPECT_EQ(value, u"second"); // untouched by a failed lookup
    EXPECT_TRUE(map.RemoveKey(u"user-agent"));
    EXPECT_FALSE(map.RemoveKey(u"user-agent"));
    EXPECT_TRUE(map.IsEmpty());
}

TEST(CMap, IterationVisitsEachEntryOnceAndSurvivesRemovingIt) {
    CMap<UINT, UINT, CString, const CString&> map;
    map.InitHashTable(17);
    for (UINT id = 51001; id < 51041; ++id)
        map.SetAt(id, CString(u"group"));
    EXPECT_EQ(map[51005], u"group");
    // The subscript operator adds a missing key, so this check raises the count from 40 to 41.
    EXPECT_EQ(map[99].GetLength(), 0); // a new key gets an empty value
    EXPECT_EQ(map.GetCount(), 41);

    // A multiset keeps repeats. Together with the set below, a size of 41 in both shows that no
    // entry was skipped or visited twice.
    std::multiset<UINT> seen;
    POSITION pos = map.GetStartPosition();
    while (pos) {
        UINT id = 0;
        CString name;
        map.GetNextAssoc(pos, id, name);
        seen.insert(id);
        // pos already refers to the next entry, so the one just returned can be removed. The 20
        // even ids go, leaving 20 odd ones and key 99.
        if (id % 2 == 0)
            map.RemoveKey(id);
    }
    EXPECT_EQ(seen.size(), 41u);
    EXPECT_EQ(std::set<UINT>(seen.begin(), seen.end()).size(), 41u);
    EXPECT_EQ(map.GetCount(), 21);
    void* unused = nullptr;
    CMapPtrToPtr empty;
    EXPECT_EQ(empty.GetStartPosition(), nullptr);
    EXPECT_FALSE(empty.Lookup(&unused, unused));
}

} // namespace
