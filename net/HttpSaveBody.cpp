/*
 * Puts a body on disk with a single write, replacing a file already there; without a handle
 * nothing is written.
 */
#include "net/Buffer.h"
#include "platform/fs/file.h"

void SaveBodyToFile(LPCTSTR path, const CBuffer& body) {
    HANDLE file = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, body.m_pBuffer, body.m_nLength, &written, nullptr);
    CloseHandle(file);
}
