/*
 * Finds the selected skin file, reads its XML and lays its texts, colours and window skins over
 * the built-in look. Apply drives the whole path: it resets, makes sure the default skin is
 * installed, and scans the folder, from which the matching file goes through LoadFromFile to
 * LoadFromXML and on to one loader per section. The loaders add to what is already held, so the
 * reset has to come first. LoadString and GetFrameSkin then serve the results.
 */
#include "ui/Skin.h"

#include <mutex>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "app/TextUtils.h"
#include "platform/core/compare.h"
#include "platform/core/locale.h"
#include "platform/core/scan.h"
#include "platform/fs/find.h"
#include "platform/gui/image.h"
#include "ui/CoolInterface.h"
#include "ui/DefaultSkin.h"

namespace {

// Skin folders are searched this deep, so that a folder that contains itself
// (through a link) cannot hold the scan.
constexpr int kMaxFolderDepth = 8;

// However many window skins a skin file holds, this many are kept, and their
// pictures together hold no more pixels than one picture may.
constexpr size_t kMaxWindowSkins = 32;

// The width is widened before the multiplication, since 65536 by 65536 pixels would already
// overflow 32 bits. A skin without a picture counts as 0.
long long PicturePixels(const CFrameSkin& skin) {
    BITMAP picture;
    if (!skin.m_bmSkin.GetBitmap(&picture))
        return 0;
    return static_cast<long long>(picture.bmWidth) * picture.bmHeight;
}

bool StartsWithDigit(const CString& text) { return !text.IsEmpty() && text[0] >= u'0' && text[0] <= u'9'; }

// The interface colour a skin names, in lower case; NULL for another name.
COLORREF* SkinColour(const CString& strName) {
    struct Named {
        LPCTSTR name;
        COLORREF* colour;
    };
    // The comparison below is case-sensitive, so a name added here must be in lower case.
    const Named colours[] = {
        {u"html", &CoolInterface.m_crHtml},         {u"splitter", &CoolInterface.m_crSplitter},
        {u"natural", &CoolInterface.m_crNatural},   {u"micon", &CoolInterface.m_crMicon},
        {u"sysred", &CoolInterface.m_crSysRed},     {u"sysblue", &CoolInterface.m_crSysBlue},
        {u"sysgreen", &CoolInterface.m_crSysGreen},
    };
    for (const Named& c : colours)
        if (strName == c.name)
            return c.colour;
    return nullptr;
}

} // namespace

CSkin::CSkin() = default;

CSkin::~CSkin() = default;

BOOL CSkin::LoadString(CString& out, UINT id) const {
    {
        // The shared lock covers just the map look-up and is released before the string table is
        // read.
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
    {
        std::unique_lock guard(m_lock);
        m_pTexts.clear();
    }
    // Pointers obtained from GetFrameSkin dangle after this, because the list owns the window
    // skins.
    m_pSkins.clear();
}

void CSkin::Reset() {
    Clear();
    Options.General.Language = u"English";
    CoolInterface.Clear();
    CoolInterface.BuildFonts();
    CoolInterface.BuildColours();
}

void CSkin::Apply() {
    Reset();
    // A failed installation is only reported; the scan still runs, as the selected file may be
    // there already.
    if (!InstallDefaultSkin(GetSkinFolder()))
        theApp.Message(MSG_ERROR, u"Unable to install the default skin into %s.",
                       GetSkinFolder().GetString());
    ScanSkinFolder();
}

CString CSkin::GetSkinFolder() { return Options.General.strPath + u"\\Data\\Skins\\"; }

void CSkin::ScanSkinFolder(const CString& strSubFolder, int nDepth) {
    // Depth 0 is the skin folder itself, so folders up to eight levels below it are searched and a
    // call with 9 returns at once.
    if (nDepth > kMaxFolderDepth)
        return;
    const CString strFolder = GetSkinFolder();
    const CString strSelected = Options.Skin.strDefaultSkinFile;
    WIN32_FIND_DATA pFind;
    HANDLE hSearch = FindFirstFile(strFolder + strSubFolder + u"*.*", &pFind);
    if (hSearch == INVALID_HANDLE_VALUE)
        return;
    do {
        CString strName = pFind.cFileName;
        // This also passes over "." and "..", which would lead the recursion back into the same
        // folder or out to its parent.
        if (strName.IsEmpty() || strName[0] == u'.')
            continue;
        if (pFind.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ScanSkinFolder(strSubFolder + strName + u"\\", nDepth + 1);
        } else if (FindNoCase(strName, u".xml")) {
            // The path relative to the skin folder is compared, not the bare name: with
            // "Dark\a.xml" selected, "Light\a.xml" is not loaded.
            CString strFile = strSubFolder + strName;
            if (CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH,
                              strFile, -1, strSelected, -1) == CSTR_EQUAL)
                LoadFromFile(strFolder + strFile);
        }
    } while (FindNextFile(hSearch, &pFind));
    FindClose(hSearch);
}

BOOL CSkin::LoadFromFile(LPCTSTR pszFile) {
    std::unique_ptr<CXMLElement> pXML(CXMLElement::FromFile(pszFile));
    if (!pXML) {
        theApp.Message(MSG_ERROR, u"Unable to read the skin file %s.", pszFile);
        return FALSE;
    }
    CString strPath = pszFile;
    // Keeps everything up to and including the last backslash: "C:\Dark\a.xml" gives "C:\Dark\".
    // Without a backslash ReverseFind gives -1 and the path becomes empty.
    strPath = strPath.Left(strPath.ReverseFind(u'\\') + 1);
    if (!LoadFromXML(pXML.get(), strPath)) {
        theApp.Message(MSG_ERROR, u"The file %s is not a skin.", pszFile);
        return FALSE;
    }
    return TRUE;
}

// Sections take effect in document order and unknown elements are skipped. TRUE means that the
// root was a skin with content, even if some window skins in it were dropped.
BOOL CSkin::LoadFromXML(const CXMLElement* pXML, const CString& strPath) {
    if (!CXMLNode::IsNamed(pXML, u"skin") || pXML->m_pChildren.IsEmpty())
        return FALSE;
    for (POSITION pos = pXML->m_pChildren.GetHeadPosition(); pos;) {
        const CXMLElement* pElement = pXML->m_pChildren.GetNext(pos);
        if (CXMLNode::IsNamed(pElement, u"VSkins"))
            LoadFrameSkins(pElement, strPath);
        else if (CXMLNode::IsNamed(pElement, u"strings") || CXMLNode::IsNamed(pElement, u"commandTips"))
            LoadStrings(pElement);
        else if (CXMLNode::IsNamed(pElement, u"Colors"))
            LoadColours(pElement);
    }
    return TRUE;
}

void CSkin::LoadFrameSkins(const CXMLElement* pBase, const CString& strPath) {
    for (POSITION pos = pBase->m_pChildren.GetHeadPosition(); pos;) {
        const CXMLElement* pElement = pBase->m_pChildren.GetNext(pos);
        if (!CXMLNode::IsNamed(pElement, u"VSkin"))
            continue;
        // The limit counts all window skins held, including those from a file loaded earlier
        // without a Clear between.
        if (m_pSkins.size() >= kMaxWindowSkins) {
            theApp.Message(MSG_ERROR, u"The skin in %s has more than %i window skins; the rest were dropped.",
                           strPath.GetString(), int(kMaxWindowSkins));
            break;
        }
        auto pSkin = std::make_unique<CFrameSkin>();
        if (!pSkin->Parse(pElement, strPath)) {
            theApp.Message(MSG_ERROR, u"A window skin in %s was dropped: its picture could not be loaded.",
                           strPath.GetString());
            continue;
        }
        // The new picture is added to those already kept. With 90% of the limit in use, one of 20%
        // is dropped, yet a later one of 5% still fits, hence continue and not break.
        long long nPixels = PicturePixels(*pSkin);
        for (const auto& pOther : m_pSkins)
            nPixels += PicturePixels(*pOther);
        if (nPixels > platform::gui::kMaxImagePixels) {
            theApp.Message(MSG_ERROR, u"A window skin in %s was dropped: the skin's pictures are too large.",
                           strPath.GetString());
            continue;
        }
        // Putting each at the front makes GetFrameSkin, which searches from the front, prefer the
        // later one.
        m_pSkins.push_front(std::move(pSkin));
    }
}

void CSkin::LoadStrings(const CXMLElement* pBase) {
    // Texts are gathered here without the lock, so threads in LoadString wait only for the short
    // transfer at the end.
    std::unordered_map<UINT, CString> texts;
    for (POSITION pos = pBase->m_pChildren.GetHeadPosition(); pos;) {
        const CXMLElement* pElement = pBase->m_pChildren.GetNext(pos);
        CString strText;
        if (CXMLNode::IsNamed(pElement, u"string")) {
            strText = pElement->GetAttributeValue(u"value");
            // The file writes a line break as a backslash followed by the letter n.
            strText.Replace(u"\\n", u"\n");
        } else if (CXMLNode::IsNamed(pElement, u"tip")) {
            strText = pElement->GetAttributeValue(u"message");
            CString strTip = pElement->GetAttributeValue(u"tip");
            // The message and the tip share one text, parted by a line break; without a tip no
            // break is added.
            if (!strTip.IsEmpty())
                strText += u"\n" + strTip;
        } else {
            continue;
        }
        // An element whose id comes out as 0 is dropped; of several with the same id the last
        // wins.
        if (UINT nID = GetCommandID(pElement))
            texts[nID] = strText;
    }
    std::unique_lock guard(m_lock);
    for (auto& [nID, strText] : texts)
        m_pTexts[nID] = std::move(strText);
}

void CSkin::LoadColours(const CXMLElement* pBase) {
    for (POSITION pos = pBase->m_pChildren.GetHeadPosition(); pos;) {
        const CXMLElement* pElement = pBase->m_pChildren.GetNext(pos);
        if (!CXMLNode::IsNamed(pElement, u"color"))
            continue;
        CString strName = pElement->GetAttributeValue(u"name");
        strName.MakeLower();
        // The value is written straight into the interface's colour, so Clear does not undo it;
        // Reset builds the colours anew.
        if (COLORREF* pColour = SkinColour(strName))
            CFrameSkin::ParseColour(pElement->GetAttributeValue(u"value"), *pColour);
    }
}

UINT CSkin::GetCommandID(const CXMLElement* pElement, LPCTSTR pszAttribute) {
    CString strID = pElement->GetAttributeValue(pszAttribute);
    // The first character decides: "120" is read as a number, while anything not starting with a
    // digit is looked up as a command name.
    if (!StartsWithDigit(strID))
        return CCoolInterface::NameToID(strID);
    DWORD nID = 0;
    _stscanf(strID, u"%lu", &nID);
    return nID;
}

CFrameSkin* CSkin::GetFrameSkin(LPCTSTR pszName) const {
    // The bars make the match cover a whole name: "|Main|" is not found in "|MainFrame|". Names in
    // m_sBaseViews therefore need a bar on both sides.
    const CString strBase = u"|" + CString(pszName) + u"|";
    for (const auto& pSkin : m_pSkins)
        if (FindText(pSkin->m_sBaseViews, strBase))
            return pSkin.get();
    return nullptr;
}
