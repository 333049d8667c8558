// The selected skin: texts that re-word entries of the string table (and the
// command tips). Worker threads read the texts for log lines while the
// user-interface thread may load another skin, so the texts have a
// reader-writer lock.
#pragma once

#include <shared_mutex>
#include <unordered_map>

#include "platform/core/cstring.h"
#include "platform/core/types.h"

class CSkin {
public:
    CSkin();
    virtual ~CSkin();
    CSkin(const CSkin&) = delete;
    CSkin& operator=(const CSkin&) = delete;

    // The skin's text for the id, else the string table's; FALSE and an empty
    // text when neither has one.
    BOOL LoadString(CString& out, UINT id) const;

    // Gives the id the skin's own text, replacing an earlier one.
    void SetText(UINT id, const CString& text);
    // Forgets every text of the skin.
    void Clear();

private:
    mutable std::shared_mutex m_lock;
    std::unordered_map<UINT, CString> m_pTexts;
};

extern CSkin Skin;
