// Parses any text as a source link and as a download's list of sources
// without looking host names up; what is taken must be an HTTP or BitTorrent
// link with a port, and every source made must carry an address or be refused.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "downloads/Download.h"
#include "downloads/DownloadSource.h"
#include "downloads/SourceLink.h"
#include "platform/core/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const CString text = platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    CSourceLink link;
    if (link.Parse(text, FALSE)) {
        if ((link.m_nProtocol != CSourceLink::kProtocolHTTP &&
             link.m_nProtocol != CSourceLink::kProtocolBT) ||
            link.m_nPort == 0 || link.m_sURL != text ||
            (link.m_nProtocol == CSourceLink::kProtocolBT && !link.m_bBTH))
            std::abort();
    }
    // Sockets are not started, so a host name fails at once instead of being
    // looked up.
    static CDownload* download = [] {
        auto* made = new CDownload;
        made->m_bSHA1 = TRUE;
        made->m_pSHA1[0] = 1;
        return made;
    }();
    const int added = download->AddUrlList(text, TRUE);
    if (added < 0 || static_cast<DWORD>(added) > download->GetSourceCount())
        std::abort();
    for (const CDownloadSource* source = download->m_pSourceFirst; source; source = source->m_pNext)
        if (!source->m_pAddress || !source->m_nPort)
            std::abort();
    download->ClearSources();
    download->m_pFailedSources.RemoveAll();
    return 0;
}
