// The kernel object behind a file handle, shared by the handle calls, the
// copies and moves of folder.cpp and CFile.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "platform/core/handle.h"
#include "platform/fs/path.h"
#include "platform/fs/sharing.h"

namespace platform::fs {

class FileObject : public KernelObject {
public:
    FileObject(int fd, DWORD access, std::unique_ptr<SharingRecord> record);
    ~FileObject() override;

    // Each sets the last error when it fails.
    BOOL Read(void* buffer, DWORD size, DWORD& read);
    BOOL Write(const void* buffer, DWORD size, DWORD& written);
    // A target beyond `limit` fails with ERROR_INVALID_PARAMETER and moves nothing.
    std::optional<std::uint64_t> Seek(std::int64_t distance, DWORD method,
                                      std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());
    std::optional<std::uint64_t> Size() const;
    BOOL SetEnd();
    BOOL Flush();

    int fd() const { return m_fd; }
    FileId id() const { return m_record->id; }

private:
    int m_fd;
    DWORD m_access;
    std::unique_ptr<SharingRecord> m_record;
};

// Opens a resolved path with the device's dispositions and sharing (see
// CreateFile). On success the last error is ERROR_ALREADY_EXISTS when
// CREATE_ALWAYS or OPEN_ALWAYS found the file, else 0.
std::shared_ptr<FileObject> OpenFile(const ResolvedPath& path, DWORD access, DWORD share, DWORD disposition);

// The file object behind a handle; null with ERROR_INVALID_HANDLE when the
// handle is not a file.
std::shared_ptr<FileObject> FileFromHandle(HANDLE handle);

} // namespace platform::fs
