// Source links taken apart: the HTTP and BitTorrent forms, and texts that are
// neither.
#include <gtest/gtest.h>

#include <string>

#include "app/Options.h"
#include "bittorrent/SHA1.h"
#include "downloads/SourceLink.h"
#include "platform/core/utf8.h"

namespace {

struct Hashes {
    BYTE sha1[20], peer[20], info[20];
    std::u16string sha1Text, peerText, infoText;
    std::u16string bitprintText; // the SHA-1 and a Tiger tree root

    Hashes() {
        for (int i = 0; i < 20; ++i) {
            sha1[i] = static_cast<BYTE>(i + 1);
            peer[i] = static_cast<BYTE>(0x40 + i);
            info[i] = static_cast<BYTE>(0xC0 + i);
        }
        sha1Text = HashToBase32(sha1).str();
        peerText = HashToBase32(peer).str();
        infoText = HashToBase32(info).str();
        bitprintText = sha1Text + u"." + std::u16string(39, u'T');
    }
};

std::string Dotted(const IN_ADDR& address) { return platform::ToUtf8(DottedAddress(address)); }

TEST(SourceLink, ParsesBothFormsAndRefusesTheRest) {
    const Hashes h;
    struct Case {
        std::u16string url;
        bool parses = false;
        DWORD protocol = 0;
        std::string address = {};
        WORD port = 0;
        std::u16string path = {};
        bool sha1 = false, peerId = false;
    };
    const Case cases[] = {
        // HTTP: the default port and path, credentials dropped at the last "@".
        {u"http://1.2.3.4", true, 4, "1.2.3.4", 80, u"/", false, false},
        {u"http://1.2.3.4:8080/dir/file.bin", true, 4, "1.2.3.4", 8080, u"/dir/file.bin", false, false},
        {u"http://user:pw@1.2.3.4/f", true, 4, "1.2.3.4", 80, u"/f", false, false},
        {u"http://a@b@1.2.3.4:81/f", true, 4, "1.2.3.4", 81, u"/f", false, false},
        // The host ends where a client's would, so no other host hides behind
        // a query or fragment.
        {u"http://10.0.0.1#@1.2.3.4/", true, 4, "10.0.0.1", 80, u"/#@1.2.3.4/", false, false},
        {u"http://10.0.0.1?@1.2.3.4/", true, 4, "10.0.0.1", 80, u"/?@1.2.3.4/", false, false},
        {u"http://1.2.3.4/uri-res/N2R?urn:sha1:" + h.sha1Text, true, 4, "1.2.3.4", 80,
         u"/uri-res/N2R?urn:sha1:" + h.sha1Text, true, false},
        {u"http://1.2.3.4/URI-RES/n2r?URN:BITPRINT:" + h.bitprintText, true, 4, "1.2.3.4", 80,
         u"/URI-RES/n2r?URN:BITPRINT:" + h.bitprintText, true, false},
        {u"http://1.2.3.4/uri-res/N2R?urn:sha1:short", true, 4, "1.2.3.4", 80, u"/uri-res/N2R?urn:sha1:short",
         false, false},
        {u"http://1.2.3.4/files?urn:sha1:" + h.sha1Text, true, 4, "1.2.3.4", 80,
         u"/files?urn:sha1:" + h.sha1Text, false, false},
        {u"HTTP://1.2.3.4/", false},
        {u"http:///path", false},
        {u"http://user@/path", false},
        {u"http://1.2.3.4:/", false},
        {u"http://1.2.3.4:0/", false},
        {u"http://1.2.3.4:65536/", false},
        {u"http://1.2.3.4:99999999999999999999/", false},
        {u"http://1.2.3.4:-1/", false},
        {u"http://1.2.3.4:80x/", false},
        // BitTorrent: a peer id of exactly 32 characters, or none.
        {u"btc://1.2.3.4:6882/" + h.peerText + u"/" + h.infoText + u"/", true, 6, "1.2.3.4", 6882, u"", false,
         true},
        {u"BTC://1.2.3.4:6882//" + h.infoText + u"/", true, 6, "1.2.3.4", 6882, u"", false, false},
        {u"btc://1.2.3.4:6882/" + h.peerText.substr(1) + u"/" + h.infoText + u"/", true, 6, "1.2.3.4", 6882,
         u"", false, false},
        {u"btc://1.2.3.4//" + h.infoText + u"/", true, 6, "1.2.3.4", 6881, u"", false, false},
        {u"btc://1.2.3//" + h.infoText + u"/", false}, // a host part of 5 characters
        {u"btc://1.2.3.4:6882/" + h.peerText, false},  // no info hash part
        {u"btc://1.2.3.4:6882//" + h.infoText.substr(1), false},
        {u"btc://1.2.3.4:6882//" + std::u16string(32, u'1') + u"/", false}, // outside the alphabet
        {u"btc://1.2.3.4:70000//" + h.infoText + u"/", false},
        // Neither form.
        {u"", false},
        {u"ftp://1.2.3.4/f", false},
        {u"ed2kftp://16909060:4662/" + h.sha1Text, false},
        {u"magnet:?xt=urn:btih:" + h.infoText, false},
        {u"urn:sha1:" + h.sha1Text, false},
        {u"1.2.3.4:6881", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::ToUtf8(CString(c.url)));
        CSourceLink link;
        ASSERT_EQ(link.Parse(c.url.c_str(), FALSE), c.parses);
        if (!c.parses) {
            // A failed parse leaves the record as cleared.
            EXPECT_EQ(link.m_nProtocol, 0u);
            EXPECT_EQ(link.m_nPort, 80);
            EXPECT_TRUE(link.m_sURL.IsEmpty());
            EXPECT_FALSE(link.m_bSHA1 || link.m_bBTH || link.m_bBTC);
            continue;
        }
        EXPECT_EQ(link.m_sURL, c.url.c_str());
        EXPECT_EQ(link.m_nProtocol, c.protocol);
        EXPECT_EQ(Dotted(link.m_pAddress), c.address);
        EXPECT_EQ(link.m_nPort, c.port);
        EXPECT_EQ(link.m_sPath, c.path.c_str());
        // Each hash as text when its flag is set, else empty.
        auto text = [](BOOL flag, const BYTE* hash) { return flag ? HashToBase32(hash).str() : u""; };
        EXPECT_EQ(text(link.m_bSHA1, link.m_pSHA1), c.sha1 ? h.sha1Text : u"");
        EXPECT_EQ(text(link.m_bBTC, link.m_pBTC), c.peerId ? h.peerText : u"");
        EXPECT_EQ(text(link.m_bBTH, link.m_pBTH), c.protocol == CSourceLink::kProtocolBT ? h.infoText : u"");
    }
}

TEST(SourceLink, HostNamesAreLookedUpOnlyWhenAllowed) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(WINSOCK_VERSION, &data), 0);
    CSourceLink link;
    ASSERT_TRUE(link.Parse(u"http://user:pw@files.invalid:8080/a", FALSE));
    EXPECT_EQ(link.m_sAddress, u"files.invalid:8080");
    EXPECT_EQ(link.m_pAddress.s_addr, 0u);
    EXPECT_EQ(link.m_nPort, 8080);
    // A name that does not resolve fails the parse when looking up is allowed.
    EXPECT_FALSE(link.Parse(u"http://files.invalid/a", TRUE));
    EXPECT_TRUE(link.Parse(u"http://localhost/a", TRUE));
    EXPECT_EQ(Dotted(link.m_pAddress), "127.0.0.1");
    WSACleanup();
}

} // namespace

TEST(SourceLink, TheLogNeverGetsALinksCredentials) {
    const struct {
        const char16_t* link;
        const char16_t* logged;
    } cases[] = {
        {u"http://user:secret@host:99/file", u"http://host:99/file"},
        {u"http://a@b:c@host/x@y", u"http://host/x@y"},
        {u"http://host/path?q=a@b", u"http://host/path?q=a@b"},
        {u"http://10.0.0.1#@1.2.3.4/", u"http://10.0.0.1#@1.2.3.4/"},
        {u"no scheme user@host", u"no scheme user@host"},
        {u"btc://user:pw@", u"btc://"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithoutUserInfo(c.link), CString(c.logged)) << platform::ToUtf8(CString(c.link));
}
