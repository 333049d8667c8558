// The second layer of a download: its sources, in a doubly linked list, and
// the links that may not be added again.
#pragma once

#include "downloads/DownloadBase.h"
#include "platform/core/list.h"
#include "platform/net/winsock.h"

class CDownloadSource;

class CDownloadWithSources : public CDownloadBase {
public:
    // How far ahead a source's next attempt may lie for it to count as due.
    static constexpr DWORD kDueSoon = 900000;

    CDownloadWithSources() = default;
    ~CDownloadWithSources() override;

    // All sources, or those that pass the filters asked for: not push-only,
    // and due within kDueSoon.
    DWORD GetSourceCount(BOOL withoutPush = FALSE, BOOL dueSoon = FALSE) const;
    // BitTorrent sources due within kDueSoon.
    DWORD GetPeerSourceCount(BOOL withoutPush = FALSE) const;

    // Keeps a new source unless it has no usable address or duplicates one
    // that is busy or better; a source it duplicates otherwise gives way to
    // it. The download owns the source either way: a refused one is deleted.
    BOOL AddSource(CDownloadSource* source);
    BOOL AddPeerSource(const BYTE* peerId, const IN_ADDR* address, WORD port);
    // A source from a link ("@" first: the link was given by hash); with
    // checkAddress the link's address must be neither ours nor reserved. A
    // host name is never looked up here: only a name that LookUpHosts (or
    // another parse allowed to look it up) found gives a source.
    BOOL AddUrlSource(LPCTSTR url, BOOL checkAddress, const FILETIME* lastSeen = nullptr);
    // Adds the entries of a comma-separated list: links, optionally followed
    // by a space and a UTC minute stamp, and "address:port" entries that
    // name this download's SHA-1 on that host. Returns how many were added.
    int AddUrlList(LPCTSTR text, BOOL checkAddress);
    // Looks up the host names of the list's links, so that adding them later
    // under the transfers lock finds their addresses. Blocks: call it without
    // the lock.
    static void LookUpHosts(LPCTSTR text);
    // Appends a source as it is, without looking for duplicates.
    void AppendSource(CDownloadSource* source);
    // Unlinks and deletes the source; with ban its link is refused from then on.
    void RemoveSource(CDownloadSource* source, BOOL ban);
    void ClearSources();
    // Drops, with their links refused, the sources that delivered bytes of a
    // range that failed its check.
    void DropSourcesInRange(QWORD offset, QWORD length);
    void MoveSource(CDownloadSource* source, BOOL toHead);
    // Re-inserts the source before the first one whose sort key is not lower.
    void SortSource(CDownloadSource* source);
    // A colour index no other source uses, when one is left.
    int PickColour(const CDownloadSource* source) const;
    void Serialize(CArchive& ar, int version) override;

    CDownloadSource* m_pSourceFirst = nullptr;
    CDownloadSource* m_pSourceLast = nullptr;
    DWORD m_nSourceCount = 0;
    CStringList m_pFailedSources;

private:
    void Unlink(CDownloadSource* source);
    void NameFromUrl(const CString& url);
};
