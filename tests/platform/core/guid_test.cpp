/*
 * Checks that a GUID is written as braced upper-case hex text, and that newly created GUIDs carry
 * the random version marks and do not repeat within 64 draws.
 */
#include "platform/core/guid.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

TEST(Guid, TextFormIsBracedUpperCaseHex) {
    GUID guid;
    guid.Data1 = 0x0123abcd;
    guid.Data2 = 0x4ef5;
    guid.Data3 = 0x0a0b;
    const BYTE tail[8] = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x01, 0x02, 0xff};
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = tail[i];
    WCHAR text[39];
    EXPECT_EQ(StringFromGUID2(guid, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{0123ABCD-4EF5-0A0B-DEAD-BEEF000102FF}");
    // The text has 38 characters, so 38 units leave no place for the terminator.
    EXPECT_EQ(StringFromGUID2(guid, text, 38), 0);
}

TEST(Guid, NewGuidsAreRandomVersionFour) {
    std::set<std::u16string> seen;
    for (int i = 0; i < 64; ++i) {
        GUID guid;
        ASSERT_EQ(CoCreateGuid(&guid), S_OK);
        // The top four bits hold version 4, and the top two bits of Data4[0] are binary 10.
        EXPECT_EQ(guid.Data3 >> 12, 4);
        EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80);
        WCHAR text[39];
        ASSERT_EQ(StringFromGUID2(guid, text, 39), 39);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}
