// One feed site of the feed tree: its addresses, its channel data, the items
// of its news file while it is open, its read list, and its fetch state.
//
// Sites live on the user-interface thread's side; a fetch changes only a
// site's status, counters and files.
#pragma once

#include <atomic>
#include <memory>

#include "platform/core/array.h"
#include "platform/core/geometry.h"
#include "platform/core/list.h"
#include "rss/RSSImage.h"

class CArchive;
class CRSSGroup;
class CRSSItem;
class CXMLElement;

namespace platform::shell {
class XmlDocument;
class XmlElement;
} // namespace platform::shell

class CRSSSite {
public:
    // Fetch states.
    enum : DWORD {
        statusIdle = 0,
        statusFetching = 1,
        statusFetched = 2,
        statusFailed = 3,
        statusQueued = 4
    };

    explicit CRSSSite(CRSSGroup* parent);
    ~CRSSSite();
    CRSSSite(const CRSSSite&) = delete;
    CRSSSite& operator=(const CRSSSite&) = delete;

    // How many sites exist.
    static LONG GetLiveCount() { return s_nLive; }

    // Fetch state, changed under the feed manager's lock.
    void ResetStatus(); // a fetching or queued site becomes idle
    void Queue();       // a site not yet fetching or queued joins the pending list, unless shut-down began
    void Cancel();      // a fetching or queued site becomes idle, its fetch to be ignored
    void Reload();      // a fresh round of tries, queued
    // Starts the fetch of a site on the fetching list, giving a feed URL
    // without a scheme "http://"; a site without a feed URL, or whose request
    // cannot start, fails and leaves the list. Called with the manager's lock
    // held, so that the request cannot report back before the site is fetching.
    void StartRequest();

    // The reload interval in milliseconds; a longer time to live of the feed wins.
    DWORD GetInterval() const;
    // TRUE when the interval has passed since the last check, which then
    // restarts it. A manual site is never due.
    BOOL IsDue();

    // The stored counts, taken from the lists when they are 0.
    DWORD GetItemCount();
    DWORD GetReadCount();
    BOOL HasImage() const { return m_pImage && !m_pImage->GetURL().IsEmpty(); }
    CRSSImage* GetImage(); // the image record, made when missing
    BOOL IsNamed(LPCTSTR name) const;

    // Contents. The read list is the keys of read items, kept in its file
    // while the site is closed.
    BOOL IsReadKey(LPCTSTR key) const;
    void RebuildReadList();
    BOOL LoadReadList();
    BOOL SaveReadList();
    // Moves a finished download into place as the news file; FALSE (and
    // counts of 0) when there is no news file to read.
    BOOL HasNewsFile();
    // Parses a news file into the site's channel data and items.
    BOOL LoadNews(LPCTSTR path);
    // Opening reads the news file; closing keeps the read list and drops the items.
    BOOL Open(BOOL open);
    void DeleteItems();
    // The feed readers: channel data into the site's fields, and every item
    // into a new item of the list, marked read when its key is a read key.
    // ParseDocument reads a document of the site's format by the reader of
    // that format (other formats have nothing to read).
    BOOL ParseDocument(const CXMLElement* root);
    BOOL ParseRss(const CXMLElement* root);
    BOOL ParseChannel(const CXMLElement* channel);
    BOOL ParseImage(const CXMLElement* image);
    BOOL ParseAtomFeed(const CXMLElement* root);
    BOOL ParseRssItem(const CXMLElement* element);
    BOOL ParseAtomEntry(const CXMLElement* element);
    // Columns 0 title, 1 date, 2 none, 3 author, 4 read flag.
    void SortItems(int column, int direction);
    BOOL SwapItems(CRSSItem* first, CRSSItem* second);

    // The site record of the feed state file.
    void Serialize(CArchive& ar);

    // OPML: an outline of the site under the parent, with every address and
    // channel text it carries; and those texts read from an outline (FALSE
    // for another element).
    BOOL ToOpml(platform::shell::XmlDocument& document, platform::shell::XmlElement* parent) const;
    BOOL FromOutline(const CXMLElement* element);

    DWORD m_tLastCheck; // tick count of creation or of the last due check
    std::unique_ptr<CRSSImage> m_pImage;
    CRSSGroup* m_pParent;
    CString m_sName;
    CString m_sTitle;
    CString m_sDescription;
    CString m_sHomePage;
    CString m_sLastDownload; // as FormatCurrentDate writes it
    CString m_sFileName;
    CString m_sFeedURL;
    CString m_sETag;
    CString m_sLanguage;
    CString m_sDownloadFile; // the fetch target
    CString m_sNewsFile;     // the feed document as last taken
    CString m_sReadList;
    CString m_sFileKey;    // the site's name in file names
    DWORD m_nInterval = 0; // 0 manual, 1 to 9 from a minute to a day
    DWORD m_nItemCount = 0;
    DWORD m_nReadCount = 0;
    DWORD m_nRetries = 0;
    CStringArray m_pReadKeys;
    CList<CRSSItem*, CRSSItem*> m_pItems; // owned, in document order
    CString m_sLastBuildDate;
    CString m_sCopyright;
    CString m_sPublished; // the channel date that sorts sites
    CString m_sAuthor;
    CString m_sAuthorEmail;
    CString m_sGenerator;
    CString m_sPublisher;
    CString m_sCategory;
    CString m_sUpdateFrequency;
    CString m_sUpdatePeriod;
    CString m_sTTL; // minutes
    CString m_sDocs;
    CString m_sManagingEditor;
    CString m_sWebMaster;
    CString m_sUserName; // credentials of the fetch, never stored
    CString m_sPassword;
    BOOL m_bCancel = FALSE;
    BOOL m_bDeleteFiles = FALSE; // the destructor deletes the three files
    DWORD m_nStatus = statusIdle;
    BOOL m_bChecked = FALSE;
    BOOL m_bOpen = FALSE;
    CRect m_rcRow;
    BOOL m_bNameFromFeed = TRUE;
    int m_nFormat = 0;
    CString m_sFormat;

    // The three paths from the cache folder and the file key.
    void MakePaths();
    // The fetch target and the news file of the site with that file key.
    static CString DownloadFileOf(const CString& fileKey);
    static CString NewsFileOf(const CString& fileKey);

private:
    // A path of the pattern's form, made of the cache folder and the file key.
    static CString CacheFile(LPCTSTR pattern, const CString& fileKey);
    CString CacheFile(LPCTSTR pattern) const { return CacheFile(pattern, m_sFileKey); }
    static constexpr TCHAR kDownloadFilePattern[] = u"%s\\Temp\\%s.vrnf";
    static constexpr TCHAR kNewsFilePattern[] = u"%s\\%s.vrnf";
    static CString MakeFileKey();
    // A new item read by the reader of the site's format; FALSE for a format
    // without items.
    BOOL AddParsedItem(const CXMLElement* element);
    // The title, and the name too when the site takes the feed's.
    void SetFeedTitle(const CString& title);
    // The read keys as a count and the keys; loading appends, and a damaged
    // file throws CArchiveException.
    void SerializeReadList(CArchive& ar);

    static inline std::atomic<LONG> s_nLive = 0;
};
