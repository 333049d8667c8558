// CBTInfo: the metainfo of one torrent (identity, pieces, files, trackers and
// texts) with the raw bytes of the ".torrent" file it came from.
#pragma once

#include <vector>

#include "bittorrent/BENode.h"
#include "bittorrent/SHA1.h"
#include "net/Buffer.h"
#include "platform/core/cstring.h"
#include "platform/core/types.h"

class CArchive;

class CTrackerEntry {
public:
    CString m_sURL;
    DWORD m_nTier = 0; // the index of its tier in "announce-list"
};

class CTorrentFileEntry {
public:
    CString m_sPath; // relative, "\" between folders
    QWORD m_nSize = 0;
    BOOL m_bSHA1 = FALSE;
    BYTE m_pSHA1[20] = {};
    DWORD m_nFirstPiece = 0; // the piece that holds the file's first byte
    DWORD m_nPieceSpan = 0;  // how many pieces hold its bytes (0 for an empty file)
    // Kept for the torrent files window: whether the file's piece map is
    // shown, and whether it is selected. 0 after a parse.
    DWORD m_bExpanded = 0;
    DWORD m_bSelected = 0;
};

class CBTInfo {
public:
    // The limits of a torrent this program takes.
    static constexpr DWORD kMaxFileBytes = 20971519; // a ".torrent" file
    static constexpr DWORD kMaxPieces = 209716;
    static constexpr DWORD kMaxFiles = 8192;
    static constexpr DWORD kMaxPathElements = 32;

    CBTInfo();
    virtual ~CBTInfo() = default;
    CBTInfo(const CBTInfo&) = delete;
    CBTInfo& operator=(const CBTInfo&) = delete;

    void Clear();
    // Copies everything but the raw bytes.
    void Copy(const CBTInfo& other);

    // Reads and parses a ".torrent" file of 1 to kMaxFileBytes bytes, keeping
    // its bytes.
    BOOL LoadFile(LPCTSTR path);
    // Decodes and parses bencoded metainfo; the info hash is the SHA-1 of the
    // "info" value's bytes as they stand in the buffer.
    BOOL ParseBuffer(const CBuffer& buffer);
    // Parses a decoded tree; the info hash is that of "info" encoded again.
    BOOL ParseTree(const CBENode* root);
    // Writes the raw bytes to "<folder>\<safe name>.torrent"; FALSE when
    // invalid, without raw bytes, or when the file cannot be fully written.
    BOOL SaveCopy(LPCTSTR folder) const;
    // Saves or loads the metainfo in a download's state file (not the
    // trackers, the text flag, the content SHA-1 or the raw bytes). A load that
    // breaks the limits of a parse throws CArchiveException.
    void Serialize(CArchive& ar);

    void StartPieceHash();
    void AddPieceData(const void* data, DWORD length);
    // Finishes the piece hash and compares it with the piece's stored hash;
    // FALSE for an index past the pieces.
    BOOL CheckPieceHash(DWORD piece);

    // Every file path is relative and stays inside the torrent's folder:
    // no empty, "." or ".." component, no leading separator, no drive, and no
    // two files with the same path.
    BOOL CheckPaths() const;

    BOOL m_bValid = FALSE;
    BOOL m_bTextChanged = FALSE; // a code page or a ".utf-8" key gave the comment or creator
    BYTE m_pInfoHash[20] = {};
    BOOL m_bHasSHA1 = FALSE;
    BYTE m_pSHA1[20] = {};
    QWORD m_nTotalSize = 0;
    DWORD m_nPieceSize = 0; // bytes per piece
    DWORD m_nPieceCount = 0;
    std::vector<BYTE> m_pPieceHashes; // 20 bytes per piece
    CString m_sName;
    CString m_sTrackerURL;
    UINT m_nCodePage = 0; // the code page of the texts; "Torrent.TCP" until a parse
    CString m_sComment;
    DWORD m_tCreationDate = 0;
    CString m_sCreatedBy;
    std::vector<CTrackerEntry> m_pTrackers;
    std::vector<CTorrentFileEntry> m_pFiles;
    CBuffer m_pSource; // the ".torrent" file as read

private:
    BOOL ParseTree(const CBENode* root, const BYTE* source);
    void ReadEncoding(const CBENode* root);
    void ReadTrackers(const CBENode* root);
    BOOL ReadFiles(const CBENode* info, const CString& name);
    // Sets each file's first piece and span from its offset and size.
    void PlaceFiles();
    // The sizes, pieces and paths agree with each other and the limits.
    BOOL CheckLayout() const;
    CString TextOf(const CBENode* node) const;

    CSHA1 m_pPieceHasher;
    QWORD m_nPieceHashed = 0; // bytes fed to the piece hasher
};
