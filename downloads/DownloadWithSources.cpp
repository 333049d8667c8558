/*
 * Keeps a download's sources in a doubly linked list whose head, tail and count have to agree.
 * AddSource vets a source, lets it replace an idle duplicate and passes it to AppendSource;
 * loading calls AppendSource directly, without those checks. RemoveSource takes a source out for
 * good and, on a ban, records its link in m_pFailedSources, which AddUrlSource consults. Unlink
 * leaves the count alone, so MoveSource and SortSource can take a source out and put it back
 * elsewhere.
 */
#include "downloads/DownloadWithSources.h"

#include <memory>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "downloads/Download.h"
#include "downloads/DownloadMessages.h"
#include "downloads/DownloadSource.h"
#include "downloads/SourceLink.h"
#include "net/Network.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/fs/archive.h"

namespace {

IN_ADDR AddressOf(DWORD address) {
    IN_ADDR result = {};
    result.s_addr = address;
    return result;
}

} // namespace

CDownloadWithSources::~CDownloadWithSources() { ClearSources(); }

DWORD CDownloadWithSources::GetSourceCount(BOOL withoutPush, BOOL dueSoon) const {
    // Without filters the kept count answers at once; otherwise the list is walked and each filter
    // applies only when asked for.
    if (!withoutPush && !dueSoon)
        return m_nSourceCount;
    const DWORD now = GetTickCount();
    DWORD count = 0;
    for (const CDownloadSource* source = m_pSourceFirst; source; source = source->m_pNext)
        if ((!withoutPush || !source->m_bPushOnly) && (!dueSoon || source->IsDueWithin(now, kDueSoon)))
            ++count;
    return count;
}

// The due test cannot be switched off here: a peer whose next attempt lies more than 900000 ms, or
// 15 minutes, ahead is not counted.
DWORD CDownloadWithSources::GetPeerSourceCount(BOOL withoutPush) const {
    const DWORD now = GetTickCount();
    DWORD count = 0;
    for (const CDownloadSource* source = m_pSourceFirst; source; source = source->m_pNext)
        if (source->m_nProtocol == CDownloadSource::kProtocolBT && (!withoutPush || !source->m_bPushOnly) &&
            source->IsDueWithin(now, kDueSoon))
            ++count;
    return count;
}

BOOL CDownloadWithSources::AddSource(CDownloadSource* source) {
    // Ownership is taken before the first check, so each refusal below deletes the source simply
    // by returning.
    std::unique_ptr<CDownloadSource> added(source);
    // Push-only sources skip the address checks. For the others an address starting with 0 is
    // refused, and our own address is refused when the source has no server port or bIOIP is set.
    if (!source->m_bPushOnly) {
        const IN_ADDR address = AddressOf(source->m_pAddress);
        if (address.S_un.S_un_b.s_b1 == 0)
            return FALSE;
        if (source->m_pAddress == Network.GetOwnAddress().sin_addr.s_addr &&
            (!source->m_nServerPort || Options.Connection.bIOIP))
            return FALSE;
    }
    for (CDownloadSource* existing = m_pSourceFirst; existing; existing = existing->m_pNext) {
        if (!existing->IsSameSource(source))
            continue;
        // A duplicate with a transfer stays, and so does an HTTP one when the newcomer is not
        // HTTP. In both cases the new source is the one dropped.
        if (existing->m_pTransfer || (existing->m_nProtocol == CDownloadSource::kProtocolHTTP &&
                                      source->m_nProtocol != CDownloadSource::kProtocolHTTP))
            return FALSE;
        // The attempt time is carried over so that replacing a source does not change when it is
        // next tried. It is copied before Remove, after which existing must not be used; the break
        // sees to that.
        source->m_tAttempt = existing->m_tAttempt;
        existing->Remove(TRUE, FALSE);
        break;
    }
    AppendSource(added.release());
    MarkModified();
    return TRUE;
}

BOOL CDownloadWithSources::AddPeerSource(const BYTE* peerId, const IN_ADDR* address, WORD port) {
    return AddSource(new CDownloadSource(static_cast<CDownload*>(this), peerId, address, port));
}

// In an empty list the assignment that otherwise links the old tail sets the head. MarkModified is
// left to AddSource, so reading sources back does not by itself mark the download as changed here.
void CDownloadWithSources::AppendSource(CDownloadSource* source) {
    source->m_pPrev = m_pSourceLast;
    source->m_pNext = nullptr;
    (m_pSourceLast ? m_pSourceLast->m_pNext : m_pSourceFirst) = source;
    m_pSourceLast = source;
    ++m_nSourceCount;
}

void CDownloadWithSources::Unlink(CDownloadSource* source) {
    (source->m_pPrev ? source->m_pPrev->m_pNext : m_pSourceFirst) = source->m_pNext;
    (source->m_pNext ? source->m_pNext->m_pPrev : m_pSourceLast) = source->m_pPrev;
    // The cleared links are relied on: MoveSource and SortSource set only the side that has a
    // neighbour and expect null on the other.
    source->m_pPrev = source->m_pNext = nullptr;
}

void CDownloadWithSources::RemoveSource(CDownloadSource* source, BOOL ban) {
    // The link is copied before the delete, as it lives in the source. Sources without a link
    // cannot be banned, and a link is listed once.
    if (ban && !source->m_sURL.IsEmpty() && !m_pFailedSources.Find(source->m_sURL))
        m_pFailedSources.AddTail(source->m_sURL);
    Unlink(source);
    delete source;
    --m_nSourceCount;
    MarkModified();
}

// Sources are deleted from the head without being unlinked one by one, so the tail and count are
// reset afterwards. No link is banned.
void CDownloadWithSources::ClearSources() {
    while (m_pSourceFirst) {
        CDownloadSource* next = m_pSourceFirst->m_pNext;
        delete m_pSourceFirst;
        m_pSourceFirst = next;
    }
    m_pSourceLast = nullptr;
    m_nSourceCount = 0;
    MarkModified();
}

void CDownloadWithSources::DropSourcesInRange(QWORD offset, QWORD length) {
    const CString name = static_cast<CDownload*>(this)->GetDisplayName();
    for (CDownloadSource* source = m_pSourceFirst; source;) {
        // The successor is taken first, because Remove may delete the source. The message comes
        // before Remove for the same reason; it names the last byte, so offset 1000 with length
        // 500 reads 1000 to 1499.
        CDownloadSource* next = source->m_pNext;
        if (source->TouchesRange(offset, length)) {
            theApp.Message(MSG_ERROR, IDS_DOWNLOAD_DROPPED_SOURCE,
                           DottedAddress(AddressOf(source->m_pAddress)), source->m_sServer, name, offset,
                           offset + length - 1);
            source->Remove(TRUE, TRUE);
        }
        source = next;
    }
}

// Only the position changes. An empty list after Unlink, when this was the sole source, makes the
// source head and tail again in either branch.
void CDownloadWithSources::MoveSource(CDownloadSource* source, BOOL toHead) {
    Unlink(source);
    if (toHead) {
        source->m_pNext = m_pSourceFirst;
        (m_pSourceFirst ? m_pSourceFirst->m_pPrev : m_pSourceLast) = source;
        m_pSourceFirst = source;
    } else {
        source->m_pPrev = m_pSourceLast;
        (m_pSourceLast ? m_pSourceLast->m_pNext : m_pSourceFirst) = source;
        m_pSourceLast = source;
    }
}

void CDownloadWithSources::SortSource(CDownloadSource* source) {
    // Unlinked before the search, so the walk starts from the right head and cannot stop at the
    // source itself. With keys 10, 20, 20 a source of key 20 lands right after the 10, ahead of
    // its equals. Only this source moves; the others keep their order.
    Unlink(source);
    CDownloadSource* before = m_pSourceFirst;
    // Keys compare unsigned, so unsorted sources stay behind every sorted one.
    while (before && before->m_nSortOrder < source->m_nSortOrder)
        before = before->m_pNext;
    // Reached when every other key is lower or the list is empty: the source becomes the tail.
    if (!before) {
        source->m_pPrev = m_pSourceLast;
        (m_pSourceLast ? m_pSourceLast->m_pNext : m_pSourceFirst) = source;
        m_pSourceLast = source;
        return;
    }
    source->m_pNext = before;
    source->m_pPrev = before->m_pPrev;
    (before->m_pPrev ? before->m_pPrev->m_pNext : m_pSourceFirst) = source;
    before->m_pPrev = source;
}

int CDownloadWithSources::PickColour(const CDownloadSource* source) const {
    BOOL used[CDownloadSource::kColourCount] = {};
    // The range test keeps a colour outside the table from indexing used[].
    for (const CDownloadSource* other = m_pSourceFirst; other; other = other->m_pNext)
        if (other != source && other->m_nColour >= 0 && other->m_nColour < CDownloadSource::kColourCount)
            used[other->m_nColour] = TRUE;
    int free[CDownloadSource::kColourCount];
    int count = 0;
    for (int i = 0; i < CDownloadSource::kColourCount; ++i)
        if (!used[i])
            free[count++] = i;
    // The object's address is mixed into the seed so that downloads picking within the same tick
    // can still differ.
    platform::DeviceRandom random(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this)) +
                                  GetTickCount());
    // With every colour taken, any may be shared; this also keeps the modulo below from dividing
    // by zero.
    if (count == 0)
        return random.Next() % CDownloadSource::kColourCount;
    return free[random.Next() % count];
}

void CDownloadWithSources::Serialize(CArchive& ar, int version) {
    CDownloadBase::Serialize(ar, version);
    if (ar.IsStoring()) {
        // Loading reads exactly this many records, so the count must match the list or everything
        // stored after it is misread.
        ar.WriteCount(m_nSourceCount);
        for (CDownloadSource* source = m_pSourceFirst; source; source = source->m_pNext)
            source->Serialize(ar, version);
        return;
    }
    // Records are made one at a time as they are read, so a count larger than
    // the file ends the load at the file's end, not in a large allocation.
    for (DWORD_PTR count = ar.ReadCount(); count > 0; --count) {
        // Held by a unique_ptr until fully read, so a source whose Serialize throws is freed and
        // never enters the list. Appending keeps the stored order.
        auto source = std::make_unique<CDownloadSource>(static_cast<CDownload*>(this));
        source->Serialize(ar, version);
        AppendSource(source.release());
    }
}
