// The remote client's name from its peer id, and the test that marks an
// extended client.
#include <gtest/gtest.h>

#include <string>

#include "bittorrent/BTClient.h"

namespace {

// 20 bytes: the text, padded with "x".
std::string Id(std::string text) {
    text.resize(20, 'x');
    return text;
}

const BYTE* Bytes(const std::string& id) { return reinterpret_cast<const BYTE*>(id.data()); }

TEST(PeerClientName, NamesClientsByTheirIdStyle) {
    const struct {
        std::string id;
        const char16_t* name;
    } cases[] = {
        {Id("-AZ2304-"), u"Azureus 2.3.0.4"},
        {Id("-lt0D60-"), u"libtorrent 0.20.6.0"},
        {Id("-vB2201-"), u"Brisvane 2.2.0.1"},
        {Id("-SZ1234-"), u"BitTorrent (SZ)"},
        {Id("-QQ1234-"), u"QQ 1.2.3.4"},
        {Id("M4-4-0--"), u"BitTorrent 4.4.0"},
        {Id("S588----"), u"Shadow 5.8.8"},
        {Id("T038----"), u"BitTornado 0.3.8"},
        {Id("Q123----"), u"Q 1.2.3"},
        {Id("Plus123"), u"BitTorrent Plus 1.23"},
        {Id(std::string("exbc\x01\x05LORD", 10)), u"BitLord 1.05"},
        {Id(std::string("exbc\x00\x3Bxx", 8)), u"BitComet 0.59"},
        {Id("BTM42"), u"BTuga Rv 4.2"},
        {Id("oernu"), u"BTugaXP"},
        {Id("Mbrst1-2-3"), u"Burst 1.2.3"},
        {Id("-ML2.7.2"), u"MLdonkey 2.7.2"},
        {Id("OP7750"), u"Opera 7750"},
        {Id(std::string("a02---\0", 7)), u"Swarmy"},
        {Id("XBT054"), u"XBT 0.5.4"},
        {std::string(8, '\0') + "abcdefgh" + "UDP0", u"BitSpirit"},
        {Id("xxBS"), u"BitSpirit"},
        {std::string(20, '\0'), u"BitTorrent"},
        {Id("anything else"), u"BitTorrent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_EQ(c.id.size(), 20u);
        EXPECT_EQ(PeerClientName(Bytes(c.id)), c.name);
    }
}

TEST(PeerClientName, ExtendedClientsFollowTheXorRule) {
    std::string extended = "ABCDEFGHIJKLMNOP";
    for (int k = 0; k < 4; ++k)
        extended += static_cast<char>(extended[15 - k] ^ extended[k]);
    EXPECT_TRUE(IsExtendedPeerId(Bytes(extended)));

    std::string broken = extended;
    broken[19] ^= 1;
    EXPECT_FALSE(IsExtendedPeerId(Bytes(broken)));
    // Zeros follow the rule, but carry nothing.
    EXPECT_FALSE(IsExtendedPeerId(Bytes(std::string(20, '\0'))));
    EXPECT_FALSE(IsExtendedPeerId(Bytes(Id("-LT2000-"))));
}

} // namespace
