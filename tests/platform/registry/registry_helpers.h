// Small wrappers that keep the registry tests readable.
#pragma once

#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace regtest {

// UTF-16 text with its null, as REG_SZ bytes.
inline std::vector<BYTE> SzBytes(std::u16string_view text) {
    std::vector<BYTE> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

inline LONG Set(HKEY key, const char16_t* name, DWORD type, const std::vector<BYTE>& data) {
    return RegSetValueEx(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
}

struct Read {
    LONG status = 0;
    DWORD type = 0;
    std::vector<BYTE> data;
};

// The value's type and bytes, read with a size query first.
inline Read Get(HKEY key, const char16_t* name) {
    Read r;
    DWORD size = 0;
    r.status = RegQueryValueEx(key, name, nullptr, &r.type, nullptr, &size);
    if (r.status != ERROR_SUCCESS)
        return r;
    r.data.resize(size);
    r.status = RegQueryValueEx(key, name, nullptr, &r.type, r.data.data(), &size);
    r.data.resize(size);
    return r;
}

inline HKEY Create(HKEY root, const char16_t* path) {
    HKEY key = nullptr;
    RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}

inline HKEY Open(HKEY root, const char16_t* path) {
    HKEY key = nullptr;
    RegOpenKeyEx(root, path, 0, KEY_READ, &key);
    return key;
}

} // namespace regtest
