// The program's settings: every setting is a field of a group, read directly
// by any code on any thread. The registered fields are loaded from and saved
// to the registry (Registry.h), each under its section and key.
//
// Numbers are 32-bit fields, written whole. Texts are COptionText fields, which
// hand out copies, because the user-interface thread replaces them while
// workers read them.
#pragma once

#include <vector>

#include "app/OptionText.h"
#include "platform/core/cstring.h"
#include "platform/core/types.h"

class COptions {
public:
    COptions();
    virtual ~COptions();
    COptions(const COptions&) = delete;
    COptions& operator=(const COptions&) = delete;

    struct Item {
        CString m_sName;                  // section, a dot, key
        DWORD* m_pDword = nullptr;        // a number item
        COptionText* m_pString = nullptr; // a text item
        bool m_bProtected = false;        // a text kept encrypted in the registry
    };

    struct sInternet {
        DWORD dwConnectionType = 0; // 0 preconfigured, 1 direct, 3 proxy
        COptionText strProxyServer;
        COptionText strProxyByPass;
        COptionText strProxyUserName;
        COptionText strProxyPassword; // plain text here, encrypted in the registry
    } Internet;

    struct sTorrent {
        DWORD DLCLIMIT = 0;
        DWORD DLIMIT = 0;
        DWORD SXP = 0;
        DWORD RP = 0;
        DWORD RSZ = 0;
        DWORD RLIMIT = 0;
        DWORD TCP = 0;
        DWORD RPR = 0;
        DWORD MTR = 0;
        DWORD DTP = 0;
        DWORD ULC = 0;
        DWORD SPI = 0;
        DWORD LTO = 0;
        DWORD LP = 0;
        DWORD TEK = 0;
        DWORD TK = 0;
        DWORD EG = 0;
        DWORD AutoDelete = 0;
        DWORD SSN = 0;
        DWORD BRQ = 0;
        DWORD BDL = 0;
        DWORD BUL = 0;
    } Torrent;

    struct sUploads {
        DWORD bPart = 0;
        DWORD dwMPH = 0;
        DWORD dwFBV = 0;
        DWORD dwFBF = 0;
        DWORD bT = 0;
        DWORD dwCFL = 0;
        DWORD dwCFT = 0;
    } Uploads;

    struct sDownloads {
        COptionText Temp;
        COptionText Download;
        COptionText Torrent;
        DWORD SW = 0;
        DWORD MaxRetries = 0;
        DWORD MaxTransfers = 0;
        DWORD MaxFiles = 0;
        DWORD Filter = 0;
        DWORD SGU = 0;
        DWORD SearchPeriod = 0;
        DWORD bExp = 0;
        DWORD SavePeriodGU = 0;
        DWORD SZC = 0;
        DWORD SCT = 0;
        DWORD CT = 0;
        DWORD ND = 0;
        DWORD BFSD = 0;
        DWORD RTD = 0;
        DWORD bSS = 0;
    } Downloads;

    struct sConnection {
        DWORD bIB = 0;
        DWORD bRFT = 0;
        DWORD bIOIP = 0;
        DWORD bILIP = 0;
        DWORD dwOSpeed = 0;
        DWORD dwTOC = 0;
        DWORD dwTOH = 0;
        DWORD dwIP = 0;
    } Connection;

    struct sSkin {
        COptionText strDefaultSkinFile;
    } Skin;

    struct sGeneral {
        DWORD ToolTipTime = 0;
        DWORD bGridLine = 0;
        DWORD bBytes = 0;
        DWORD dwUnit = 0;
        COptionText strPath; // the program's own folder; never saved
        DWORD bDebug = 0;
        DWORD bGenerateLog = 0;
        DWORD bShowTimeStamp = 0;
        DWORD dwMaxLogSize = 0;
        DWORD bVerbose = 0;
        COptionText Language;
        DWORD bClearType = 0;
        DWORD dwFontSize = 0;
        COptionText dwFontName;
        COptionText strUserAgent;
        DWORD Transinterval = 0;
        DWORD bKeepAlive = 0;
        DWORD dwSelTab = 0;
        COptionText Storage;
        DWORD bFExplore = 0;
        DWORD bHomeView = 0;
    } General;

    struct sRSS {
        COptionText strImageCachePath;
        COptionText strCachePath;
        COptionText strDataPath; // the program's folder and "\Data"; set by Load, never saved
        DWORD bCacheData = 0;
        DWORD bVIP = 0;
        DWORD dwCachedExpired = 0;
        DWORD dwRM = 0;
        COptionText strWebService;
        DWORD dwQueueMax = 0;
        COptionText HtmlColor;
        COptionText HtmlColorSelected;
    } RSS;

    // Registers every item with its default and creates the default folders.
    void Setup();
    void AddDword(LPCTSTR name, DWORD* field, DWORD defaultValue);
    void AddString(LPCTSTR name, COptionText* field, LPCTSTR defaultValue);

    // Reads every item from the registry (a missing or unfit value keeps the
    // field as it is), sets the data folder and creates the feed folders.
    void Load();
    // Writes every item; one that fails does not stop the others.
    void Save();

    // A byte count or a rate as text ("512 B", "1.00 MB", "7.00 KB/s").
    CString FormatSize(QWORD value, BOOL inK = FALSE, BOOL rate = FALSE, BOOL whole = FALSE) const;
    // Reads a text of FormatSize back: a number, an optional unit prefix (K, M,
    // G, T, P, E, any case) and, for a rate, "b" (bits) or "B" (bytes). 0 for
    // anything else, and for a value that does not fit 64 bits.
    QWORD ParseSize(LPCTSTR text, BOOL rate = FALSE) const;
    // The user-agent text of every HTTP request.
    CString GetUserAgent() const;

private:
    void AddProtectedString(LPCTSTR name, COptionText* field);

    std::vector<Item> m_Items;
};

extern COptions Options;
