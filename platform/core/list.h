// CList, the class library's doubly linked list, and its named kinds, over
// std::list. A POSITION names one element and stays valid while other
// elements are added or removed; it ends with the removal of its element.
#pragma once

#include <list>
#include <stdexcept>

#include "platform/core/cstring.h"
#include "platform/core/types.h"

template <class TYPE, class ARG_TYPE = const TYPE&> class CList {
public:
    CList() = default;
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    virtual ~CList() = default;

    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_items.size()); }
    INT_PTR GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return m_items.empty(); }

    TYPE& GetHead() { return NonEmpty().front().value; }
    const TYPE& GetHead() const { return NonEmpty().front().value; }
    TYPE& GetTail() { return NonEmpty().back().value; }
    const TYPE& GetTail() const { return NonEmpty().back().value; }

    POSITION AddHead(ARG_TYPE value) { return Insert(m_items.begin(), value); }
    POSITION AddTail(ARG_TYPE value) { return Insert(m_items.end(), value); }
    TYPE RemoveHead() { return Take(NonEmpty().begin()); }
    TYPE RemoveTail() { return Take(std::prev(NonEmpty().end())); }
    void RemoveAll() { m_items.clear(); }

    POSITION GetHeadPosition() const { return m_items.empty() ? nullptr : ToPosition(m_items.front()); }
    POSITION GetTailPosition() const { return m_items.empty() ? nullptr : ToPosition(m_items.back()); }

    // The element at pos; pos moves to the next (or previous) one, NULL past
    // the end.
    TYPE& GetNext(POSITION& pos) { return Step(pos, +1); }
    const TYPE& GetNext(POSITION& pos) const { return const_cast<CList*>(this)->Step(pos, +1); }
    TYPE& GetPrev(POSITION& pos) { return Step(pos, -1); }
    const TYPE& GetPrev(POSITION& pos) const { return const_cast<CList*>(this)->Step(pos, -1); }

    TYPE& GetAt(POSITION pos) { return ToEntry(pos).value; }
    const TYPE& GetAt(POSITION pos) const { return ToEntry(pos).value; }
    void SetAt(POSITION pos, ARG_TYPE value) { ToEntry(pos).value = value; }
    void RemoveAt(POSITION pos) { m_items.erase(ToEntry(pos).self); }

    // A NULL pos inserts at the head (before) or the tail (after).
    POSITION InsertBefore(POSITION pos, ARG_TYPE value) {
        return pos ? Insert(ToEntry(pos).self, value) : AddHead(value);
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE value) {
        return pos ? Insert(std::next(ToEntry(pos).self), value) : AddTail(value);
    }

    // The first element equal to value after startAfter (from the head when
    // NULL); NULL when there is none.
    POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const {
        typename Items::const_iterator it =
            startAfter ? std::next(ToEntry(startAfter).self) : m_items.begin();
        for (; it != m_items.end(); ++it)
            if (it->value == value)
                return ToPosition(*it);
        return nullptr;
    }

    // The element at the zero-based index; NULL when out of range.
    POSITION FindIndex(INT_PTR index) const {
        if (index < 0 || index >= GetCount())
            return nullptr;
        auto it = m_items.begin();
        std::advance(it, index);
        return ToPosition(*it);
    }

private:
    struct Entry {
        TYPE value;
        typename std::list<Entry>::iterator self;
    };
    using Items = std::list<Entry>;

    static POSITION ToPosition(const Entry& e) { return reinterpret_cast<POSITION>(const_cast<Entry*>(&e)); }
    static Entry& ToEntry(POSITION pos) { return *reinterpret_cast<Entry*>(pos); }

    POSITION Insert(typename Items::iterator where, ARG_TYPE value) {
        auto it = m_items.insert(where, Entry{TYPE(value), {}});
        it->self = it;
        return ToPosition(*it);
    }

    TYPE Take(typename Items::iterator it) {
        TYPE value = std::move(it->value);
        m_items.erase(it);
        return value;
    }

    TYPE& Step(POSITION& pos, int direction) {
        Entry& e = ToEntry(pos);
        if (direction > 0) {
            auto next = std::next(e.self);
            pos = next == m_items.end() ? nullptr : ToPosition(*next);
        } else {
            pos = e.self == m_items.begin() ? nullptr : ToPosition(*std::prev(e.self));
        }
        return e.value;
    }

    Items& NonEmpty() {
        if (m_items.empty())
            throw std::out_of_range("CList: the list is empty");
        return m_items;
    }
    const Items& NonEmpty() const { return const_cast<CList*>(this)->NonEmpty(); }

    Items m_items;
};

class CPtrList : public CList<void*, void*> {};
class CStringList : public CList<CString, const CString&> {};
