/*
 * Fills a CBTInfo from a bencoded torrent and refuses one whose sizes, piece count or paths do not
 * agree. ParseBuffer decodes the bytes and hands tree and source to ParseTree, which reads the
 * code page first, then texts and trackers, then the info dictionary. ReadFiles builds the file
 * list, CheckLayout and CheckPaths test the result as a whole, and PlaceFiles maps files to
 * pieces. The info hash and m_bValid come last, so a refused torrent stays invalid even though
 * some fields are already filled.
 */
#include "bittorrent/BTInfo.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "app/TextUtils.h"
#include "platform/core/codepage.h"
#include "platform/core/random.h"
#include "platform/core/secure_random.h"
#include "platform/core/tchar.h"

namespace {

// The shuffle of a tier and the number of an unnamed torrent need no secrecy,
// but must not reseed the program's own generator: a private one, seeded from
// the secure source.
platform::DeviceRandom FreshRandom() {
    std::uint32_t seed = 1;
    platform::FillSecureRandom(&seed, sizeof(seed));
    return platform::DeviceRandom(seed);
}

bool ContainsNoCase(const CString& text, LPCTSTR word) {
    CString lower = text, wanted = word;
    lower.MakeLower();
    wanted.MakeLower();
    return lower.Find(wanted) >= 0;
}

bool StartsWithNoCase(const CString& text, LPCTSTR prefix) {
    return _tcsnicmp(text, prefix, std::char_traits<TCHAR>::length(prefix)) == 0;
}

// A name or path element as the torrent gives it: refused when it could leave
// the torrent's folder or names no file of its own.
bool IsAcceptableElement(const CString& element) {
    // Trimmed for the comparison, so that " .. " is refused like "..".
    CString trimmed = element;
    trimmed.Trim();
    if (trimmed.IsEmpty() || trimmed == u"." || trimmed == u"..")
        return false;
    if (element[0] == u'\\' || element[0] == u'/')
        return false;
    // Looks for a step upwards anywhere in the element: "a/../b" is refused, while "a..b" passes.
    // A plain separator inside, as in "a/b", passes too and is left to SafeFileName.
    return element.Find(u"..\\") < 0 && element.Find(u"../") < 0;
}

// The name starts every path: no drive either ("C:x").
bool IsAcceptableName(const CString& name) {
    return IsAcceptableElement(name) && !(name.GetLength() >= 2 && name[1] == u':');
}

CString LowerCase(CString text) {
    text.MakeLower();
    return text;
}

} // namespace

CBTInfo::CBTInfo() : m_nCodePage(Options.Torrent.TCP) {}

// Empties the lists and sizes and drops the valid mark. Name, comment, tracker URL and hashes
// stay; ParseTree resets the tracker URL and its flags itself.
void CBTInfo::Clear() {
    m_bValid = FALSE;
    m_nTotalSize = 0;
    m_nPieceSize = 0;
    m_nPieceCount = 0;
    m_pPieceHashes.clear();
    m_pFiles.clear();
    m_pTrackers.clear();
}

// The other object must not be this one: Clear would empty its lists before they are copied.
void CBTInfo::Copy(const CBTInfo& other) {
    Clear();
    m_bValid = other.m_bValid;
    std::copy(other.m_pInfoHash, other.m_pInfoHash + 20, m_pInfoHash);
    m_bHasSHA1 = other.m_bHasSHA1;
    std::copy(other.m_pSHA1, other.m_pSHA1 + 20, m_pSHA1);
    m_nTotalSize = other.m_nTotalSize;
    m_nPieceSize = other.m_nPieceSize;
    m_nPieceCount = other.m_nPieceCount;
    m_pPieceHashes = other.m_pPieceHashes;
    m_sName = other.m_sName;
    m_sTrackerURL = other.m_sTrackerURL;
    m_nCodePage = other.m_nCodePage;
    m_sComment = other.m_sComment;
    m_tCreationDate = other.m_tCreationDate;
    m_sCreatedBy = other.m_sCreatedBy;
    m_pFiles = other.m_pFiles;
    m_pTrackers = other.m_pTrackers;
}

BOOL CBTInfo::ParseBuffer(const CBuffer& buffer) {
    const std::unique_ptr<CBENode> root = CBENode::Decode(buffer);
    return root && ParseTree(root.get(), buffer.m_pBuffer);
}

// Without the source bytes the info hash comes from encoding the info dictionary again.
BOOL CBTInfo::ParseTree(const CBENode* root) { return ParseTree(root, nullptr); }

// Names and paths: in the torrent's own code page when it names one and the
// bytes read in it, else as UTF-8 (or, failing that, the ANSI page).
CString CBTInfo::TextOf(const CBENode* node) const {
    if (m_nCodePage != 0)
        if (auto text = platform::FromCodePage(node->GetBytes(), m_nCodePage))
            return *text;
    return node->GetString();
}

// An integer "codepage" wins over the "encoding" text. A result of 0 means that no page is named,
// and TextOf then reads UTF-8 or ANSI.
void CBTInfo::ReadEncoding(const CBENode* root) {
    m_nCodePage = 0;
    if (const CBENode* page = root->GetNode("codepage"); page && page->IsType(CBENode::beInt)) {
        m_nCodePage = static_cast<UINT>(page->GetInt());
        return;
    }
    const CBENode* encoding = root->GetNode("encoding");
    if (!encoding || !encoding->IsType(CBENode::beString))
        return;
    const CString text = platform::FromAnsi(encoding->GetBytes());
    if (text.GetLength() <= 2) {
        theApp.Message(MSG_ERROR, u"Torrent 'encoding' node too short");
        return;
    }
    struct Word {
        LPCTSTR word;
        UINT codePage;
    };
    static constexpr Word words[] = {{u"UTF-8", 65001},  {u"UTF8", 65001},   {u"ANSI", 0},
                                     {u"BIG5", 950},     {u"Korean", 949},   {u"UHC", 949},
                                     {u"Chinese", 936},  {u"GB2312", 936},   {u"GBK", 936},
                                     {u"Japanese", 932}, {u"Shift-JIS", 932}};
    // The word may stand anywhere in the text, in any case, and the first match in table order
    // decides: "x-gbk" gives 936. "Windows-1251" holds none of the words, so it goes on to the
    // prefixes below, where the number after 8 characters gives 1251; "CP1251" gives the same
    // after 2.
    for (const Word& w : words) {
        if (ContainsNoCase(text, w.word)) {
            m_nCodePage = w.codePage;
            return;
        }
    }
    // A number that does not read, or reads as 0, leaves 0.
    if (StartsWithNoCase(text, u"Windows-"))
        m_nCodePage = static_cast<UINT>(std::max(0, _ttoi(text.Mid(8))));
    else if (StartsWithNoCase(text, u"CP"))
        m_nCodePage = static_cast<UINT>(std::max(0, _ttoi(text.Mid(2))));
}

void CBTInfo::ReadTrackers(const CBENode* root) {
    const CBENode* list = root->GetNode("announce-list");
    if (list && list->IsType(CBENode::beList)) {
        platform::DeviceRandom random = FreshRandom();
        for (size_t tier = 0; tier < list->GetCount(); ++tier) {
            const CBENode* urls = list->GetChild(tier);
            // A skipped entry still uses up its number, so the tiers stored keep their places in
            // the list.
            if (!urls->IsType(CBENode::beList))
                continue;
            std::vector<CString> found;
            for (size_t i = 0; i < urls->GetCount(); ++i) {
                const CBENode* url = urls->GetChild(i);
                // Matches "https" as well, but is case-sensitive; other schemes are dropped here.
                if (url->IsType(CBENode::beString) && url->GetString().Left(4) == u"http")
                    found.push_back(url->GetString());
            }
            // Each URL, visited once in order, moves with even chances to the
            // front or the back, or stays.
            if (found.size() >= 2) {
                // The loop walks a copy, because found is rearranged under way.
                const std::vector<CString> order = found;
                for (const CString& url : order) {
                    if (random.Next() % 2 == 0)
                        continue;
                    found.erase(std::find(found.begin(), found.end(), url));
                    // begin and end are taken after the erase, which made earlier iterators
                    // invalid. Overall a URL stays with a chance of one half and goes to the front
                    // or the back with a quarter each.
                    found.insert(random.Next() % 2 ? found.begin() : found.end(), url);
                }
            }
            for (const CString& url : found) {
                // m_sTrackerURL ends up as the last URL stored from the list, unless an HTTP
                // "announce" replaces it below.
                m_pTrackers.push_back({url, static_cast<DWORD>(tier)});
                m_sTrackerURL = url;
            }
        }
    }
    // An "announce" of another scheme leaves the HTTP tracker of the list.
    const CBENode* announce = root->GetNode("announce");
    if (announce && announce->IsType(CBENode::beString) && announce->GetString().Left(4) == u"http")
        m_sTrackerURL = announce->GetString();
}

// The order matters: the code page must be known before any text is read, the torrent's own "sha1"
// before ReadFiles copies it into a single file, and the layout checked before PlaceFiles divides
// by the piece size. source is the buffer the tree was decoded from, or null.
BOOL CBTInfo::ParseTree(const CBENode* root, const BYTE* source) {
    Clear();
    m_sTrackerURL.Empty();
    m_bTextChanged = FALSE;
    m_bHasSHA1 = FALSE;
    if (!root || !root->IsType(CBENode::beDict))
        return FALSE;

    // Replaces the code page the constructor took from the options.
    ReadEncoding(root);
    m_sComment = root->GetTextOfKey("comment", m_nCodePage, m_bTextChanged);
    if (const CBENode* date = root->GetNode("creation date"); date && date->IsType(CBENode::beInt))
        m_tCreationDate = static_cast<DWORD>(date->GetInt());
    m_sCreatedBy = root->GetTextOfKey("created by", m_nCodePage, m_bTextChanged);
    ReadTrackers(root);

    const CBENode* info = root->GetNode("info");
    if (!info || !info->IsType(CBENode::beDict))
        return FALSE;

    const CBENode* name = info->GetNode("name");
    // A missing name, one that is no string and an empty one are treated alike and get a made-up
    // name; a name that is present but unacceptable refuses the torrent.
    m_sName = name && name->IsType(CBENode::beString) ? TextOf(name) : CString();
    if (m_sName.IsEmpty())
        m_sName.Format(u"Unnamed_Torrent_%i", FreshRandom().Next());
    if (!IsAcceptableName(m_sName))
        return FALSE;

    // The piece size is taken as given, and must fit a signed 32-bit number.
    const CBENode* pieceLength = info->GetNode("piece length");
    if (!pieceLength || !pieceLength->IsType(CBENode::beInt) || pieceLength->GetInt() <= 0 ||
        pieceLength->GetInt() > std::numeric_limits<std::int32_t>::max())
        return FALSE;
    m_nPieceSize = static_cast<DWORD>(pieceLength->GetInt());

    const CBENode* pieces = info->GetNode("pieces");
    if (!pieces || !pieces->IsType(CBENode::beString) || pieces->GetBytes().size() % 20 != 0)
        return FALSE;
    // 20 bytes for each piece: a string of 60 bytes describes 3 pieces.
    const size_t count = pieces->GetBytes().size() / 20;
    if (count < 1 || count > kMaxPieces)
        return FALSE;
    m_nPieceCount = static_cast<DWORD>(count);
    m_pPieceHashes.assign(pieces->GetBytes().begin(), pieces->GetBytes().end());

    if (const CBENode* sha1 = info->GetNode("sha1")) {
        if (!sha1->IsType(CBENode::beString) || sha1->GetBytes().size() != 20)
            return FALSE;
        m_bHasSHA1 = TRUE;
        std::copy(sha1->GetBytes().begin(), sha1->GetBytes().end(), m_pSHA1);
    }

    if (!ReadFiles(info, SafeFileName(m_sName)) || !CheckLayout())
        return FALSE;
    PlaceFiles();

    // The info hash is that of the bytes as they stand in the file: a
    // re-encoding would differ for keys out of order or numbers with zeros.
    size_t offset = 0, length = 0;
    // The spans count from the start of the decoded bytes, so source must be that same buffer.
    if (source && info->GetRawSpan(offset, length)) {
        CSHA1 sha;
        sha.Add(source + offset, static_cast<DWORD>(length));
        sha.Finish(m_pInfoHash);
    } else {
        info->GetSHA1(m_pInfoHash);
    }
    // Set after the last step that can refuse the torrent.
    m_bValid = TRUE;
    return TRUE;
}

// Fills m_pFiles and m_nTotalSize, which Clear has set back to empty and 0. A "length" in the info
// dictionary makes it a torrent of one file, whose path is the folder name itself, and "files" is
// then not looked at. That one file must hold at least a byte, whereas files in a list may be
// empty.
BOOL CBTInfo::ReadFiles(const CBENode* info, const CString& folder) {
    if (const CBENode* length = info->GetNode("length")) {
        if (!length->IsType(CBENode::beInt) || length->GetInt() <= 0)
            return FALSE;
        CTorrentFileEntry file;
        file.m_sPath = folder;
        file.m_nSize = static_cast<QWORD>(length->GetInt());
        // With a single file the hash of the torrent is also the hash of the file.
        file.m_bSHA1 = m_bHasSHA1;
        std::copy(m_pSHA1, m_pSHA1 + 20, file.m_pSHA1);
        m_nTotalSize = file.m_nSize;
        m_pFiles.push_back(file);
        return TRUE;
    }

    const CBENode* files = info->GetNode("files");
    // The count is checked before the reserve, so the input cannot ask for more than kMaxFiles
    // entries.
    if (!files || !files->IsType(CBENode::beList) || files->GetCount() < 1 || files->GetCount() > kMaxFiles)
        return FALSE;
    m_pFiles.reserve(files->GetCount());
    for (size_t i = 0; i < files->GetCount(); ++i) {
        const CBENode* entry = files->GetChild(i);
        if (!entry->IsType(CBENode::beDict))
            return FALSE;
        const CBENode* length = entry->GetNode("length");
        // Sizes are 0 or more, and their sum stays within a signed 64-bit number.
        if (!length || !length->IsType(CBENode::beInt) || length->GetInt() < 0 ||
            static_cast<QWORD>(length->GetInt()) > std::numeric_limits<LONGLONG>::max() - m_nTotalSize)
            return FALSE;

        CTorrentFileEntry file;
        file.m_nSize = static_cast<QWORD>(length->GetInt());
        const CBENode* path = entry->GetNode("path");
        if (!path || !path->IsType(CBENode::beList) || path->GetCount() < 1 ||
            path->GetCount() > kMaxPathElements)
            return FALSE;
        // Every path starts with the torrent's name: for the name "show" and the elements "a" and
        // "b.mkv" the path is "show\a\b.mkv", as long as SafeFileName leaves them unchanged.
        file.m_sPath = folder;
        for (size_t e = 0; e < path->GetCount(); ++e) {
            const CBENode* element = path->GetChild(e);
            if (!element->IsType(CBENode::beString))
                return FALSE;
            const CString text = TextOf(element);
            // Tested on the text as the torrent gives it, before SafeFileName can alter it.
            if (!IsAcceptableElement(text))
                return FALSE;
            file.m_sPath += u'\\';
            file.m_sPath += SafeFileName(text);
        }

        if (const CBENode* sha1 = entry->GetNode("sha1")) {
            if (!sha1->IsType(CBENode::beString) || sha1->GetBytes().size() != 20)
                return FALSE;
            file.m_bSHA1 = TRUE;
            std::copy(sha1->GetBytes().begin(), sha1->GetBytes().end(), file.m_pSHA1);
        }
        m_nTotalSize += file.m_nSize;
        m_pFiles.push_back(std::move(file));
    }
    return TRUE;
}

// Lays the files end to end and notes which pieces each one touches. With a piece size of 100 and
// sizes 250, 0 and 50, the first file gets piece 0 and a span of 3, the empty one piece 2 and a
// span of 0, the last piece 2 and a span of 1, so neighbours can share a piece. An empty file at
// the end of a total of 300 would get first piece 3, one past the last, so look at the span before
// using the index. m_nPieceSize must not be 0.
void CBTInfo::PlaceFiles() {
    QWORD offset = 0;
    for (CTorrentFileEntry& file : m_pFiles) {
        file.m_nFirstPiece = static_cast<DWORD>(offset / m_nPieceSize);
        file.m_nPieceSpan = file.m_nSize ? static_cast<DWORD>((offset + file.m_nSize - 1) / m_nPieceSize) -
                                               file.m_nFirstPiece + 1
                                         : 0;
        offset += file.m_nSize;
    }
}

// Tests the stored fields against one another without the tree, so it repeats some limits that
// ParseTree has already applied.
BOOL CBTInfo::CheckLayout() const {
    if (m_nPieceSize == 0 || m_nPieceSize > DWORD(std::numeric_limits<std::int32_t>::max()) ||
        m_nPieceCount < 1 || m_nPieceCount > kMaxPieces ||
        m_pPieceHashes.size() != size_t(m_nPieceCount) * 20 || m_pFiles.empty() ||
        m_pFiles.size() > kMaxFiles)
        return FALSE;
    QWORD total = 0;
    for (const CTorrentFileEntry& file : m_pFiles) {
        // Compared with the room that is left, so the sum itself cannot overflow.
        if (file.m_nSize > QWORD(std::numeric_limits<LONGLONG>::max()) - total)
            return FALSE;
        total += file.m_nSize;
    }
    // The piece count must be the total divided by the piece size, rounded up: with pieces of 100
    // bytes, 300 bytes need 3 and 301 need 4. A torrent of empty files alone fails here, as its
    // total of 0 asks for 0 pieces while at least 1 is required.
    return total == m_nTotalSize && m_nPieceCount == (m_nTotalSize + m_nPieceSize - 1) / m_nPieceSize &&
           CheckPaths();
}

// Looks at the finished paths, after SafeFileName and joining, where two different elements may
// have become the same name.
BOOL CBTInfo::CheckPaths() const {
    if (m_pFiles.empty())
        return FALSE;
    // Holds the paths in lower case, so "Show\A.txt" and "show\a.txt" count as a duplicate and
    // refuse the torrent.
    std::unordered_set<std::u16string> seen;
    seen.reserve(m_pFiles.size());
    for (const CTorrentFileEntry& file : m_pFiles) {
        CString path = file.m_sPath;
        path.Trim();
        // A path has to be relative: no leading separator and no drive letter.
        if (path.IsEmpty() || path[0] == u'\\' || path[0] == u'/' ||
            (path.GetLength() >= 2 && path[1] == u':'))
            return FALSE;
        int start = 0;
        const std::u16string& units = file.m_sPath.str();
        // Runs one step past the end, so that the last component is tested like those before a
        // separator. In "a\b" the component "a" is cut at index 1 and "b" at index 3, the end.
        // Doubled or trailing separators give an empty component and are refused.
        for (size_t i = 0; i <= units.size(); ++i) {
            if (i < units.size() && units[i] != u'\\' && units[i] != u'/')
                continue;
            CString component(units.substr(static_cast<size_t>(start), i - static_cast<size_t>(start)));
            component.Trim();
            if (component.IsEmpty() || component == u"." || component == u"..")
                return FALSE;
            start = static_cast<int>(i) + 1;
        }
        // The device's names do not differ by case alone.
        if (!seen.insert(LowerCase(file.m_sPath).str()).second)
            return FALSE;
    }
    return TRUE;
}
