// Protecting data for the current user: what CryptProtectData returns can only
// be read back by CryptUnprotectData of the same user (AES-256-GCM with a key
// of the user's own, kept in the user's configuration folder, outside the
// device root: $BRISVANE_CONFIG_DIR, else $XDG_CONFIG_HOME/brisvane, else
// ~/.config/brisvane; the key file "protect.key" has mode 0600). A changed
// byte makes the data unreadable.
#pragma once

#include "platform/core/types.h"

struct DATA_BLOB {
    DWORD cbData = 0;
    BYTE* pbData = nullptr;
};
using PDATA_BLOB = DATA_BLOB*;

// Prompting is never done; callers pass NULL.
struct CRYPTPROTECT_PROMPTSTRUCT;

constexpr DWORD CRYPTPROTECT_UI_FORBIDDEN = 0x1;
// Accepted; the data are still bound to the current user's key.
constexpr DWORD CRYPTPROTECT_LOCAL_MACHINE = 0x4;

// The output's pbData (and the description of CryptUnprotectData) are freed
// by the caller with LocalFree. The optional entropy must be given again to
// unprotect. FALSE with ERROR_INVALID_PARAMETER for missing blobs,
// ERROR_ACCESS_DENIED when the key cannot be had, ERROR_INVALID_DATA when the
// data were changed, come from another key or another entropy.
BOOL CryptProtectData(DATA_BLOB* in, LPCWSTR description, DATA_BLOB* entropy, LPVOID reserved,
                      CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out);
BOOL CryptUnprotectData(DATA_BLOB* in, LPWSTR* description, DATA_BLOB* entropy, LPVOID reserved,
                        CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out);
