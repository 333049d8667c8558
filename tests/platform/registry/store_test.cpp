// The registry's file: what a later start finds.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/environment.h"
#include "platform/registry/clock.h"
#include "platform/registry/registry.h"
#include "platform/registry/store_file.h"
#include "tests/platform/registry/registry_helpers.h"
#include "tests/support/temp_device.h"

using namespace regtest;
using namespace std::string_literals;

namespace {

// The store lies beside the device's root, not inside it: += appends to the last path component
// without a separator, so a root of /tmp/dev gives /tmp/dev.registry, where /= would give
// /tmp/dev/.registry.
std::filesystem::path StoreFile(const testsupport::TempDevice& device) {
    std::filesystem::path file = device.root();
    file += ".registry";
    return file;
}

// A file that cannot be opened reads as an empty string, not as an error. A check that some text
// is absent therefore also passes while there is no file yet.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file,
// so a Restart right after it sees the whole text. Any earlier content is replaced, and nulls
// inside the text are written too.
void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// What a fresh start of the program would find: the store is read again from
// its file.
void Restart(const testsupport::TempDevice& device) { platform::SetDeviceRootDir(device.root()); }

// One value to store and read back. The data is the raw bytes, with a string's terminating null
// included where there is one.
struct Sample {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
};

// The order of the list counts: the restart test enumerates the values by index and expects them
// in this order. The list is built anew on each call, so the expected bytes are separate from
// those handed to Set.
std::vector<Sample> Samples() {
    std::vector<BYTE> multi = SzBytes(u"one");
    std::vector<BYTE> two = SzBytes(u"two");
    multi.insert(multi.end(), two.begin(), two.end());
    // Two zero bytes make one UTF-16 null. It follows the terminator of "two" and marks the end of
    // the REG_MULTI_SZ list.
    multi.push_back(0);
    multi.push_back(0);
    // The quote, the percent sign and the newline would break a plain quoted line of text. The
    // last character takes a surrogate pair, so there are 10 units, and 20 bytes remain once the
    // null is cut off.
    std::vector<BYTE> odd = SzBytes(u"a\"b%c\n\u00e9\u4e2d\U0001F600");
    odd.resize(odd.size() - 2);                                    // no terminating null
    // Units are stored low byte first, so 00 D8 is 0xD800. Half a surrogate pair has no valid
    // UTF-8 form, and a plain conversion to text would lose it.
    std::vector<BYTE> lone = {0x00, 0xD8, 0x41, 0x00, 0x00, 0x00}; // a lone high surrogate, "A"
    // ShortDword has two bytes where a DWORD has four, and both its type and its length must
    // survive. The value with the empty name and the one named "@" must stay two different values.
    return {
        {u"bShowTimeStamp", REG_DWORD, {1, 0, 0, 0}},
        {u"Filter", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
        {u"dwFontName", REG_SZ, SzBytes(u"Tahoma")},
        {u"Empty", REG_SZ, SzBytes(u"")},
        {u"Quote\"and%", REG_SZ, SzBytes(u"C:\\path \"with\" 100% \u00fcml\u00e4ut\u00e9s \U0001F600")},
        {u"Lone", REG_SZ, lone},
        {u"NoNull", REG_SZ, odd},
        {u"strProxyPassword", REG_BINARY, {0x00, 0x01, 0xFE, 0xFF, 0x80}},
        {u"NoBytes", REG_BINARY, {}},
        {u"Names", REG_MULTI_SZ, multi},
        {u"ShortDword", REG_DWORD, {1, 2}},
        {u"Expand", REG_EXPAND_SZ, SzBytes(u"%HOME%")},
        {u"Custom", 0x1234, {9, 8, 7}},
        {u"", REG_SZ, SzBytes(u"default")},
        {u"@", REG_SZ, SzBytes(u"at sign")},
    };
}

// GoogleTest builds a new fixture for each test, so each one starts with its own device and no
// settings from another.
class RegistryStore : public ::testing::Test {
protected:
    testsupport::TempDevice device;
};

TEST_F(RegistryStore, EveryTypeComesBackAfterARestart) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Corvessa\\Brisvane\\General");
    for (const Sample& s : Samples())
        ASSERT_EQ(Set(key, s.name, s.type, s.data), ERROR_SUCCESS);
    RegCloseKey(Create(HKEY_CLASSES_ROOT, u"torrentfile\\shell\\Open")); // a key without values
    // The text is read only after this close, because a value that has merely been set need not be
    // in the file yet.
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // Readable: the settings stand as text.
    std::string text = ReadText(StoreFile(device));
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Corvessa\\Brisvane\\General]\n"), std::string::npos);
    EXPECT_NE(text.find("\"dwFontName\"=sz:\"Tahoma\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"bShowTimeStamp\"=dword:00000001\n"), std::string::npos);

    // Without the restart the reads below could be answered from memory and would prove nothing
    // about the file.
    Restart(device);
    // The key was created with capitals and is opened in lower case: the lookup must ignore case
    // after a reload too.
    key = Open(HKEY_CURRENT_USER, u"software\\corvessa\\brisvane\\general");
    ASSERT_NE(key, nullptr);
    DWORD index = 0;
    for (const Sample& s : Samples()) {
        Read r = Get(key, s.name);
        EXPECT_EQ(r.status, ERROR_SUCCESS) << index;
        EXPECT_EQ(r.type, s.type) << index;
        EXPECT_EQ(r.data, s.data) << index;
        WCHAR name[64];
        // The length goes in as the buffer's capacity and comes out as the name's length, so it
        // starts at 64 again for each value.
        DWORD length = 64;
        ASSERT_EQ(RegEnumValue(key, index++, name, &length, nullptr, nullptr, nullptr, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(std::u16string(name), s.name);
    }
    RegCloseKey(key);
    HKEY open = Open(HKEY_CLASSES_ROOT, u"TorrentFile\\Shell\\Open");
    EXPECT_NE(open, nullptr);
    RegCloseKey(open);
}

TEST_F(RegistryStore, AFreshDeviceHasNoSettings) {
    // This must come before the Create below, which would make the key exist.
    EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Corvessa\\Brisvane\\General"), nullptr);
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Corvessa\\Brisvane\\General");
    EXPECT_EQ(Get(key, u"bShowTimeStamp").status, ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryStore, ChangesReachTheFileWhenFlushedOrClosed) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\A");
    Set(key, u"v", REG_DWORD, {7, 0, 0, 0});
    // A set alone leaves the file as it was. The pattern stops at the equals sign, so the value
    // would be found whatever its data.
    EXPECT_EQ(ReadText(StoreFile(device)).find("\"v\"="), std::string::npos);
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    EXPECT_NE(ReadText(StoreFile(device)).find("\"v\"=dword:00000007"), std::string::npos);

    Set(key, u"w", REG_DWORD, {8, 0, 0, 0});
    RegCloseKey(key);
    EXPECT_NE(ReadText(StoreFile(device)).find("\"w\"=dword:00000008"), std::string::npos);

    // Through a root there is no close to wait for.
    ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, u"Software\\A"), ERROR_SUCCESS);
    EXPECT_EQ(ReadText(StoreFile(device)).find("Software\\A"), std::string::npos);
}

TEST_F(RegistryStore, EachDeviceRootHasItsOwnStore) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Corvessa");
    Set(key, u"first", REG_DWORD, {1, 0, 0, 0});
    // Not closed yet: switching roots still keeps the change.
    {
        // Making a second device also makes its root the current one, which is why the next Open
        // finds nothing although the first store has the key.
        testsupport::TempDevice other;
        EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Corvessa"), nullptr);
        // A handle from the other root reaches nothing here.
        EXPECT_EQ(Set(key, u"lost", REG_DWORD, {2, 0, 0, 0}), ERROR_INVALID_HANDLE);
        RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Other"));
        // The handle is still open here, so "first" can only have been kept by the switch of roots
        // itself.
        Restart(device);
        HKEY back = Open(HKEY_CURRENT_USER, u"Software\\Corvessa");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Get(back, u"first").data, (std::vector<BYTE>{1, 0, 0, 0}));
        EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Other"), nullptr);
        RegCloseKey(back);
        platform::SetDeviceRootDir(other.root());
        HKEY otherKey = Open(HKEY_CURRENT_USER, u"Software\\Other");
        EXPECT_NE(otherKey, nullptr);
        RegCloseKey(otherKey);
    }
    // The handle has outlived several switches and was refused for writing under the other root,
    // yet closing it must still succeed.
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryStore, AdoptsTheTwinWhenTheFileIsMissing) {
    std::filesystem::path file = StoreFile(device);
    // A save that was cut short after writing its twin.
    WriteText(platform::registry::TwinOf(file),
              "[HKEY_CURRENT_USER\\Software\\Twin]\n\"v\"=dword:0000002a\n");
    Restart(device);
    HKEY key = Open(HKEY_CURRENT_USER, u"Software\\Twin");
    ASSERT_NE(key, nullptr);
    // The text 0000002a is 42, and the bytes stand low byte first.
    EXPECT_EQ(Get(key, u"v").data, (std::vector<BYTE>{42, 0, 0, 0}));
    RegCloseKey(key);
    // Adopting the twin turns it into the store's file: afterwards the file exists and the twin is
    // gone.
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(platform::registry::TwinOf(file)));

    // Beside a complete file, a twin is an unfinished save and loses.
    WriteText(platform::registry::TwinOf(file), "[HKEY_CURRENT_USER\\Software\\Half]\n");
    // The file adopted above serves as the complete one here, so this half depends on the first.
    Restart(device);
    EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Half"), nullptr);
    key = Open(HKEY_CURRENT_USER, u"Software\\Twin");
    EXPECT_NE(key, nullptr);
    RegCloseKey(key);
}

TEST_F(RegistryStore, ADamagedFileLoadsWhatItCan) {
    // Each bad line breaks one rule, and only "a" and "h" may survive. "h" also shows that a
    // garbage line does not end its section and that a CRLF ending is accepted. The s suffix at
    // the end keeps the null in the garbage line: as a plain C string the text would stop there,
    // and "h" would never reach the file.
    WriteText(StoreFile(device), "# damaged\n"
                                 "\"orphan\"=dword:00000001\n"
                                 "[HKEY_CURRENT_USER\\Software\\Good]\n"
                                 "\"a\"=dword:00000001\n"
                                 "\"b\"=dword:zz\n"
                                 "\"c\"=sz:\"unterminated\n"
                                 "\"d\"=binary:0,1\n"
                                 "\"e\"=hex(x):00\n"
                                 "\"f\"=sz:\"bad %zz escape\"\n"
                                 "\"g\"=unknown:1\n"
                                 "garbage \xff\xfe\x00 line\n"
                                 "\"h\"=sz:\"kept\"\r\n"
                                 "[HKEY_NOWHERE\\Software\\Bad]\n"
                                 "\"lost\"=dword:00000001\n"
                                 "[HKEY_CURRENT_USER\\Software\\\\Empty]\n"
                                 "\"lost\"=dword:00000001\n"
                                 "[HKEY_CURRENT_USER\\Software\\Cut"s);
    Restart(device);
    HKEY key = Open(HKEY_CURRENT_USER, u"Software\\Good");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(Get(key, u"a").data, (std::vector<BYTE>{1, 0, 0, 0}));
    EXPECT_EQ(Get(key, u"h").data, SzBytes(u"kept"));
    // "lost" stands under two bad headers. It is looked for in Good because it would land there if
    // a bad header left the previous section in force.
    for (auto* name : {u"orphan", u"b", u"c", u"d", u"e", u"f", u"g", u"lost"})
        EXPECT_EQ(Get(key, name).status, ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    DWORD index = 0;
    WCHAR name[64];
    DWORD length = 64;
    HKEY software = Open(HKEY_CURRENT_USER, u"Software");
    while (RegEnumKeyEx(software, index, name, &length, nullptr, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS) {
        EXPECT_EQ(std::u16string(name), u"Good");
        // The call has replaced the length with that of the name, 4 for "Good", which is too small
        // a capacity for the same name with its null.
        length = 64;
        ++index;
    }
    // Exactly one key: neither the header cut short nor the one with an empty part made another,
    // and the loop did run.
    EXPECT_EQ(index, 1u);
    RegCloseKey(software);
}

TEST_F(RegistryStore, EveryCutOfAFileParses) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Corvessa");
    for (const Sample& s : Samples())
        Set(key, s.name, s.type, s.data);
    RegCloseKey(key);
    std::string text = ReadText(StoreFile(device));
    // The cuts run from the empty text to the full one. The results are dropped, since the point
    // is that parsing comes back from any cut, be it inside a name, an escape or a header.
    for (size_t cut = 0; cut <= text.size(); ++cut)
        platform::registry::ParseStore(std::string_view(text).substr(0, cut));
    // The full text reads back to itself.
    EXPECT_EQ(platform::registry::FormatStore(platform::registry::ParseStore(text)), text);
}

TEST_F(RegistryStore, ConcurrentWritersLoseNothing) {
    constexpr int kThreads = 8, kRounds = 20, kValues = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            std::u16string path =
                u"Software\\Writers\\T" + std::u16string(1, static_cast<char16_t>(u'A' + t));
            for (int round = 0; round < kRounds; ++round) {
                HKEY key = Create(HKEY_CURRENT_USER, path.c_str());
                HKEY shared = Create(HKEY_CURRENT_USER, u"Software\\Writers");
                for (int v = 0; v < kValues; ++v) {
                    // Rounds above 9 run past the digits: round 10 gives ':' and round 19 gives
                    // 'C'. No two of these characters differ only in case, so each thread writes
                    // 20 * 10 = 200 distinct names.
                    std::u16string name = u"v" + std::u16string(1, static_cast<char16_t>(u'0' + round)) +
                                          std::u16string(1, static_cast<char16_t>(u'0' + v));
                    Set(key, name.c_str(), REG_DWORD, {static_cast<BYTE>(t), static_cast<BYTE>(round), 0, 0});
                }
                // The whole path serves as the value's name here, backslashes included. Each
                // thread has its own value in the shared key, so the last round must win.
                Set(shared, path.c_str(), REG_DWORD, {static_cast<BYTE>(round), 0, 0, 0});
                // Closing in every round makes the saves of one thread overlap with the changes of
                // the others.
                RegCloseKey(shared);
                RegCloseKey(key);
            }
        });
    for (auto& thread : threads)
        thread.join();

    Restart(device);
    HKEY shared = Open(HKEY_CURRENT_USER, u"Software\\Writers");
    ASSERT_NE(shared, nullptr);
    for (int t = 0; t < kThreads; ++t) {
        std::u16string path = u"Software\\Writers\\T" + std::u16string(1, static_cast<char16_t>(u'A' + t));
        // The last round is 19, so any other number means that a later write was lost or
        // overwritten by an older one.
        EXPECT_EQ(Get(shared, path.c_str()).data, (std::vector<BYTE>{kRounds - 1, 0, 0, 0}));
        HKEY key = Open(HKEY_CURRENT_USER, path.c_str());
        ASSERT_NE(key, nullptr);
        DWORD count = 0;
        DWORD length = 16;
        WCHAR name[16];
        while (RegEnumValue(key, count, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
            ++count;
            length = 16;
        }
        EXPECT_EQ(count, static_cast<DWORD>(kRounds * kValues));
        RegCloseKey(key);
    }
    RegCloseKey(shared);
}

// The clock's zone offset: minutes to add to local time for UTC.
TEST_F(RegistryStore, ClockOffsetFollowsTheHostZone) {
    // In a POSIX TZ string the number counts west of Greenwich as positive, and the name in angle
    // brackets is only a label. "<+0530>-5:30" is thus east of it, and -(5 * 60 + 30) = -330
    // minutes lead from local time to UTC. No zone here has a summer-time rule, so the date does
    // not matter.
    struct Case {
        const char* zone;
        LONG minutes;
    } cases[] = {{"UTC0", 0}, {"<+0530>-5:30", -330}, {"<-03>3", 180}, {"<+01>-1", -60}};
    std::string saved = platform::EnvOr("TZ", "");
    // The saved text alone could not tell an unset variable from an empty one, and the end of the
    // test must restore the right one.
    bool hadZone = std::getenv("TZ") != nullptr;
    // The key is opened once, before the zones change, so each read must work out the offset anew.
    HKEY clock = Open(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Clock");
    ASSERT_NE(clock, nullptr);
    for (const Case& c : cases) {
        setenv("TZ", c.zone, 1);
        EXPECT_EQ(platform::registry::HostGmtOffsetMinutes(), c.minutes) << c.zone;
        Read r = Get(clock, u"GMT_OFFSET");
        ASSERT_EQ(r.status, ERROR_SUCCESS);
        EXPECT_EQ(r.type, REG_DWORD);
        ASSERT_EQ(r.data.size(), 4u);
        // The bytes stand low byte first: -330 is 0xFFFFFEB6, stored as B6 FE FF FF. The top byte
        // is widened to DWORD before the shift, as 0xFF << 24 does not fit an int.
        LONG value = static_cast<LONG>(r.data[0] | r.data[1] << 8 | r.data[2] << 16 |
                                       static_cast<DWORD>(r.data[3]) << 24);
        EXPECT_EQ(value, c.minutes) << c.zone;
    }
    RegCloseKey(clock);
    // The variable belongs to the whole process, so a zone left behind would reach the tests that
    // run later.
    if (hadZone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
}

} // namespace
