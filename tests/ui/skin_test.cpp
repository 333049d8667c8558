#include "ui/Skin.h"

#include <gtest/gtest.h>

namespace {

TEST(Skin, TextsComeFromTheSkinThenTheStringTable) {
    CSkin skin;
    CString text(u"left over");
    EXPECT_TRUE(skin.LoadString(text, 131));
    EXPECT_EQ(text, u"Home");

    skin.SetText(131, u"Home\nPage");
    skin.SetText(4000000000u, u"only in the skin");
    EXPECT_TRUE(skin.LoadString(text, 131));
    EXPECT_EQ(text, u"Home\nPage");
    EXPECT_TRUE(skin.LoadString(text, 4000000000u));
    EXPECT_EQ(text, u"only in the skin");

    skin.SetText(131, u"Start"); // a later text replaces the earlier one
    EXPECT_TRUE(skin.LoadString(text, 131));
    EXPECT_EQ(text, u"Start");

    skin.Clear();
    EXPECT_TRUE(skin.LoadString(text, 131));
    EXPECT_EQ(text, u"Home");
    text = u"left over";
    EXPECT_FALSE(skin.LoadString(text, 4000000000u));
    EXPECT_EQ(text, u"");
}

} // namespace
