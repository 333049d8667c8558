/*
 * Checks how string resources reach a raw buffer and a CString. LoadString returns 0 both for an
 * empty entry and for a failure, so the tests read the last error to tell them apart, while
 * CString::LoadString tells them apart by its result.
 */
#include <gtest/gtest.h>

#include "platform/core/cstring.h"
#include "platform/gui/resources.h"

TEST(LoadString, CopiesTheTextAndCountsItsUnits) {
    TCHAR buffer[64];
    // A stale error is planted so that the check below proves a successful load resets it.
    SetLastError(ERROR_INVALID_DATA);
    EXPECT_EQ(LoadString(nullptr, 128, buffer, 64), 9);
    EXPECT_EQ(std::u16string(buffer), u"Two parts");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    EXPECT_EQ(LoadString(nullptr, 200, buffer, 64), 31);
    EXPECT_EQ(std::u16string(buffer), u"Line\nbreak and http://host/path");
    EXPECT_EQ(LoadString(nullptr, 0xFFFF, buffer, 64), 4);
}

TEST(LoadString, CutsTheTextToTheBufferWithItsNull) {
    TCHAR buffer[5] = {u'x', u'x', u'x', u'x', u'x'};
    // Five units hold four of text plus the null, so "Two parts" becomes "Two ".
    EXPECT_EQ(LoadString(nullptr, 128, buffer, 5), 4);
    EXPECT_EQ(std::u16string(buffer), u"Two ");
    // With room for one unit only the null fits, and the count is 0.
    EXPECT_EQ(LoadString(nullptr, 128, buffer, 1), 0);
    EXPECT_EQ(buffer[0], 0);
}

TEST(LoadString, TellsAMissingEntryFromAnEmptyOne) {
    TCHAR buffer[8] = {u'x'};
    EXPECT_EQ(LoadString(nullptr, 202, buffer, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(buffer[0], 0);

    buffer[0] = u'x';
    EXPECT_EQ(LoadString(nullptr, 201, buffer, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(buffer[0], 0);

    EXPECT_EQ(LoadString(nullptr, 128, nullptr, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(LoadString(nullptr, 128, buffer, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(LoadString, CStringSaysWhetherTheEntryExists) {
    CString text(u"old");
    EXPECT_TRUE(text.LoadString(171));
    EXPECT_EQ(text, u"Off");
    EXPECT_TRUE(text.LoadString(201));
    EXPECT_TRUE(text.IsEmpty());
    text = u"old";
    // A missing entry returns false and also clears the old text.
    EXPECT_FALSE(text.LoadString(202));
    EXPECT_TRUE(text.IsEmpty());
}
