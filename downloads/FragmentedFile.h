// The data file of one download: a shared transfer file together with the
// ascending list of its still-empty ranges. Writes land only in empty ranges and
// shrink the list; a failed piece can be marked empty again.
#pragma once

#include <map>
#include <memory_resource>

#include "downloads/Fragments.h"
#include "platform/core/cstring.h"

class CArchive;
class CTransferFile;

class CFragmentedFile {
public:
    CFragmentedFile();
    virtual ~CFragmentedFile();
    CFragmentedFile(const CFragmentedFile&) = delete;
    CFragmentedFile& operator=(const CFragmentedFile&) = delete;

    // Makes a new data file of the given size with one empty range [0, size).
    // Fails when a file is attached, a size is set, the size is 0, or the path
    // already exists.
    BOOL Create(const CString& path, QWORD size);
    // Opens the existing data file; the size and ranges must be loaded first.
    BOOL Open(const CString& path);
    // TRUE when at least one byte was stored. Only empty ranges are written; a
    // failed write stops at once and leaves its range empty.
    BOOL Write(QWORD offset, const void* data, QWORD length);
    // TRUE only when no byte of the range is empty and all of it was read.
    BOOL Read(QWORD offset, void* buffer, QWORD length);
    // TRUE when at least one byte of the range is empty.
    BOOL IsRangeEmpty(QWORD offset, QWORD length);
    // Marks the range empty again; returns the bytes that were present.
    QWORD Invalidate(QWORD offset, QWORD length);
    // Adopts a list as the empty ranges. It is sorted, merged and clipped to the
    // size, so that the totals always describe the list.
    void SetEmptyFragments(CFragmentNode* list);
    // TRUE when written data was flushed to storage.
    BOOL Flush();
    void Close();
    void Clear();
    void Serialize(CArchive& ar);

    BOOL IsValid() const { return m_nSize != 0; }
    BOOL IsOpen() const { return m_pFile != nullptr; }
    QWORD GetSize() const { return m_nSize; }
    QWORD GetEmptyTotal() const { return m_nEmptyTotal; }
    DWORD GetEmptyCount() const { return m_nEmptyCount; }
    QWORD GetCompleted() const { return IsValid() ? m_nSize - m_nEmptyTotal : 0; }
    CFragmentNode* GetEmptyFragments() const { return m_pEmptyHead; }
    // TRUE once data reported as written was found lost; its ranges are empty again.
    BOOL HasWriteError() const { return m_bWriteError; }

private:
    CFragmentNode* FirstEndingAfter(QWORD offset) const;
    CFragmentNode* FirstTouching(QWORD offset) const;
    void Unlink(CFragmentNode* node);
    void InsertBefore(CFragmentNode* next, QWORD offset, QWORD length);
    void RecoverFailedWrites();

    CTransferFile* m_pFile = nullptr;
    QWORD m_nSize = 0;
    QWORD m_nEmptyTotal = 0;
    QWORD m_nUnflushed = 0;
    DWORD m_nEmptyCount = 0;
    CFragmentNode* m_pEmptyHead = nullptr;
    CFragmentNode* m_pEmptyTail = nullptr;
    BOOL m_bWriteError = FALSE;

    // The empty nodes by offset, so that a write finds its ranges in
    // logarithmic time however fragmented the file is.
    std::pmr::unsynchronized_pool_resource m_pIndexMemory;
    std::pmr::map<QWORD, CFragmentNode*> m_pIndex{&m_pIndexMemory};
};
