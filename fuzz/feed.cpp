// Reads any bytes as a feed document into a site; every item that comes back
// must have a title and its place in the list as its number.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/feed_device.h"
#include "rss/RSSItem.h"
#include "rss/RSSSite.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    int format = feedRssOther;
    std::unique_ptr<CXMLElement> root = ParseFeedBytes(data, size, format);
    if (!root)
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
