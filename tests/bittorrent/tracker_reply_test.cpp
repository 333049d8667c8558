// A tracker's answer taken apart: failures, the interval, compact and listed
// peers, and answers that are malformed, hostile or huge.
#include "bittorrent/BTTrackerReply.h"

#include <gtest/gtest.h>

#include <string>

#include "downloads/SourceLink.h"
#include "platform/core/utf8.h"

namespace {

// Writes a bencoded string: the length in bytes, a colon, then the text, so "interval" becomes
// "8:interval". The length counts bytes, not letters, and the text may hold zeros or control
// bytes.
std::string BStr(const std::string& text) { return std::to_string(text.size()) + ":" + text; }
// Takes a long long so that the interval test can send negative values and one beyond 32 bits; -5
// becomes "i-5e".
std::string BInt(long long value) { return "i" + std::to_string(value) + "e"; }
// Packs one peer as four address bytes and the port with its high byte first: 6881 is 0x1AE1, so
// the last two bytes are 0x1A and 0xE1. A port must fit in 16 bits, since higher bits are cut off.
std::string Compact(int a, int b, int c, int d, int port) {
    return {static_cast<char>(a), static_cast<char>(b),         static_cast<char>(c),
            static_cast<char>(d), static_cast<char>(port >> 8), static_cast<char>(port & 0xFF)};
}
// The peers go in already encoded, so a caller chooses between a compact string and a list of
// dictionaries.
std::string Answer(const std::string& peers, long long interval = 1800) {
    return "d" + BStr("interval") + BInt(interval) + BStr("peers") + peers + "e";
}
// The port comes already encoded, which lets a case send it as text instead of a number. Extra
// pairs go between "ip" and "port", where "peer id" keeps the keys in the sorted order bencoding
// asks for.
std::string Listed(const std::string& ip, const std::string& port, const std::string& extra = "") {
    return "d" + BStr("ip") + BStr(ip) + extra + BStr("port") + port + "e";
}

// Passes the length along with the pointer because a body may contain zero bytes, as compact
// addresses do. The reply outlives the body, often a temporary, so what the tests read from it
// must be its own.
CBTTrackerReply Parsed(const std::string& body) {
    CBTTrackerReply reply;
    reply.Parse(reinterpret_cast<const BYTE*>(body.data()), body.size());
    return reply;
}

// "a.b.c.d:port" of each peer, with "+id" for a known peer id and "=host"
// for one named by host, each followed by a space.
std::string PeersOf(const CBTTrackerReply& reply) {
    std::string text;
    for (const auto& peer : reply.m_pPeers) {
        text += platform::ToUtf8(DottedAddress(peer.address)) + ":" + std::to_string(peer.port);
        if (peer.hasPeerId)
            text += "+id";
        if (!peer.host.IsEmpty() && peer.address.s_addr == 0)
            text += "=" + platform::ToUtf8(peer.host);
        text += " ";
    }
    return text;
}

TEST(TrackerReply, CompactPeersAreSixBytesEachAndOtherLengthsAddNone) {
    // Two whole records, 12 bytes. The cases with 13 and 11 bytes are no multiple of six and yield
    // no peer at all, not even the whole records at their front.
    const std::string two = Compact(1, 2, 3, 4, 6881) + Compact(203, 0, 113, 9, 65535);
    const struct {
        std::string peers;
        std::string expected;
    } cases[] = {
        {BStr(two), "1.2.3.4:6881 203.0.113.9:65535 "},
        {BStr(two + "x"), ""},
        {BStr(two.substr(0, 11)), ""},
        {BStr(""), ""},
        // Addresses and ports nobody can be reached at are left out.
        {BStr(Compact(0, 0, 0, 0, 6881) + Compact(1, 2, 3, 4, 0) + Compact(224, 0, 0, 1, 80) +
              Compact(255, 255, 255, 255, 80) + Compact(127, 0, 0, 1, 80)),
         "127.0.0.1:80 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const CBTTrackerReply reply = Parsed(Answer(c.peers));
        // A peers string of the wrong length, or one with nothing usable in it, still counts as a
        // good answer; only its peers are missing.
        EXPECT_EQ(reply.m_nResult, CBTTrackerReply::resultPeers);
        EXPECT_EQ(PeersOf(reply), c.expected);
    }
}

TEST(TrackerReply, ListedPeersNeedAnIpTextAndAPortAndKeepOnlyWholePeerIds) {
    const std::string id20 = "-XX0001-abcdefghijkl", id19 = id20.substr(0, 19);
    const struct {
        std::string entry;
        std::string expected;
    } cases[] = {
        {Listed("1.2.3.4", BInt(6881)), "1.2.3.4:6881 "},
        {Listed("1.2.3.4", BInt(6881), BStr("peer id") + BStr(id20)), "1.2.3.4:6881+id "},
        {Listed("1.2.3.4", BInt(6881), BStr("peer id") + BStr(id19)), "1.2.3.4:6881 "},
        {Listed("1.2.3.4", BInt(6881), BStr("peer id") + BInt(7)), "1.2.3.4:6881 "},
        {Listed("peer.example", BInt(7000)), "0.0.0.0:7000=peer.example "},
        {Listed("1.2.3.4", BStr("6881")), ""},
        {Listed("1.2.3.4", BInt(0)), ""},
        {Listed("1.2.3.4", BInt(65536)), ""},
        {Listed("1.2.3.4", BInt(-1)), ""},
        {"d" + BStr("ip") + BInt(16909060) + BStr("port") + BInt(6881) + "e", ""},
        {"d" + BStr("port") + BInt(6881) + "e", ""},
        {"l" + BStr("1.2.3.4") + BInt(6881) + "e", ""},
        {BStr("1.2.3.4"), ""},
        {Listed("0.0.0.0", BInt(6881)), ""},
        {Listed("239.1.2.3", BInt(6881)), ""},
        {Listed("", BInt(6881)), ""},
        {Listed("::1", BInt(6881)), ""},
        {Listed("1.2.3.4:80", BInt(6881)), ""},
        {Listed("evil host\r\nX", BInt(6881)), ""},
        {Listed(std::string(254, 'a'), BInt(6881)), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // A good peer follows the entry under test, so each case also shows that a rejected entry
        // does not end the reading of the list.
        const CBTTrackerReply reply = Parsed(Answer("l" + c.entry + Listed("5.6.7.8", BInt(1)) + "e"));
        EXPECT_EQ(reply.m_nResult, CBTTrackerReply::resultPeers);
        EXPECT_EQ(PeersOf(reply), c.expected + "5.6.7.8:1 ");
    }
}

TEST(TrackerReply, TheIntervalIsKeptWithinTwoMinutesAndAnHour) {
    // Seconds go in and milliseconds come out. The limits must apply before the value is narrowed
    // to 32 bits: 1LL << 40 would become 0 there and give two minutes instead of the hour.
    const struct {
        long long interval;
        DWORD ms;
    } cases[] = {{30, 120000},    {120, 120000}, {1800, 1800000}, {3600, 3600000},
                 {7200, 3600000}, {-5, 120000},  {0, 120000},     {1LL << 40, 3600000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        const CBTTrackerReply reply = Parsed(Answer(BStr(""), c.interval));
        ASSERT_EQ(reply.m_nResult, CBTTrackerReply::resultPeers);
        EXPECT_EQ(reply.GetIntervalMs(), c.ms);
    }
}

TEST(TrackerReply, FailuresAndAnswersThatAreNoDictionaryOfPeers) {
    const std::string longReason(1000, 'r');
    // A dictionary without an integer interval is told apart from a body that is no dictionary or
    // breaks off, and a bare string counts as an error with its text as reason. The last case
    // nests 100,000 lists, which could exhaust the stack of a parser that recurses without limit.
    // The "e" of the UTF-8 case stands in its own literal because "\x9fe" would be read as a
    // single hex escape.
    const struct {
        std::string body;
        CBTTrackerReply::Result result;
        std::string reason;
    } cases[] = {
        {"d" + BStr("failure reason") + BStr("torrent not registered") + "e", CBTTrackerReply::resultFailure,
         "torrent not registered"},
        // The reason wins over an interval and peers.
        {"d" + BStr("failure reason") + BStr("banned") + BStr("interval") + BInt(60) + "e",
         CBTTrackerReply::resultFailure, "banned"},
        {"d" + BStr("failure reason") + BStr("two\r\nlines\x01") + "e", CBTTrackerReply::resultFailure,
         "two  lines "},
        {"d" + BStr("failure reason") + BStr(longReason) + "e", CBTTrackerReply::resultFailure,
         longReason.substr(0, CBTTrackerReply::kMaxReasonLength)},
        {"d" + BStr("failure reason") +
             BStr("Gr\xc3\xbc\xc3\x9f"
                  "e") +
             "e",
         CBTTrackerReply::resultFailure,
         "Gr\xc3\xbc\xc3\x9f"
         "e"},
        {BStr("go away"), CBTTrackerReply::resultError, "go away"},
        {"d" + BStr("peers") + BStr("") + "e", CBTTrackerReply::resultNoInterval, ""},
        {"d" + BStr("interval") + BStr("1800") + "e", CBTTrackerReply::resultNoInterval, ""},
        {"d" + BStr("failure reason") + BInt(3) + "e", CBTTrackerReply::resultNoInterval, ""},
        {"de", CBTTrackerReply::resultNoInterval, ""},
        {BInt(1800), CBTTrackerReply::resultUnreadable, ""},
        {"l" + BInt(1800) + "e", CBTTrackerReply::resultUnreadable, ""},
        {"", CBTTrackerReply::resultUnreadable, ""},
        {"<html>Not Found</html>", CBTTrackerReply::resultUnreadable, ""},
        {"d8:interval", CBTTrackerReply::resultUnreadable, ""},
        {"d8:intervali1800e5:peers999999:abc", CBTTrackerReply::resultUnreadable, ""},
        {std::string(100000, 'l') + std::string(100000, 'e'), CBTTrackerReply::resultUnreadable, ""},
    };
    for (const auto& c : cases) {
        // Cuts the trace short, since one body is 200,000 bytes long.
        SCOPED_TRACE(c.body.substr(0, 60));
        const CBTTrackerReply reply = Parsed(c.body);
        EXPECT_EQ(reply.m_nResult, c.result);
        // Each control byte turns into one blank, so "\r\n" leaves two, while letters beyond ASCII
        // come through unchanged.
        EXPECT_EQ(platform::ToUtf8(reply.m_sReason), c.reason);
        EXPECT_TRUE(reply.m_pPeers.empty());
    }
}

TEST(TrackerReply, HugeAnswersAreBounded) {
    // More peers than any announce asks for: the first ones are taken.
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += Compact(10, i >> 8, i & 0xFF, 1, 6881);
    const CBTTrackerReply compact = Parsed(Answer(BStr(many)));
    ASSERT_EQ(compact.m_pPeers.size(), CBTTrackerReply::kMaxPeers);
    // The 26 characters are the first peer with its blank (14) and the start of the second (12),
    // enough to show that the order is kept.
    EXPECT_EQ(PeersOf(compact).substr(0, 26), "10.0.0.1:6881 10.0.1.1:688");

    std::string listed;
    for (int i = 0; i < 5000; ++i)
        listed += Listed("10.0.0." + std::to_string(i % 200 + 1), BInt(6881));
    EXPECT_EQ(Parsed(Answer("l" + listed + "e")).m_pPeers.size(), CBTTrackerReply::kMaxPeers);

    // An answer larger than any tracker sends is not read at all.
    const std::string padding(CBTTrackerReply::kMaxBody, 'x');
    // The padding alone is as long as the limit, so the whole body exceeds it. Interval and peers
    // are valid, which leaves the size as the reason for the refusal.
    const CBTTrackerReply huge = Parsed("d" + BStr("interval") + BInt(1800) + BStr("pad") + BStr(padding) +
                                        BStr("peers") + BStr(Compact(1, 2, 3, 4, 6881)) + "e");
    EXPECT_EQ(huge.m_nResult, CBTTrackerReply::resultUnreadable);
    EXPECT_TRUE(huge.m_pPeers.empty());
}

TEST(TrackerReply, HostNamesAreLookedUpAndDroppedWhenTheyDoNotResolveOrLookupsRunOut) {
    // This test has no fixture to start Winsock, which the host lookups need.
    WSADATA data;
    ASSERT_EQ(WSAStartup(WINSOCK_VERSION, &data), 0);
    std::string entries = Listed("localhost", BInt(7000)) + Listed("1.2.3.4", BInt(6881));
    // With the first entry this makes kMaxHostNames + 4 names, four more than may be looked up.
    for (size_t i = 0; i < CBTTrackerReply::kMaxHostNames + 3; ++i)
        entries += Listed("localhost", BInt(static_cast<int>(8000 + i)));
    CBTTrackerReply reply = Parsed(Answer("l" + entries + "e"));
    std::atomic<BOOL> cancel = FALSE;
    reply.ResolvePeers(cancel);
    // The names within the limit remain, plus the one numeric peer, which uses up no lookup.
    ASSERT_EQ(reply.m_pPeers.size(), CBTTrackerReply::kMaxHostNames + 1);
    EXPECT_EQ(PeersOf(reply).substr(0, 34), "127.0.0.1:7000 1.2.3.4:6881 127.0.");

    CBTTrackerReply cancelled = Parsed(Answer("l" + entries + "e"));
    // Set before the call, so no name gets resolved: the named peers are dropped and the numeric
    // one stays.
    cancel = TRUE;
    cancelled.ResolvePeers(cancel);
    EXPECT_EQ(PeersOf(cancelled), "1.2.3.4:6881 ");
    WSACleanup();
}

} // namespace
