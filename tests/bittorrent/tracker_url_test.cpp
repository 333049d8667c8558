// The announce URL: the escaping of hashes and peer ids, and the parameters
// each announce carries.
#include <string>

#include "net/Network.h"
#include "platform/core/utf8.h"
#include "tests/bittorrent/tracker_fixture.h"

using namespace trackertest;

namespace {

// Only a pointer is handed over, no length, so the text must hold the full 20 bytes of a hash.
std::string Escaped(const std::string& bytes) {
    return platform::ToUtf8(CBTTrackerRequest::EscapeHashForUrl(reinterpret_cast<const BYTE*>(bytes.data())));
}

TEST(EscapeHashForUrl, KeepsLettersAndDigitsAndEscapesEveryOtherByteInUpperCase) {
    // Even "-", ".", "_" and "~", which URLs allow unescaped, are expected as escapes. The texts
    // with zero bytes are built with an explicit length, because a plain literal would end at the
    // first zero.
    const struct {
        std::string bytes; // 20 bytes
        std::string escaped;
    } cases[] = {
        {"abcdefghijklmnopqrsz", "abcdefghijklmnopqrsz"},
        {"ABCDEFGHIJKLMNOPQRSZ", "ABCDEFGHIJKLMNOPQRSZ"},
        {"01234567890123456789", "01234567890123456789"},
        {std::string(" ~-._*/%?&=+\xff\x80\x7f\x00\x01\x0a\xab\x00", 20),
         "%20%7E%2D%2E%5F%2A%2F%25%3F%26%3D%2B%FF%80%7F%00%01%0A%AB%00"},
        {std::string("z\x20z~", 4) + std::string(16, '\0'),
         "z%20z%7E%00%00%00%00%00%00%00%00%00%00%00%00%00%00%00%00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escaped);
        // Has to come before the call, which would otherwise read past the end of a shorter text.
        ASSERT_EQ(c.bytes.size(), 20u);
        EXPECT_EQ(Escaped(c.bytes), c.escaped);
    }
}

class AnnounceUrlTest : public TrackerTest {
protected:
    AnnounceUrlTest() {
        download = AddAnnouncing(u"http://tracker.test/announce");
        // Byte 0 is a blank and bytes 1 to 19 are the letters "b" to "t", so the escaped hash
        // shows one escape followed by plain letters.
        for (int i = 0; i < 20; ++i)
            download->m_pTorrent.m_pInfoHash[i] = static_cast<BYTE>(i == 0 ? 0x20 : 'a' + i);
        // Larger than 32 bits can hold, so a counter cut short on its way into the URL would show.
        download->m_nUploaded = 1234567890123ull;
        download->m_nDownloaded = 42;
        download->m_sKey = u"aB3xY";
    }
    std::string Url(LPCTSTR event, WORD numWant) const {
        return platform::ToUtf8(CBTTrackerRequest::GetAnnounceURL(download, event, numWant));
    }

    CDownload* download;
    const std::string hash = "%20bcdefghijklmnopqrst";
    // The fixture's peer id escaped: both hyphens become %2D, and the bytes 0x01 to 0x0C follow as
    // two-digit escapes.
    const std::string peer = "%2DvB0100%2D%01%02%03%04%05%06%07%08%09%0A%0B%0C";
};

TEST_F(AnnounceUrlTest, CarriesTheCountersThePortAndTheRequestedParts) {
    const std::string base = "http://tracker.test/announce?info_hash=" + hash + "&peer_id=" + peer +
                             "&port=6881&uploaded=1234567890123&downloaded=42&left=40000&compact=1";
    // A null event leaves out the event parameter. The number of wanted peers is sent below 300,
    // zero included, and left out from 300 upwards.
    const struct {
        LPCTSTR event;
        WORD numWant;
        std::string tail;
    } cases[] = {
        {u"started", 50, "&event=started&numwant=50&key=aB3xY"},
        {nullptr, 0, "&numwant=0&key=aB3xY"},
        {nullptr, 299, "&numwant=299&key=aB3xY"},
        {nullptr, 300, "&key=aB3xY"},
        {u"completed", 65535, "&event=completed&key=aB3xY"},
        {u"stopped", 65535, "&event=stopped&key=aB3xY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        EXPECT_EQ(Url(c.event, c.numWant), base + c.tail);
    }
}

TEST_F(AnnounceUrlTest, TheKeyNeedsTheSettingAndFiveCharacters) {
    // The download still has its five-character key here, so the setting alone keeps it out;
    // below, the setting is on and four characters are too few.
    SetOption(Options.Torrent.TK, 0);
    EXPECT_EQ(Url(nullptr, 300).find("&key="), std::string::npos);
    SetOption(Options.Torrent.TK, 1);
    download->m_sKey = u"abcd";
    EXPECT_EQ(Url(nullptr, 300).find("&key="), std::string::npos);
}

TEST_F(AnnounceUrlTest, ASecondQuestionMarkFollowsATrackerUrlThatHasOne) {
    download->m_pTorrent.m_sTrackerURL = u"http://tracker.test/announce.php?passkey=abc";
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the URL begins with this text.
    EXPECT_EQ(
        Url(nullptr, 300).rfind("http://tracker.test/announce.php?passkey=abc?info_hash=" + hash + "&", 0),
        0u);
}

TEST_F(AnnounceUrlTest, BlanksControlsAndTextBeyondAsciiOfTheTrackerUrlAreEscaped) {
    // Text beyond ASCII is escaped as UTF-8: U+00E4 gives two bytes, and U+1F600, a surrogate pair
    // in UTF-16, must be joined to give its four. Escaping the line break keeps it from starting a
    // header line of its own in the request. Colons and slashes stay as they are.
    download->m_pTorrent.m_sTrackerURL = u"http://tr\u00e4cker.test/a b\r\nX-Evil: 1/\U0001F600";
    EXPECT_EQ(
        Url(nullptr, 300).rfind("http://tr%C3%A4cker.test/a%20b%0D%0AX-Evil:%201/%F0%9F%98%80?info_hash=", 0),
        0u);
}

TEST_F(AnnounceUrlTest, TheOwnPortAndAddressAreSentOnceKnownAndTheSettingsPortUntilThen) {
    SetOption(Options.Connection.dwIP, 7000);
    EXPECT_NE(Url(nullptr, 300).find("&port=7000&"), std::string::npos);
    EXPECT_EQ(Url(nullptr, 300).find("&ip="), std::string::npos);

    SOCKADDR_IN own = {};
    ASSERT_TRUE(CNetwork::Resolve(u"203.0.113.7:7001", 0, &own, FALSE));
    // From here to the end of the test port 7001 takes precedence over the 7000 from the settings;
    // the destructor then restores the earlier address for later tests.
    const OwnAddress listening(own);
    EXPECT_NE(Url(nullptr, 300).find("&port=7001&uploaded="), std::string::npos);
    EXPECT_NE(Url(nullptr, 300).find("&compact=1&ip=203.0.113.7&key="), std::string::npos);
}

} // namespace
