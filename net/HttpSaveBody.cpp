#include "net/Buffer.h"
#include "platform/fs/file.h"
#include "platform/fs/folder.h"

void SaveBodyToFile(LPCTSTR path, const CBuffer& body) {
    HANDLE file = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    const BOOL whole =
        WriteFile(file, body.m_pBuffer, body.m_nLength, &written, nullptr) && written == body.m_nLength;
    CloseHandle(file);
    // A body that was not stored whole is no body: nothing takes a part of it.
    if (!whole)
        DeleteFile(path);
}
