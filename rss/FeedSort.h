// The feed tree's orderings: a stable bubble sort over a list of record
// pointers, and the exchange of two records' places.
#pragma once

#include "platform/core/list.h"
#include "rss/FeedText.h"
#include "rss/RSSDateParser.h"

// Exchanges adjacent pairs that outOfOrder(first, second) finds out of
// order, pass after pass, until a pass exchanges nothing (at most count - 1
// passes). Equal pairs are never exchanged, so the order of equals stays.
template <class T, class OutOfOrder> void BubbleSort(CList<T*, T*>& list, OutOfOrder outOfOrder) {
    const INT_PTR count = list.GetCount();
    for (INT_PTR pass = 0; pass + 1 < count; ++pass) {
        bool exchanged = false;
        POSITION pos = list.GetHeadPosition();
        for (INT_PTR i = 0; i + 1 < count - pass; ++i) {
            POSITION next = pos;
            list.GetNext(next);
            T* first = list.GetAt(pos);
            T* second = list.GetAt(next);
            if (outOfOrder(first, second)) {
                list.SetAt(pos, second);
                list.SetAt(next, first);
                exchanged = true;
            }
            pos = next;
        }
        if (!exchanged)
            break;
    }
}

// FALSE when either record is not in the list.
template <class T> BOOL SwapInList(CList<T*, T*>& list, T* first, T* second) {
    POSITION a = list.Find(first), b = list.Find(second);
    if (!a || !b)
        return FALSE;
    list.SetAt(a, second);
    list.SetAt(b, first);
    return TRUE;
}

// Orders for BubbleSort by a text field of the records: compared as names,
// A to Z or Z to A; or read as feed dates, oldest or newest first.
template <class T> auto NamesOutOfOrder(CString T::*field, bool ascending) {
    return [field, ascending](const T* first, const T* second) {
        const int order = CompareFeedNames(first->*field, second->*field);
        return ascending ? order > 0 : order < 0;
    };
}
template <class T> auto DatesOutOfOrder(CString T::*field, bool oldestFirst) {
    return [field, oldestFirst](const T* first, const T* second) {
        return oldestFirst ? CompareFeedDates(first->*field, second->*field)
                           : CompareFeedDates(second->*field, first->*field);
    };
}
