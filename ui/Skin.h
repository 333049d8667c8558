// The selected skin: window skins that dress the main window, texts that
// re-word entries of the string table (and the command tips), and seven of
// the interface colours, read from an XML file in the skin folder. Worker
// threads read the texts for log lines while the user-interface thread may
// load another skin, so the texts have a reader-writer lock; everything else
// belongs to the user-interface thread.
#pragma once

#include <list>
#include <memory>
#include <shared_mutex>
#include <unordered_map>

#include "app/XMLElement.h"
#include "platform/core/cstring.h"
#include "platform/core/types.h"
#include "ui/FrameSkin.h"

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
    // Forgets every text and window skin of the skin.
    void Clear();
    // Back to the built-in look: no skin, the language English, and the
    // interface fonts and colours built anew.
    void Reset();
    // Resets, puts the default skin into the skin folder when it is not
    // there, then loads the file that "Skin.strDefaultSkinFile" names.
    void Apply();

    // Loads every skin file below the skin folder's sub-folder (empty, or
    // ending in a backslash) whose path there is the selected one.
    void ScanSkinFolder(const CString& strSubFolder = CString(), int nDepth = 0);
    BOOL LoadFromFile(LPCTSTR pszFile);
    // Reads a document whose root is "skin"; pictures are found in the base
    // folder (which ends in a backslash).
    BOOL LoadFromXML(const CXMLElement* pXML, const CString& strPath);

    // The last window skin of the document with the base view; NULL when none.
    CFrameSkin* GetFrameSkin(LPCTSTR pszName) const;
    // The id of a "string" or "tip" element: its attribute read as a
    // number, or as a command name; 0 for none.
    static UINT GetCommandID(const CXMLElement* pElement, LPCTSTR pszAttribute = u"id");

    // The folder of the skin files, below the program's own folder.
    static CString GetSkinFolder();

private:
    void LoadFrameSkins(const CXMLElement* pBase, const CString& strPath);
    void LoadStrings(const CXMLElement* pBase);
    void LoadColours(const CXMLElement* pBase);

    mutable std::shared_mutex m_lock;
    std::unordered_map<UINT, CString> m_pTexts;
    // The window skins, the last of the document first.
    std::list<std::unique_ptr<CFrameSkin>> m_pSkins;
};

extern CSkin Skin;
