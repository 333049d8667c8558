// The texts of bencoded strings, through UTF-8 and code pages.
#include <string_view>

#include "app/Options.h"
#include "bittorrent/BENode.h"
#include "platform/core/codepage.h"
#include "platform/core/utf8.h"

namespace {

constexpr TCHAR kErrorText[] = u"#ERROR#";

std::optional<CString> Strict(const std::string& bytes, UINT codePage) {
    return platform::FromCodePage(bytes, codePage);
}

} // namespace

void CBENode::SetString(LPCTSTR text) {
    // Null is stored as an empty string.
    const std::string bytes = platform::ToAnsi(text ? text : u"");
    SetString(bytes.data(), bytes.size());
}

CString CBENode::GetString() const {
    if (m_nType != beString)
        return CString();
    if (auto utf8 = platform::Utf8ToUtf16Strict(m_sValue))
        return CString(std::move(*utf8));
    return platform::FromAnsi(m_sValue);
}

CString CBENode::GetStringInCodePage(UINT codePage) const {
    if (m_nType != beString || m_sValue.empty())
        return CString();
    if (codePage != 0)
        if (auto text = Strict(m_sValue, codePage))
            return *text;
    // With no torrent code page set this reads in the device's page, as the next attempt does.
    if (auto text = Strict(m_sValue, Options.Torrent.TCP ? Options.Torrent.TCP : GetACP()))
        return *text;
    if (auto text = Strict(m_sValue, CP_ACP))
        return *text;
    return kErrorText;
}

// Prefers the ".utf-8" variant, then the plain key as UTF-8 or ANSI, then code pages. changed is
// set but not cleared here, so one flag can gather the outcome of several calls, as in
// CBTInfo::ParseTree.
CString CBENode::GetTextOfKey(LPCSTR key, UINT codePage, BOOL& changed) const {
    CString result;
    if (!key)
        return result;
    if (Options.Torrent.TEK) {
        const CBENode* utf8 = GetNode((std::string(key) + ".utf-8").c_str());
        if (utf8 && utf8->IsType(beString))
            result = utf8->GetString();
    }
    const CBENode* node = GetNode(key);
    if (node && node->IsType(beString)) {
        if (IsGoodText(result)) {
            if (node->GetString() != result)
                changed = TRUE;
        } else {
            result = node->GetString();
        }
        // A text like "Why?" counts as not good because of its "?", so it is read again through
        // the code pages; if the "?" is still there, changed stays as it was.
        if (!IsGoodText(result)) {
            result = node->GetStringInCodePage(codePage);
            if (IsGoodText(result))
                changed = TRUE;
        }
    }
    // Keeps the error marker of GetStringInCodePage from reaching the caller, who gets an empty
    // text.
    if (result.CompareNoCase(kErrorText) == 0)
        result.Empty();
    return result;
}

BOOL IsGoodText(const CString& text) {
    return !text.IsEmpty() && text.Find(u'?') < 0 && text.CompareNoCase(kErrorText) != 0;
}
