// CArray, the class library's growable array, and its named kinds, over
// std::vector. An index outside the array throws std::out_of_range instead of
// reaching memory that is not there.
#pragma once

#include <stdexcept>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/types.h"

template <class TYPE, class ARG_TYPE = const TYPE&> class CArray {
public:
    CArray() = default;
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;
    virtual ~CArray() = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    BOOL IsEmpty() const { return m_items.empty(); }

    // New elements are value-initialised (zero for numbers and pointers). The
    // growth step is the vector's own.
    void SetSize(INT_PTR newSize, INT_PTR /*growBy*/ = -1) {
        if (newSize < 0)
            throw std::out_of_range("CArray::SetSize: negative size");
        m_items.resize(static_cast<size_t>(newSize));
    }
    void FreeExtra() { m_items.shrink_to_fit(); }
    void RemoveAll() { m_items.clear(); }

    TYPE& ElementAt(INT_PTR i) { return m_items.at(Index(i)); }
    const TYPE& ElementAt(INT_PTR i) const { return m_items.at(Index(i)); }
    TYPE& GetAt(INT_PTR i) { return ElementAt(i); }
    const TYPE& GetAt(INT_PTR i) const { return ElementAt(i); }
    TYPE& operator[](INT_PTR i) { return ElementAt(i); }
    const TYPE& operator[](INT_PTR i) const { return ElementAt(i); }
    void SetAt(INT_PTR i, ARG_TYPE value) { ElementAt(i) = value; }
    TYPE* GetData() { return m_items.data(); }
    const TYPE* GetData() const { return m_items.data(); }

    // Stores at i, growing the array when i is past its end.
    void SetAtGrow(INT_PTR i, ARG_TYPE value) {
        TYPE copy(value); // value may live in this array
        if (Index(i) >= m_items.size())
            m_items.resize(Index(i) + 1);
        m_items[Index(i)] = std::move(copy);
    }

    INT_PTR Add(ARG_TYPE value) {
        m_items.push_back(value);
        return GetUpperBound();
    }

    // Appends a copy of every element of src; returns the index of the first.
    INT_PTR Append(const CArray& src) {
        INT_PTR first = GetSize();
        std::vector<TYPE> copy(src.m_items); // src may be this array
        m_items.insert(m_items.end(), std::make_move_iterator(copy.begin()),
                       std::make_move_iterator(copy.end()));
        return first;
    }

    void Copy(const CArray& src) {
        if (&src != this)
            m_items = src.m_items;
    }

    // Inserts count copies of value before i; past the end the array first
    // grows to i.
    void InsertAt(INT_PTR i, ARG_TYPE value, INT_PTR count = 1) {
        if (count < 0)
            throw std::out_of_range("CArray::InsertAt: negative count");
        TYPE copy(value); // value may live in this array
        if (Index(i) > m_items.size())
            m_items.resize(Index(i));
        m_items.insert(m_items.begin() + i, static_cast<size_t>(count), copy);
    }

    void InsertAt(INT_PTR start, const CArray* src) {
        std::vector<TYPE> copy(src->m_items); // src may be this array
        if (Index(start) > m_items.size())
            m_items.resize(Index(start));
        m_items.insert(m_items.begin() + start, std::make_move_iterator(copy.begin()),
                       std::make_move_iterator(copy.end()));
    }

    void RemoveAt(INT_PTR i, INT_PTR count = 1) {
        if (count < 0 || Index(i) + static_cast<size_t>(count) > m_items.size())
            throw std::out_of_range("CArray::RemoveAt: range outside the array");
        m_items.erase(m_items.begin() + i, m_items.begin() + i + count);
    }

private:
    static size_t Index(INT_PTR i) {
        if (i < 0)
            throw std::out_of_range("CArray: negative index");
        return static_cast<size_t>(i);
    }

    std::vector<TYPE> m_items;
};

class CStringArray : public CArray<CString, const CString&> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CWordArray : public CArray<WORD, WORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};
class CPtrArray : public CArray<void*, void*> {};
