// GUIDs: new random ones, and their text form.
#pragma once

#include "platform/core/types.h"

using REFGUID = const GUID&;
using LPOLESTR = WCHAR*;

// A random version-4 GUID from the secure source. E_INVALIDARG for a null
// pointer, E_FAIL when the host gives no random bytes.
HRESULT CoCreateGuid(GUID* guid);

// Writes "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case with its null
// and returns 39, the count with the null; 0 when the buffer is smaller.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int capacity);
