// A site's items and the read list that remembers which of them were read.
#include "platform/fs/archive.h"
#include "rss/ArchiveFile.h"
#include "rss/FeedSort.h"
#include "rss/FeedText.h"
#include "rss/RSSItem.h"
#include "rss/RSSSite.h"

BOOL CRSSSite::IsReadKey(LPCTSTR key) const {
    for (INT_PTR i = 0; i < m_pReadKeys.GetSize(); ++i)
        if (IsSameFeedName(m_pReadKeys[i], key))
            return TRUE;
    return FALSE;
}

void CRSSSite::RebuildReadList() {
    m_pReadKeys.RemoveAll();
    m_nReadCount = 0;
    for (POSITION pos = m_pItems.GetHeadPosition(); pos;) {
        CRSSItem* item = m_pItems.GetNext(pos);
        if (item->m_bRead)
            item->MarkRead();
    }
}

void CRSSSite::SerializeReadList(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_pReadKeys.GetSize());
        for (INT_PTR i = 0; i < m_pReadKeys.GetSize(); ++i)
            ar << m_pReadKeys[i];
        return;
    }
    DWORD count = 0;
    ar >> count;
    // Every key takes a byte at least, so a count beyond the file ends in
    // an archive error at its end, never in an allocation.
    for (DWORD i = 0; i < count; ++i) {
        CString key;
        ar >> key;
        m_pReadKeys.Add(key);
    }
}

BOOL CRSSSite::LoadReadList() {
    return LoadArchiveFile(m_sReadList, [this](CArchive& ar) { SerializeReadList(ar); }) == ArchiveLoad::read;
}

BOOL CRSSSite::SaveReadList() {
    return SaveArchiveFile(m_sReadList, [this](CArchive& ar) { SerializeReadList(ar); });
}

void CRSSSite::DeleteItems() {
    while (!m_pItems.IsEmpty())
        delete m_pItems.RemoveHead();
}

void CRSSSite::SortItems(int column, int direction) {
    switch (column) {
    case 0:
        BubbleSort(m_pItems, NamesOutOfOrder(&CRSSItem::m_sTitle, direction == 0));
        break;
    case 1:
        BubbleSort(m_pItems, DatesOutOfOrder(&CRSSItem::m_sDate, direction != 0));
        break;
    case 3:
        BubbleSort(m_pItems, NamesOutOfOrder(&CRSSItem::m_sAuthor, direction == 0));
        break;
    case 4: // unread first, or read first
        BubbleSort(m_pItems, [direction](const CRSSItem* first, const CRSSItem* second) {
            return direction == 0 ? first->m_bRead && !second->m_bRead : !first->m_bRead && second->m_bRead;
        });
        break;
    default:
        break;
    }
}

BOOL CRSSSite::SwapItems(CRSSItem* first, CRSSItem* second) { return SwapInList(m_pItems, first, second); }
