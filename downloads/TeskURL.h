// The link record handed to the download list: a plain HTTP link, or a
// torrent's metainfo with the hashes, name and size taken from it.
#pragma once

#include <memory>

#include "bittorrent/BTInfo.h"
#include "platform/core/cstring.h"
#include "platform/core/types.h"

class CTeskURL {
public:
    // Link kinds. A torrent link of the sources kind is added only when its
    // URL brings at least one source.
    enum : DWORD { kindNone = 0, kindSources = 1, kindDownload = 2 };

    // A plain link, named after the file it points at.
    explicit CTeskURL(LPCTSTR url);
    // A torrent; the record owns the metainfo.
    explicit CTeskURL(std::unique_ptr<CBTInfo> torrent);
    virtual ~CTeskURL() = default;
    CTeskURL(const CTeskURL&) = delete;
    CTeskURL& operator=(const CTeskURL&) = delete;

    void Clear();
    // What is done with the finished file of a plain link of that name: one
    // holding ".torrent" is added as a torrent, one holding ".opml" imported
    // as feeds, without regard to case (CDownloadWithAccelerator's post-actions).
    static DWORD GetPostAction(const CString& name);

    DWORD m_nKind = kindNone;
    BOOL m_bSHA1 = FALSE;
    BYTE m_pSHA1[20] = {};
    BOOL m_bBTH = FALSE;
    BYTE m_pBTH[20] = {};
    BOOL m_bURL = FALSE; // a plain HTTP link
    DWORD m_nPostAction = 0;
    CString m_sName;
    BOOL m_bSize = FALSE; // the size is known
    QWORD m_nSize = 0;
    WORD m_nPort = 6881;
    CString m_sURL;
    std::unique_ptr<CBTInfo> m_pTorrent;
};
