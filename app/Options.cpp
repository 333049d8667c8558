/*
 * Keeps the settings as one table that ties each registry name to a field of the object. The
 * constructor finds the program's folder and then runs Setup, which fills the table and gives the
 * fields their defaults. Load and Save both walk this table, so a field takes part in loading and
 * saving only once it is registered. Load passes each field's current value as the fallback, so
 * the defaults must be in place before it runs. The size functions turn counts and rates into text
 * and back, under the unit settings held in the same object.
 */
#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include "app/BrisvaneApp.h"
#include "app/Registry.h"
#include "platform/core/chars.h"
#include "platform/core/localmem.h"
#include "platform/fs/folder.h"
#include "platform/fs/module.h"
#include "platform/registry/data_protection.h"

namespace {

// The last of the six views (Home, RSS, Download, Statistics, Log, Guide);
// the view setting indexes them.
constexpr DWORD kLastView = 5;

// CreateDirectory makes one level only, so a list must name a parent before its children. The
// result is ignored: a folder that already exists counts as success here.
void CreateFolders(std::initializer_list<CString> folders) {
    for (const CString& folder : folders)
        CreateDirectory(folder, nullptr);
}

// The section is the name up to its first dot, the key the rest.
void SplitName(const CString& name, CString& section, CString& key) {
    // "General.dwUnit" gives the section "General" and the key "dwUnit". Every registered name
    // holds a dot, which this search relies on.
    int dot = name.Find(u'.');
    section = name.Left(dot);
    key = name.Mid(dot + 1);
}

// Encrypts with the current user's data protection key. An empty optional means failure, which
// Save must be able to tell from an encrypted text.
std::optional<std::vector<BYTE>> ProtectText(const CString& text) {
    DATA_BLOB in, out;
    // The length is in bytes and leaves out the terminating null, so UnprotectText takes the
    // text's length from the size of the decrypted data.
    in.cbData = static_cast<DWORD>(text.GetLength() * sizeof(TCHAR));
    in.pbData = const_cast<BYTE*>(reinterpret_cast<const BYTE*>(text.GetString()));
    // The flag makes the call fail instead of showing a prompt, so saving never waits for the
    // user.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    std::vector<BYTE> blob(out.pbData, out.pbData + out.cbData);
    // The system allocated the output buffer and the caller must free it, hence the copy into the
    // vector first.
    LocalFree(out.pbData);
    return blob;
}

// Empty when the blob cannot be decrypted (another user's key, a damaged
// value): a password that cannot be read is no password.
CString UnprotectText(std::vector<BYTE>& blob) {
    DATA_BLOB in, out;
    in.cbData = static_cast<DWORD>(blob.size());
    in.pbData = blob.data();
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return CString();
    // The division drops an odd last byte, and the copy below takes its size from the text, so it
    // stays within both buffers.
    std::u16string text(out.cbData / sizeof(TCHAR), u'\0');
    std::memcpy(text.data(), out.pbData, text.size() * sizeof(TCHAR));
    LocalFree(out.pbData);
    return CString(std::move(text));
}

} // namespace

// The folder must be known before Setup runs, because Setup builds the skin folders from it.
// Cutting at the last backslash turns "C:\Apps\Run.exe" into "C:\Apps", so paths are appended with
// a leading backslash.
COptions::COptions() {
    TCHAR path[MAX_PATH] = {};
    GetModuleFileName(nullptr, path, MAX_PATH);
    CString folder(path);
    General.strPath = folder.Left(folder.ReverseFind(u'\\'));
    Setup();
}

// Nothing is written here: changes made since the last Save are lost with the object.
COptions::~COptions() = default;

// The table keeps the field's address, so the field must live as long as the table. Both belong to
// the same object, and the deleted copy operations keep the addresses from pointing into another
// one. The default is set at once, so the field is usable before Load.
void COptions::AddDword(LPCTSTR name, DWORD* field, DWORD defaultValue) {
    m_Items.push_back({name, field, nullptr, false});
    *field = defaultValue;
}

// A null default leaves the field's present text alone.
void COptions::AddString(LPCTSTR name, COptionText* field, LPCTSTR defaultValue) {
    m_Items.push_back({name, nullptr, field, false});
    if (defaultValue)
        *field = defaultValue;
}

// Takes no default. The flag sends the item through encryption in Save and decryption in Load.
void COptions::AddProtectedString(LPCTSTR name, COptionText* field) {
    m_Items.push_back({name, nullptr, field, true});
}

// Runs once, from the constructor; a second call would register every item again. The names are
// also the registry addresses, so renaming one leaves its stored value unread and the setting
// starts again from its default.
void COptions::Setup() {
    AddDword(u"General.bShowTimeStamp", &General.bShowTimeStamp, 1);
    AddDword(u"General.bVerbose", &General.bVerbose, 1);
    AddDword(u"General.bClearType", &General.bClearType, 1);
    AddDword(u"General.dwFontSize", &General.dwFontSize, 11);
    AddString(u"General.dwFontName", &General.dwFontName, u"Tahoma");
    AddDword(u"General.Transinterval", &General.Transinterval, 300);
    AddDword(u"General.dwSelTab", &General.dwSelTab, 0);
    AddDword(u"General.ToolTipTime", &General.ToolTipTime, 3000);
    AddString(u"General.Storage", &General.Storage, u"Main Memory");
    AddDword(u"General.bFExplore", &General.bFExplore, 0);
    AddDword(u"General.bHomeView", &General.bHomeView, 1);
    // Nonzero makes FormatSize show rates in bytes per second, zero in bits per second.
    AddDword(u"General.bBytes", &General.bBytes, 1);
    // Selects the unit FormatSize uses for rates: 1 plain, 2 K, 3 M, anything else a unit that
    // suits the value.
    AddDword(u"General.dwUnit", &General.dwUnit, 2);
    AddDword(u"General.bDebug", &General.bDebug, 0);
    AddDword(u"General.bGenerateLog", &General.bGenerateLog, 0);
    AddDword(u"General.dwMaxLogSize", &General.dwMaxLogSize, 2097152);
    AddString(u"General.Language", &General.Language, u"English");
    // A lone "$" is a marker that GetUserAgent replaces by the built-in name and version.
    AddString(u"General.strUserAgent", &General.strUserAgent, u"$");
    AddDword(u"General.bGridLine", &General.bGridLine, 1);
    AddDword(u"General.bKeepAlive", &General.bKeepAlive, 1);
    // These come before the feed and download folders below, whose default paths lie inside them.
    CreateFolders({u"\\Brisvane", u"\\Brisvane\\Data", u"\\Brisvane\\Data\\Rss"});

    AddString(u"RSS.strCachePath", &RSS.strCachePath, u"\\Brisvane\\Data\\Rss\\Cache");
    AddString(u"RSS.strImageCachePath", &RSS.strImageCachePath, u"\\Brisvane\\Data\\Rss\\image");
    // The fields still hold their defaults here; Load does this again for the paths it reads.
    CreateFolders({RSS.strCachePath, RSS.strCachePath + u"\\Temp", RSS.strImageCachePath});
    AddDword(u"RSS.dwRM", &RSS.dwRM, 5);
    AddString(u"RSS.HtmlColor", &RSS.HtmlColor, u"F0FFFF");
    AddString(u"RSS.HtmlColorSelected", &RSS.HtmlColorSelected, u"7FFFD4");
    AddDword(u"RSS.bCacheData", &RSS.bCacheData, 1);
    AddDword(u"RSS.dwCachedExpired", &RSS.dwCachedExpired, 5);
    AddString(u"RSS.strWebService", &RSS.strWebService,
              u"http://directory.brisvane.example/"
              u"genfeed.php?Format=opml&Where=match:%s;dataurl&Start=%i&Count=%i");
    AddDword(u"RSS.dwQueueMax", &RSS.dwQueueMax, 50);
    AddDword(u"RSS.bVIP", &RSS.bVIP, 0);

    AddString(u"Skin.strDefaultSkinFile", &Skin.strDefaultSkinFile, u"QuillaneSkin_Green.xml");
    // The skin folder's parent first, so that it exists from the first start.
    CreateFolders({General.strPath + u"\\Data", General.strPath + u"\\Data\\Skins"});

    AddDword(u"Connection.bILIP", &Connection.bILIP, 1);
    AddDword(u"Connection.bIOIP", &Connection.bIOIP, 1);
    AddDword(u"Connection.dwOSpeed", &Connection.dwOSpeed, 56);
    AddDword(u"Connection.dwTOC", &Connection.dwTOC, 16000);
    AddDword(u"Connection.dwTOH", &Connection.dwTOH, 45000);
    AddDword(u"Connection.bRFT", &Connection.bRFT, 1);
    AddDword(u"Connection.bIB", &Connection.bIB, 0);
    AddDword(u"Connection.dwIP", &Connection.dwIP, 6881);

    AddString(u"Downloads.Download", &Downloads.Download, u"\\Brisvane\\Data\\Download");
    // Created before the Temp folder is, since the default Temp path lies inside it.
    CreateFolders({Downloads.Download});
    AddString(u"Downloads.Temp", &Downloads.Temp, u"\\Brisvane\\Data\\Download\\Temp");
    CreateFolders({Downloads.Temp});
    AddString(u"Downloads.Torrent", &Downloads.Torrent, u"\\Brisvane\\Data\\Torrent");
    CreateFolders({Downloads.Torrent});
    AddDword(u"Downloads.bExp", &Downloads.bExp, 1);
    AddDword(u"Downloads.BFSD", &Downloads.BFSD, 1);
    AddDword(u"Downloads.ND", &Downloads.ND, 0);
    AddDword(u"Downloads.bSS", &Downloads.bSS, 1);
    AddDword(u"Downloads.SZC", &Downloads.SZC, 524288);
    AddDword(u"Downloads.SCT", &Downloads.SCT, 131072);
    AddDword(u"Downloads.CT", &Downloads.CT, 250);
    AddDword(u"Downloads.MaxFiles", &Downloads.MaxFiles, 5);
    AddDword(u"Downloads.MaxRetries", &Downloads.MaxRetries, 3);
    AddDword(u"Downloads.MaxTransfers", &Downloads.MaxTransfers, 10);
    AddDword(u"Downloads.RTD", &Downloads.RTD, 60000);
    AddDword(u"Downloads.SGU", &Downloads.SGU, 4);
    AddDword(u"Downloads.SavePeriodGU", &Downloads.SavePeriodGU, 60000);
    AddDword(u"Downloads.SearchPeriod", &Downloads.SearchPeriod, 120000);
    AddDword(u"Downloads.Filter", &Downloads.Filter, 0xFFFFFFFF);
    AddDword(u"Downloads.SW", &Downloads.SW, 400);

    AddDword(u"Uploads.bPart", &Uploads.bPart, 1);
    AddDword(u"Uploads.bT", &Uploads.bT, 1);
    AddDword(u"Uploads.dwMPH", &Uploads.dwMPH, 2);
    AddDword(u"Uploads.dwFBV", &Uploads.dwFBV, 2560);
    AddDword(u"Uploads.dwFBF", &Uploads.dwFBF, 15);
    AddDword(u"Uploads.dwCFT", &Uploads.dwCFT, 20);
    AddDword(u"Uploads.dwCFL", &Uploads.dwCFL, 1024);

    AddDword(u"Torrent.BDL", &Torrent.BDL, 0);
    AddDword(u"Torrent.BUL", &Torrent.BUL, 0);
    AddDword(u"Torrent.BRQ", &Torrent.BRQ, 4096);
    AddDword(u"Torrent.DLIMIT", &Torrent.DLIMIT, 4);
    AddDword(u"Torrent.RLIMIT", &Torrent.RLIMIT, 131072);
    AddDword(u"Torrent.AutoDelete", &Torrent.AutoDelete, 1);
    AddDword(u"Torrent.DLCLIMIT", &Torrent.DLCLIMIT, 40);
    AddDword(u"Torrent.SXP", &Torrent.SXP, 10);
    AddDword(u"Torrent.RP", &Torrent.RP, 4);
    AddDword(u"Torrent.TCP", &Torrent.TCP, 0);
    AddDword(u"Torrent.RSZ", &Torrent.RSZ, 16384);
    AddDword(u"Torrent.DTP", &Torrent.DTP, 300000);
    AddDword(u"Torrent.MTR", &Torrent.MTR, 3);
    AddDword(u"Torrent.RPR", &Torrent.RPR, 30000);
    AddDword(u"Torrent.ULC", &Torrent.ULC, 4);
    AddDword(u"Torrent.SPI", &Torrent.SPI, 1);
    AddDword(u"Torrent.LTO", &Torrent.LTO, 180000);
    AddDword(u"Torrent.LP", &Torrent.LP, 45000);
    AddDword(u"Torrent.TEK", &Torrent.TEK, 1);
    AddDword(u"Torrent.TK", &Torrent.TK, 1);
    AddDword(u"Torrent.EG", &Torrent.EG, 1);
    AddDword(u"Torrent.SSN", &Torrent.SSN, 1);

    AddDword(u"Internet.dwConnectionType", &Internet.dwConnectionType, 1);
    AddString(u"Internet.strProxyServer", &Internet.strProxyServer, nullptr);
    AddString(u"Internet.strProxyByPass", &Internet.strProxyByPass, nullptr);
    AddString(u"Internet.strProxyUserName", &Internet.strProxyUserName, nullptr);
    AddProtectedString(u"Internet.strProxyPassword", &Internet.strProxyPassword);
}

// A value missing from the registry leaves its field unchanged, so a repeated Load keeps the
// current value and does not go back to the default.
void COptions::Load() {
    CString section, key;
    for (const Item& item : m_Items) {
        SplitName(item.m_sName, section, key);
        // Exactly one of the two pointers is set in each item, and it decides the item's type.
        if (item.m_pDword) {
            *item.m_pDword = CRegistry::GetDword(section, key, *item.m_pDword);
            continue;
        }
        // A protected text is stored encrypted; one left in the clear by an
        // earlier store is still read, and encrypted at the next save.
        std::vector<BYTE> blob;
        // GetBinary refuses a value of another type, which is how a clear text reaches GetString
        // below. A blob that is present but cannot be decrypted empties the field; it does not
        // fall back to the previous text.
        if (item.m_bProtected && CRegistry::GetBinary(section, key, blob))
            *item.m_pString = UnprotectText(blob);
        else
            *item.m_pString = CRegistry::GetString(section, key, item.m_pString->Get());
    }
    // The registry can hold any number: a stored 9 becomes 5. The type is unsigned, so there is no
    // lower bound to check.
    if (General.dwSelTab > kLastView)
        General.dwSelTab = kLastView;

    // Derived from the program's folder on each load, because it is not in the table.
    RSS.strDataPath = General.strPath + u"\\Data";
    // The stored cache paths may differ from the defaults whose folders Setup made. The cache
    // folder comes before the Temp folder inside it.
    CreateFolders({RSS.strDataPath, RSS.strCachePath, RSS.strImageCachePath, RSS.strCachePath + u"\\Temp"});
}

void COptions::Save() {
    CString section, key;
    for (const Item& item : m_Items) {
        SplitName(item.m_sName, section, key);
        if (item.m_pDword) {
            CRegistry::SetDword(section, key, *item.m_pDword);
        } else if (!item.m_bProtected) {
            // An empty text is stored as such and comes back empty at the next Load, not as the
            // default.
            CRegistry::SetString(section, key, item.m_pString->Get());
        } else if (std::optional<std::vector<BYTE>> blob = ProtectText(item.m_pString->Get())) {
            // Without a key to encrypt with, the stored value stays as it was:
            // the text is never written in the clear.
            CRegistry::SetBinary(section, key, blob->data(), static_cast<DWORD>(blob->size()));
        }
    }
}

// The value is a byte count, or bits per second when rate is set; inK says it is already in units
// of 1024. A rate with dwUnit 1 to 3 gets that fixed unit, and everything else the largest unit
// that keeps the number at 1 or above. With bBytes set and dwUnit 2, a rate of 57344 becomes 7168
// bytes and then "7.00 KB/s".
CString COptions::FormatSize(QWORD value, BOOL inK, BOOL rate, BOOL whole) const {
    LPCTSTR unit = u"B";
    if (rate) {
        if (General.bBytes) {
            // Eight bits to a byte; the remainder is dropped.
            value >>= 3;
            unit = u"B/s";
        } else {
            unit = u"b/s";
        }
    }

    CString text;
    if (rate && General.dwUnit) {
        // The fixed units below divide a plain count, so a value in K is first brought back to
        // one.
        if (inK)
            value *= 1024;
        switch (General.dwUnit) {
        case 1:
            text.Format(u"%I64i %s", value, unit);
            return text;
        case 2:
            text.Format(u"%.2lf K%s", static_cast<double>(value) / 1024, unit);
            return text;
        case 3:
            text.Format(u"%.2lf M%s", static_cast<double>(value) / 1048576, unit);
            return text;
        // Load does not limit dwUnit, so other numbers can arrive here. The multiplication is
        // undone, because the scaling below expects the value as it was passed.
        default:
            if (inK)
                value /= 1024;
            break;
        }
    }

    if (!inK) {
        if (value < 1024) {
            text.Format(u"%I64i %s", value, unit);
            return text;
        }
        // Whole division, so 1536 bytes show as "1 KB"; decimals begin with M.
        value /= 1024;
    }
    // The value now counts units of 1024.
    struct Step {
        // Exclusive upper bound of the row, in units of 1024 like the value.
        QWORD limit;
        // One 1024th of the limit, so the number shown runs from 1 up to 1024.
        double divisor;
        // The format with decimals, and the one rounded to a whole number that the whole argument
        // selects.
        LPCTSTR fine, coarse;
    };
    // The first row whose limit exceeds the value wins, so the limits must ascend. For 3758096384
    // bytes the value is 3670016, which passes the first row and matches the second: divided by
    // 1048576 it gives "3.500 GB", or "4 GB" when whole is set.
    static const Step steps[] = {
        {QWORD(1) << 20, double(QWORD(1) << 10), u"%.2lf M%s", u"%.0lf M%s"},
        {QWORD(1) << 30, double(QWORD(1) << 20), u"%.3lf G%s", u"%.0lf G%s"},
        {QWORD(1) << 40, double(QWORD(1) << 30), u"%.3lf T%s", u"%.0lf T%s"},
        {QWORD(1) << 50, double(QWORD(1) << 40), u"%.3lf P%s", u"%.0lf P%s"},
    };
    if (value < 1024) {
        text.Format(u"%I64i K%s", value, unit);
        return text;
    }
    for (const Step& step : steps) {
        if (value < step.limit) {
            text.Format(whole ? step.coarse : step.fine, static_cast<double>(value) / step.divisor, unit);
            return text;
        }
    }
    // Reached from 2^50 units of 1024 upward, where no larger unit follows.
    text.Format(whole ? u"%.0lf E%s" : u"%.3lf E%s", static_cast<double>(value) / double(QWORD(1) << 50),
                unit);
    return text;
}

QWORD COptions::ParseSize(LPCTSTR text, BOOL rate) const {
    std::u16string_view s(text ? text : u"");
    if (!s.empty() && s.front() == u'\u200E') // a left-to-right mark some list controls put first
        s.remove_prefix(1);
    while (!s.empty() && _istspace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && _istspace(s.back()))
        s.remove_suffix(1);
    // from_chars does not accept a leading plus.
    if (!s.empty() && s.front() == u'+')
        s.remove_prefix(1);

    // The number: digits, a fraction and an exponent; no sign, no infinity.
    std::string digits;
    // from_chars needs narrow characters. Only ASCII is copied, one character for one unit, so a
    // position in digits is the same position in s.
    for (char16_t c : s) {
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-'))
            break;
        digits += static_cast<char>(c);
    }
    double number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // An empty string already fails with an error code, so front() is not reached for it. The
    // explicit test for a minus is needed because from_chars accepts one.
    if (error != std::errc() || end == digits.data() || digits.front() == '-' || !std::isfinite(number))
        return 0;
    // Only what was consumed is removed, not all that was collected. For "5EB" the loop gathers
    // "5E", but an E without digits is no exponent, so reading ends after the 5 and the E remains
    // as the prefix.
    s.remove_prefix(static_cast<size_t>(end - digits.data()));

    while (!s.empty() && _istspace(s.front()))
        s.remove_prefix(1);
    static constexpr std::u16string_view prefixes = u"KMGTPE";
    if (!s.empty()) {
        // The position gives the power of 1024: K at 0 scales by 2^10, G at 2 by 2^30.
        size_t prefix = prefixes.find(_totupper(s.front()));
        if (prefix != std::u16string_view::npos) {
            number = std::ldexp(number, 10 * static_cast<int>(prefix + 1));
            s.remove_prefix(1);
        }
    }
    // What follows names bits or bytes ("b/s", "B", "bytes"), or nothing.
    TCHAR kind = s.empty() ? u'\0' : s.front();
    // An unknown unit makes the whole text invalid: "5 X" gives 0, not 5.
    if (kind != u'\0' && kind != u'b' && kind != u'B')
        return 0;
    // A rate must say bits or bytes, since the two differ by a factor of eight. For a plain size
    // the letter's case does not matter, and "5 Mb" equals "5 MB".
    if (rate) {
        if (kind == u'\0')
            return 0;
        if (kind == u'B')
            number *= 8;
    }
    // Converting a double that does not fit the integer type is undefined. 16 E is 2^64 itself,
    // one more than a QWORD holds, and so gives 0.
    if (number >= std::ldexp(1.0, 64))
        return 0;
    // A fraction left after scaling is dropped: "1.5 K" is 1536, but "1.5" is 1.
    return static_cast<QWORD>(number);
}

// The text is copied once, so the test and the result agree even if another thread replaces the
// setting in between. Any text other than the marker is returned as it stands, an empty one
// included.
CString COptions::GetUserAgent() const {
    CString agent = General.strUserAgent;
    if (agent == u"$")
        return CString(u"Sorrelin ") + theApp.m_strVersion;
    return agent;
}
