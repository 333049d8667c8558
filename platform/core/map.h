// CMap, the class library's hash map, and its named kinds, over
// std::unordered_map. Strings hash by content. Iteration visits every entry
// once in an unspecified order; the entry just returned by GetNextAssoc may be
// removed without disturbing the iteration.
#pragma once

#include <unordered_map>

#include "platform/core/cstring.h"
#include "platform/core/types.h"

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class CMap {
public:
    CMap() = default;
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    virtual ~CMap() = default;

    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_items.size()); }
    INT_PTR GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return m_items.empty(); }

    // Bucket counts and block sizes are hints of the device's map; the
    // standard map sizes itself.
    void InitHashTable(UINT buckets, BOOL /*allocNow*/ = TRUE) { m_items.reserve(buckets); }

    BOOL Lookup(ARG_KEY key, VALUE& value) const {
        auto it = m_items.find(KEY(key));
        if (it == m_items.end())
            return FALSE;
        value = it->second;
        return TRUE;
    }

    // The value of key, added default-initialised when the key is new.
    VALUE& operator[](ARG_KEY key) { return m_items[KEY(key)]; }
    void SetAt(ARG_KEY key, ARG_VALUE value) { m_items[KEY(key)] = value; }
    BOOL RemoveKey(ARG_KEY key) { return m_items.erase(KEY(key)) != 0; }
    void RemoveAll() { m_items.clear(); }

    POSITION GetStartPosition() const { return m_items.empty() ? nullptr : ToPosition(*m_items.begin()); }

    // The entry at pos; pos moves to the next entry, NULL after the last.
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
        auto it = m_items.find(ToEntry(pos).first);
        key = it->first;
        value = it->second;
        ++it;
        pos = it == m_items.end() ? nullptr : ToPosition(*it);
    }

private:
    using Items = std::unordered_map<KEY, VALUE>;
    using Entry = typename Items::value_type;

    static POSITION ToPosition(const Entry& e) { return reinterpret_cast<POSITION>(const_cast<Entry*>(&e)); }
    static const Entry& ToEntry(POSITION pos) { return *reinterpret_cast<const Entry*>(pos); }

    Items m_items;
};

class CMapStringToPtr : public CMap<CString, LPCTSTR, void*, void*> {};
class CMapStringToString : public CMap<CString, LPCTSTR, CString, LPCTSTR> {};
class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {};
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {};
class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {};
