/*
 * Fills a GUID from sixteen secure random bytes, and writes a GUID as braced upper-case
 * hexadecimal text.
 */
#include "platform/core/guid.h"

#include "platform/core/secure_random.h"

HRESULT CoCreateGuid(GUID* guid) {
    if (!guid)
        return E_INVALIDARG;
    BYTE bytes[16];
    if (!platform::FillSecureRandom(bytes, sizeof bytes))
        return E_FAIL;
    // The first byte goes highest whatever the host's byte order: 12 34 56 78 gives 0x12345678.
    guid->Data1 = static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
                  static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
    guid->Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
    // The version nibble says "random" (4); the variant bits say the standard
    // layout (10xx).
    guid->Data3 = static_cast<WORD>(((bytes[6] & 0x0F) | 0x40) << 8 | bytes[7]);
    // Keeps six random bits under the fixed top two, so 0xFF becomes 0xBF.
    guid->Data4[0] = static_cast<BYTE>((bytes[8] & 0x3F) | 0x80);
    for (int i = 1; i < 8; ++i)
        guid->Data4[i] = bytes[8 + i];
    return S_OK;
}

int StringFromGUID2(REFGUID guid, LPOLESTR text, int capacity) {
    constexpr int kLength = 38;
    // The capacity must count the null: 38 is refused with the buffer untouched, 39 is enough.
    if (!text || capacity < kLength + 1)
        return 0;
    static const char16_t kHex[] = u"0123456789ABCDEF";
    int at = 0;
    // Starts at the highest digit, so leading zeros stay and every field keeps its fixed width.
    auto put = [&](std::uint64_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            text[at++] = kHex[(value >> shift) & 0xF];
    };
    text[at++] = u'{';
    put(guid.Data1, 8);
    text[at++] = u'-';
    put(guid.Data2, 4);
    text[at++] = u'-';
    put(guid.Data3, 4);
    text[at++] = u'-';
    put(guid.Data4[0], 2);
    put(guid.Data4[1], 2);
    text[at++] = u'-';
    for (int i = 2; i < 8; ++i)
        put(guid.Data4[i], 2);
    text[at++] = u'}';
    text[at] = 0;
    return kLength + 1;
}
