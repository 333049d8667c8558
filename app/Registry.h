// The program's settings values in the registry: one key per section under
// the current user's "Software\Corvessa\Brisvane", one value per key name.
// Every call opens and closes its key; failures are silent.
#pragma once

#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/types.h"

class CRegistry {
public:
    // The stored number when it is a REG_DWORD of 4 bytes, else the default.
    static DWORD GetDword(LPCTSTR section, LPCTSTR key, DWORD defaultValue);
    // The stored text when it is a REG_SZ of more than one byte (its last
    // unit, the null, not counted), else the default.
    static CString GetString(LPCTSTR section, LPCTSTR key, LPCTSTR defaultValue);
    // The stored bytes when the value is a REG_BINARY; FALSE otherwise.
    static BOOL GetBinary(LPCTSTR section, LPCTSTR key, std::vector<BYTE>& data);

    static BOOL SetDword(LPCTSTR section, LPCTSTR key, DWORD value);
    static BOOL SetString(LPCTSTR section, LPCTSTR key, LPCTSTR value);
    static BOOL SetBinary(LPCTSTR section, LPCTSTR key, const BYTE* data, DWORD size);
};
