// The device's registry: keys under three roots, each holding named values.
// Every call answers with an error code (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND,
// ERROR_MORE_DATA, ...) and is safe from any thread. The store belongs to the
// device root and lives in a text file beside it (store_file.h).
#pragma once

#include "platform/core/types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;
using PFILETIME = FILETIME*;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

// Access rights. As on the device, they are accepted and not enforced.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// A sub-key path is one or more names separated by "\" (a single trailing "\"
// is allowed); names compare without regard to case. NULL or "" names the key
// itself. Keys in between are created as needed.
LONG RegCreateKeyEx(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                    LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
// ERROR_FILE_NOT_FOUND when the key does not exist.
LONG RegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Closes a key opened or created above; the predefined roots need no closing.
// A key changed through this handle is written to the store's file.
LONG RegCloseKey(HKEY key);
// Writes the store's file now when anything changed.
LONG RegFlushKey(HKEY key);
// Deletes the sub-key with everything below it; handles open on it then
// answer ERROR_KEY_DELETED.
LONG RegDeleteKey(HKEY key, LPCWSTR subKey);

// NULL or "" names the key's default value. The data are kept byte for byte
// under any type; REG_SZ is UTF-16 with its null ((length + 1) * 2 bytes).
LONG RegSetValueEx(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// type and size may each be NULL. With data NULL the size alone is answered;
// with a buffer smaller than the value ERROR_MORE_DATA, the size set to the
// value's. ERROR_FILE_NOT_FOUND when there is no such value.
LONG RegQueryValueEx(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegDeleteValue(HKEY key, LPCWSTR name);

// Values in the order they were first set; nameLength is in characters with
// the null on the way in and without it on the way out. ERROR_NO_MORE_ITEMS
// past the last one, ERROR_MORE_DATA when the name or the data do not fit.
LONG RegEnumValue(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                  LPBYTE data, LPDWORD size);
// Sub-keys in the order of their names without case.
LONG RegEnumKeyEx(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                  LPDWORD classLength, PFILETIME lastWrite);
