// Shared open files: one handle per path for everything that reads or writes a
// download's data (the data file, the accelerator's body transfers, uploads),
// with writes far beyond a file's end postponed to the end of the Transfers pass.
#pragma once

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/sync.h"

class CTransferFiles;

// A byte range whose postponed write failed when it was committed.
struct CFailedWrite {
    QWORD offset;
    QWORD length;
};

class CTransferFile {
public:
    static constexpr QWORD kDeferDistance = 20971520; // 20 MiB
    static constexpr int kMaxDeferred = 8;

    virtual ~CTransferFile();
    CTransferFile(const CTransferFile&) = delete;
    CTransferFile& operator=(const CTransferFile&) = delete;

    // Drops one reference. A writer passes downgrade when it gives up its write
    // access; the handle becomes read-only once no writer is left.
    void Release(BOOL downgrade);

    // TRUE only when the whole length was read.
    BOOL Read(QWORD offset, void* buffer, QWORD length, QWORD* read);
    // TRUE only when the whole length was stored, or postponed (see Open).
    BOOL Write(QWORD offset, const void* data, QWORD length, QWORD* written);
    // Commits the postponed writes and flushes the file to its storage.
    BOOL Flush();
    BOOL IsOpen() const;
    const CString& GetPath() const { return m_sPath; }

    // The ranges whose postponed writes failed since the last call: their data
    // is lost, and the holder must treat them as missing again.
    std::vector<CFailedWrite> TakeFailedWrites();

private:
    friend class CTransferFiles;
    struct Deferred {
        QWORD offset;
        std::vector<BYTE> data;
    };

    explicit CTransferFile(const CString& path) : m_sPath(path) {}
    BOOL OpenHandle(BOOL write, BOOL create);
    void CloseHandleNow();
    void CommitDeferred();
    BOOL WriteNow(QWORD offset, const BYTE* data, QWORD length);
    BOOL Seek(QWORD offset);

    CString m_sPath;
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    DWORD m_nReference = 0;
    DWORD m_nWriters = 0;
    BOOL m_bWrite = FALSE;
    std::vector<Deferred> m_pDeferred;
    std::vector<CFailedWrite> m_pFailed;
};

class CTransferFiles {
public:
    CTransferFiles() = default;
    ~CTransferFiles();
    CTransferFiles(const CTransferFiles&) = delete;
    CTransferFiles& operator=(const CTransferFiles&) = delete;

    // A shared file with one more reference, or null. With create, the file must
    // not exist yet: an existing file is never emptied, so callers that make new
    // data files move on to their next candidate name instead.
    CTransferFile* Open(const CString& path, BOOL write, BOOL create);
    // Commits every file's postponed writes (end of each Transfers pass).
    void CommitDeferred();
    // Closes every file (each commits its postponed writes first).
    void Close();

private:
    friend class CTransferFile;
    void Remove(CTransferFile* file);

    CCriticalSection m_pSection;
    std::unordered_map<CString, std::unique_ptr<CTransferFile>> m_pMap;
    std::vector<CTransferFile*> m_pDeferred;
};

extern CTransferFiles TransferFiles;
