// A text setting that any thread may read while the user-interface thread
// replaces it: every read is a copy taken under the field's own lock, so a
// reader never sees a text half replaced.
#pragma once

#include <mutex>

#include "platform/core/cstring.h"

class COptionText {
public:
    COptionText() = default;
    COptionText(const COptionText&) = delete;
    COptionText& operator=(const COptionText&) = delete;

    COptionText& operator=(const CString& text) {
        std::lock_guard guard(m_lock);
        m_text = text;
        return *this;
    }
    COptionText& operator=(const TCHAR* text) { return *this = CString(text); }

    CString Get() const {
        std::lock_guard guard(m_lock);
        return m_text;
    }
    operator CString() const { return Get(); }

    BOOL IsEmpty() const { return Get().IsEmpty(); }

    friend CString operator+(const COptionText& a, const CString& b) { return a.Get() + b; }
    friend CString operator+(const COptionText& a, const TCHAR* b) { return a.Get() + b; }
    friend CString operator+(const CString& a, const COptionText& b) { return a + b.Get(); }
    friend CString operator+(const TCHAR* a, const COptionText& b) { return a + b.Get(); }
    friend bool operator==(const COptionText& a, const TCHAR* b) { return a.Get() == b; }
    friend bool operator==(const COptionText& a, const CString& b) { return a.Get() == b; }

private:
    mutable std::mutex m_lock;
    CString m_text;
};
