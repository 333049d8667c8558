#include "ui/Skin.h"

#include <mutex>

CSkin::CSkin() = default;

CSkin::~CSkin() = default;

BOOL CSkin::LoadString(CString& out, UINT id) const {
    {
        std::shared_lock guard(m_lock);
        if (auto found = m_pTexts.find(id); found != m_pTexts.end()) {
            out = found->second;
            return TRUE;
        }
    }
    return out.LoadString(id);
}

void CSkin::SetText(UINT id, const CString& text) {
    std::unique_lock guard(m_lock);
    m_pTexts[id] = text;
}

void CSkin::Clear() {
    std::unique_lock guard(m_lock);
    m_pTexts.clear();
}
