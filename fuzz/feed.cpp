// Reads any bytes as a feed document into a site; every item that comes back
// must have a title and its place in the list as its number.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "app/XMLElement.h"
#include "rss/FeedFormat.h"
#include "rss/RSSItem.h"
#include "rss/RSSSite.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size > CXMLElement::MaxFileSize)
        return 0;
    std::unique_ptr<CXMLElement> root(CXMLElement::FromBytes(data, static_cast<DWORD>(size)));
    int format = feedRssOther;
    CString text;
    if (!root || !DetectFeedFormat(root.get(), format, text))
        return 0;
    CRSSSite site(nullptr);
    site.m_nFormat = format;
    site.ParseDocument(root.get());
    int number = 0;
    for (POSITION pos = site.m_pItems.GetHeadPosition(); pos; ++number) {
        const CRSSItem* item = site.m_pItems.GetNext(pos);
        if (item->m_sTitle.IsEmpty() || item->m_nNumber != number || item->m_pSite != &site)
            std::abort();
    }
    return 0;
}
