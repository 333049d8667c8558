// The archive encodings of the state files, written out independently of
// the archive, with named offsets for tests that damage chosen fields.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/types.h"

namespace downloadtest {

// Bytes appended field by field; mark names the offset of the next field.
class Layout {
public:
    Layout& u8(BYTE v) { return put(v, 1); }
    Layout& u16(WORD v) { return put(v, 2); }
    Layout& u32(DWORD v) { return put(v, 4); }
    Layout& u64(QWORD v) { return put(v, 8); }
    Layout& raw(const void* data, size_t n) {
        const BYTE* p = static_cast<const BYTE*>(data);
        bytes.insert(bytes.end(), p, p + n);
        return *this;
    }
    Layout& count(DWORD n) { return n < 0xFFFF ? u16(static_cast<WORD>(n)) : u16(0xFFFF).u32(n); }
    Layout& str(const std::u16string& text) {
        u8(0xFF).u16(0xFFFE);
        const size_t n = text.size();
        if (n < 0xFF)
            u8(static_cast<BYTE>(n));
        else if (n < 0xFFFE)
            u8(0xFF).u16(static_cast<WORD>(n));
        else
            u8(0xFF).u16(0xFFFF).u32(static_cast<DWORD>(n));
        for (char16_t c : text)
            u16(c);
        return *this;
    }
    Layout& mark(const std::string& name) {
        at[name] = bytes.size();
        return *this;
    }

    // The bytes with length bytes at the named field replaced.
    std::vector<BYTE> Splice(const std::string& field, size_t length,
                             const std::vector<BYTE>& replacement) const {
        std::vector<BYTE> out = bytes;
        const size_t offset = at.at(field);
        out.erase(out.begin() + offset, out.begin() + offset + length);
        out.insert(out.begin() + offset, replacement.begin(), replacement.end());
        return out;
    }

    std::vector<BYTE> bytes;
    std::map<std::string, size_t> at;

private:
    Layout& put(QWORD v, int n) {
        for (int i = 0; i < n; ++i, v >>= 8)
            bytes.push_back(static_cast<BYTE>(v));
        return *this;
    }
};

} // namespace downloadtest
