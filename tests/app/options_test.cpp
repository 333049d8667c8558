/*
 * Checks how COptions carries settings between its fields and the device registry, and how it
 * turns sizes into text and back. The Settings fixture gives each test its own TempDevice; tests
 * plant raw values with Store, run Load or Save, and inspect the outcome through Stored,
 * CountValues or the registry's backing file. kDefaults is the table that a save of untouched
 * options must reproduce, and CountValues catches values the table lacks. The password tests
 * depend on the key folder named by BRISVANE_CONFIG_DIR, so that variable is set before a COptions
 * is built.
 */
#include "app/Options.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "app/BrisvaneApp.h"
#include "platform/core/utf8.h"
#include "platform/fs/file.h"
#include "platform/fs/folder.h"
#include "platform/registry/registry.h"
#include "tests/platform/registry/registry_helpers.h"
#include "tests/support/temp_device.h"

using namespace regtest;

namespace {

std::string Utf8(const CString& s) { return platform::ToUtf8(s); }

// Each settings section is a subkey of this path under HKEY_CURRENT_USER, so u"RSS" gives
// Software\Corvessa\Brisvane\RSS.
CString SectionPath(const char16_t* section) { return CString(u"Software\\Corvessa\\Brisvane\\") + section; }

// The registry of a fresh device, and a key folder of its own for the
// data-protection service.
class Settings : public ::testing::Test {
protected:
    // The device member is already constructed when SetUp runs, so its root can be used here. The
    // key folder lies beside the root, not inside it, and so is no part of the device's own file
    // tree.
    void SetUp() override {
        setenv("BRISVANE_CONFIG_DIR", (device.root().parent_path() / "config").c_str(), 1);
    }
    // The environment belongs to the whole process; left set, it would point later tests at the
    // folder of a finished one.
    void TearDown() override { unsetenv("BRISVANE_CONFIG_DIR"); }

    // Type and bytes are passed separately and written as given, so a test can plant a value whose
    // size or type does not fit the setting. The ASSERT macros return from this helper alone: a
    // failure marks the test as failed, but the test body runs on.
    static void Store(const char16_t* section, const char16_t* name, DWORD type,
                      const std::vector<BYTE>& data) {
        HKEY key = Create(HKEY_CURRENT_USER, SectionPath(section));
        ASSERT_NE(key, nullptr);
        ASSERT_EQ(Set(key, name, type, data), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // A missing section is reported with the same status as a missing value, so callers compare
    // one code, ERROR_FILE_NOT_FOUND, in both cases.
    static Read Stored(const char16_t* section, const char16_t* name) {
        HKEY key = Open(HKEY_CURRENT_USER, SectionPath(section));
        if (!key) {
            Read missing;
            missing.status = ERROR_FILE_NOT_FOUND;
            return missing;
        }
        Read r = Get(key, name);
        RegCloseKey(key);
        return r;
    }
    std::string RegistryFileText() const {
        // Flushed first, so that values still held in memory are in the file before it is read.
        RegFlushKey(HKEY_CURRENT_USER);
        // The suffix is appended to the root's own path, which makes the registry file a sibling
        // of the root folder and not an entry in it.
        std::ifstream in(device.root().string() + ".registry");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A new fixture object is built for each test, so values stored by one test cannot reach the
    // next.
    testsupport::TempDevice device;
};

// One value expected in the registry after saving untouched options. A new setting needs a row in
// the table below and a higher count in the test that totals the sections.
struct Default {
    const char16_t* section;
    const char16_t* key;
    // The alternative held also decides the expected registry type: a DWORD must be stored as
    // REG_DWORD, a text as REG_SZ.
    std::variant<DWORD, std::u16string> value;
};

// Every registered item with its default, section by section.
const std::vector<Default> kDefaults = {
    {u"General", u"bShowTimeStamp", 1u},
    {u"General", u"bVerbose", 1u},
    {u"General", u"bClearType", 1u},
    {u"General", u"dwFontSize", 11u},
    {u"General", u"dwFontName", u"Tahoma"},
    {u"General", u"Transinterval", 300u},
    {u"General", u"dwSelTab", 0u},
    {u"General", u"ToolTipTime", 3000u},
    {u"General", u"Storage", u"Main Memory"},
    {u"General", u"bFExplore", 0u},
    {u"General", u"bHomeView", 1u},
    {u"General", u"bBytes", 1u},
    {u"General", u"dwUnit", 2u},
    {u"General", u"bDebug", 0u},
    {u"General", u"bGenerateLog", 0u},
    {u"General", u"dwMaxLogSize", 2097152u},
    {u"General", u"Language", u"English"},
    {u"General", u"strUserAgent", u"$"},
    {u"General", u"bGridLine", 1u},
    {u"General", u"bKeepAlive", 1u},
    {u"RSS", u"strCachePath", u"\\Brisvane\\Data\\Rss\\Cache"},
    {u"RSS", u"strImageCachePath", u"\\Brisvane\\Data\\Rss\\image"},
    {u"RSS", u"dwRM", 5u},
    {u"RSS", u"HtmlColor", u"F0FFFF"},
    {u"RSS", u"HtmlColorSelected", u"7FFFD4"},
    {u"RSS", u"bCacheData", 1u},
    {u"RSS", u"dwCachedExpired", 5u},
    {u"RSS", u"strWebService",
     u"http://directory.brisvane.example/genfeed.php?Format=opml&Where=match:%s;dataurl&Start=%i&Count=%i"},
    {u"RSS", u"dwQueueMax", 50u},
    {u"RSS", u"bVIP", 0u},
    {u"Skin", u"strDefaultSkinFile", u"QuillaneSkin_Green.xml"},
    {u"Connection", u"bILIP", 1u},
    {u"Connection", u"bIOIP", 1u},
    {u"Connection", u"dwOSpeed", 56u},
    {u"Connection", u"dwTOC", 16000u},
    {u"Connection", u"dwTOH", 45000u},
    {u"Connection", u"bRFT", 1u},
    {u"Connection", u"bIB", 0u},
    {u"Connection", u"dwIP", 6881u},
    {u"Downloads", u"Download", u"\\Brisvane\\Data\\Download"},
    {u"Downloads", u"Temp", u"\\Brisvane\\Data\\Download\\Temp"},
    {u"Downloads", u"Torrent", u"\\Brisvane\\Data\\Torrent"},
    {u"Downloads", u"bExp", 1u},
    {u"Downloads", u"BFSD", 1u},
    {u"Downloads", u"ND", 0u},
    {u"Downloads", u"bSS", 1u},
    {u"Downloads", u"SZC", 524288u},
    {u"Downloads", u"SCT", 131072u},
    {u"Downloads", u"CT", 250u},
    {u"Downloads", u"MaxFiles", 5u},
    {u"Downloads", u"MaxRetries", 3u},
    {u"Downloads", u"MaxTransfers", 10u},
    {u"Downloads", u"RTD", 60000u},
    {u"Downloads", u"SGU", 4u},
    {u"Downloads", u"SavePeriodGU", 60000u},
    {u"Downloads", u"SearchPeriod", 120000u},
    {u"Downloads", u"Filter", 0xFFFFFFFFu},
    {u"Downloads", u"SW", 400u},
    {u"Uploads", u"bPart", 1u},
    {u"Uploads", u"bT", 1u},
    {u"Uploads", u"dwMPH", 2u},
    {u"Uploads", u"dwFBV", 2560u},
    {u"Uploads", u"dwFBF", 15u},
    {u"Uploads", u"dwCFT", 20u},
    {u"Uploads", u"dwCFL", 1024u},
    {u"Torrent", u"BDL", 0u},
    {u"Torrent", u"BUL", 0u},
    {u"Torrent", u"BRQ", 4096u},
    {u"Torrent", u"DLIMIT", 4u},
    {u"Torrent", u"RLIMIT", 131072u},
    {u"Torrent", u"AutoDelete", 1u},
    {u"Torrent", u"DLCLIMIT", 40u},
    {u"Torrent", u"SXP", 10u},
    {u"Torrent", u"RP", 4u},
    {u"Torrent", u"TCP", 0u},
    {u"Torrent", u"RSZ", 16384u},
    {u"Torrent", u"DTP", 300000u},
    {u"Torrent", u"MTR", 3u},
    {u"Torrent", u"RPR", 30000u},
    {u"Torrent", u"ULC", 4u},
    {u"Torrent", u"SPI", 1u},
    {u"Torrent", u"LTO", 180000u},
    {u"Torrent", u"LP", 45000u},
    {u"Torrent", u"TEK", 1u},
    {u"Torrent", u"TK", 1u},
    {u"Torrent", u"EG", 1u},
    {u"Torrent", u"SSN", 1u},
    {u"Internet", u"dwConnectionType", 1u},
    {u"Internet", u"strProxyServer", u""},
    {u"Internet", u"strProxyByPass", u""},
    {u"Internet", u"strProxyUserName", u""},
};

// Walks the values by index until the enumeration fails. A section that does not exist gives -1,
// which keeps it apart from an existing section with no values, which gives 0.
int CountValues(const char16_t* section) {
    HKEY key = Open(HKEY_CURRENT_USER, SectionPath(section));
    if (!key)
        return -1;
    int count = 0;
    TCHAR name[256];
    DWORD length = 256;
    while (RegEnumValue(key, count, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        ++count;
        // RegEnumValue overwrites the length with that of the name it returned. After "bVIP" it
        // would be 4, the next longer name would not fit, and the loop would stop early with too
        // low a count.
        length = 256;
    }
    RegCloseKey(key);
    return count;
}

// Neither Load nor Save is called, so the install path and the folders are checked as they stand
// right after construction.
TEST_F(Settings, SetupCreatesTheDefaultFolders) {
    COptions options;
    EXPECT_EQ(options.General.strPath, u"\\Program Files\\Brisvane");
    for (const char16_t* folder : {u"\\Brisvane\\Data\\Rss\\Cache\\Temp", u"\\Brisvane\\Data\\Rss\\image",
                                   u"\\Brisvane\\Data\\Download\\Temp", u"\\Brisvane\\Data\\Torrent",
                                   u"\\Program Files\\Brisvane\\Data\\Skins"})
        EXPECT_EQ(GetFileAttributes(folder) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY)
            << Utf8(CString(folder));
}

TEST_F(Settings, AnEmptyRegistryLoadsTheDefaultsAndASaveWritesEveryItem) {
    COptions options;
    options.Load();
    EXPECT_EQ(Stored(u"General", u"bVerbose").status, ERROR_FILE_NOT_FOUND); // loading creates nothing
    // The data path has no row in kDefaults; after loading it is expected below the install path.
    EXPECT_EQ(options.RSS.strDataPath, u"\\Program Files\\Brisvane\\Data");
    EXPECT_EQ(GetFileAttributes(u"\\Program Files\\Brisvane\\Data") & FILE_ATTRIBUTE_DIRECTORY,
              FILE_ATTRIBUTE_DIRECTORY);

    options.Save();
    for (const Default& d : kDefaults) {
        Read r = Stored(d.section, d.key);
        ASSERT_EQ(r.status, ERROR_SUCCESS) << Utf8(CString(d.key));
        // get_if gives null when the row holds a text, which sends the row to the REG_SZ branch.
        if (const DWORD* number = std::get_if<DWORD>(&d.value)) {
            EXPECT_EQ(r.type, REG_DWORD) << Utf8(CString(d.key));
            // The number is spelled out byte by byte, lowest first, so the check does not depend
            // on the host's byte order. The default 2097152 is 0x00200000 and must be stored as 00
            // 00 20 00.
            EXPECT_EQ(r.data, std::vector<BYTE>({BYTE(*number), BYTE(*number >> 8), BYTE(*number >> 16),
                                                 BYTE(*number >> 24)}))
                << Utf8(CString(d.key));
        } else {
            // Empty texts take this path too: strProxyServer has to exist as a REG_SZ value, not
            // be left out.
            EXPECT_EQ(r.type, REG_SZ) << Utf8(CString(d.key));
            EXPECT_EQ(r.data, SzBytes(std::get<std::u16string>(d.value))) << Utf8(CString(d.key));
        }
    }
    // The password is empty here and is still expected as binary data. It has no row in kDefaults,
    // so its type is checked but not its bytes.
    EXPECT_EQ(Stored(u"Internet", u"strProxyPassword").type, REG_BINARY);
    // One value per item and nothing else: 92 in all.
    const std::pair<const char16_t*, int> counts[] = {{u"General", 20},   {u"RSS", 10},       {u"Skin", 1},
                                                      {u"Connection", 8}, {u"Downloads", 19}, {u"Uploads", 7},
                                                      {u"Torrent", 22},   {u"Internet", 5}};
    // The loop above looks up known names and would miss an extra value; the totals reveal it.
    // Internet counts 5 although the table has four rows for it, because the password is the
    // fifth.
    for (auto [section, count] : counts)
        EXPECT_EQ(CountValues(section), count) << Utf8(CString(section));
}

TEST_F(Settings, ChangedSettingsComeBackFromTheRegistry) {
    {
        // The inner scope destroys this object before the second one is created, so the values can
        // only return by way of the registry. Each value set here differs from its default;
        // otherwise a failed load would go unnoticed.
        COptions options;
        options.Downloads.MaxFiles = 9;
        options.Downloads.Filter = 8;
        options.Torrent.RSZ = 32768;
        options.General.dwFontName = u"DejaVu Sans";
        options.Downloads.Temp = u"\\Storage Card\\Temp";
        options.Internet.strProxyServer = u"proxy:3128";
        options.Save();
    }
    COptions options;
    options.Load();
    EXPECT_EQ(options.Downloads.MaxFiles, 9u);
    EXPECT_EQ(options.Downloads.Filter, 8u);
    EXPECT_EQ(options.Torrent.RSZ, 32768u);
    EXPECT_EQ(options.General.dwFontName, u"DejaVu Sans");
    EXPECT_EQ(options.Downloads.Temp, u"\\Storage Card\\Temp");
    EXPECT_EQ(options.Internet.strProxyServer, u"proxy:3128");
    EXPECT_EQ(options.Downloads.MaxRetries, 3u); // untouched items keep their defaults
}

// Each planted number or text differs from the default of its item, so a value wrongly accepted
// shows up. For RSZ the first four of the eight bytes read as 0x8000, or 32768, while the expected
// result stays 16384: a value that is too long is refused as a whole, not cut to size.
TEST_F(Settings, UnfitValuesKeepTheDefault) {
    Store(u"Downloads", u"MaxFiles", REG_SZ, SzBytes(u"7"));           // a number stored as text
    Store(u"Downloads", u"MaxRetries", REG_DWORD, {9, 0});             // two bytes
    Store(u"Downloads", u"MaxTransfers", REG_BINARY, {9, 0, 0, 0});    // another type
    Store(u"Torrent", u"RSZ", REG_DWORD, {0, 0x80, 0, 0, 0, 0, 0, 0}); // eight bytes
    Store(u"General", u"dwFontName", REG_DWORD, {1, 0, 0, 0});         // a text stored as a number
    Store(u"General", u"Language", REG_SZ, {0, 0});                    // only the null: an empty text
    Store(u"General", u"Storage", REG_SZ, {'S', 0, 'D', 0, 0}); // an odd size: the last unit is the null
    Store(u"General", u"dwSelTab", REG_DWORD, {9, 0, 0, 0});    // past the last view
    Store(u"General", u"dwFontSize", REG_DWORD, {20, 0, 0, 0}); // out of the menu's range, but usable

    COptions options;
    options.Load();
    EXPECT_EQ(options.Downloads.MaxFiles, 5u);
    EXPECT_EQ(options.Downloads.MaxRetries, 3u);
    EXPECT_EQ(options.Downloads.MaxTransfers, 10u);
    EXPECT_EQ(options.Torrent.RSZ, 16384u);
    EXPECT_EQ(options.General.dwFontName, u"Tahoma");
    // An empty text is a valid value and replaces the default "English"; it is not treated as
    // missing.
    EXPECT_EQ(options.General.Language, u"");
    // Five bytes make two whole units, S and D, and one byte left over. The second unit gives way
    // to the terminator, so S alone remains.
    EXPECT_EQ(options.General.Storage, u"S");
    // A view number that is too high is limited to the last one: 9 becomes 5, not the default 0.
    // The font size below is treated differently and keeps its stored 20.
    EXPECT_EQ(options.General.dwSelTab, 5u);
    EXPECT_EQ(options.General.dwFontSize, 20u);
}

TEST_F(Settings, TheProxyPasswordIsNeverStoredInTheClear) {
    {
        COptions options;
        options.Internet.strProxyPassword = u"hunter2-Secret";
        options.Save();
    }
    Read stored = Stored(u"Internet", u"strProxyPassword");
    EXPECT_EQ(stored.type, REG_BINARY);
    std::string file = RegistryFileText();
    // Finding the value's name shows that the flush reached the file and that the right text is
    // being searched. Without this check, the two searches that must find nothing would also
    // succeed on an empty file.
    EXPECT_NE(file.find("strProxyPassword"), std::string::npos);
    EXPECT_EQ(file.find("hunter2"), std::string::npos);
    // Binary data appears in the file as hexadecimal bytes, so a password stored unencrypted would
    // escape the plain search above. The pattern is "hun" with the low byte of each unit first: 68
    // 00, 75 00, 6e 00.
    EXPECT_EQ(file.find("68,00,75,00,6e,00"), std::string::npos); // nor as UTF-16 bytes

    COptions options;
    // A second object decrypts the stored value, which shows that the data is still usable and not
    // merely unreadable.
    options.Load();
    EXPECT_EQ(options.Internet.strProxyPassword, u"hunter2-Secret");
}

TEST_F(Settings, AnOldClearPasswordIsReadAndStoredEncryptedAtTheNextSave) {
    // The text form is planted directly because Save writes the password as REG_BINARY.
    Store(u"Internet", u"strProxyPassword", REG_SZ, SzBytes(u"old-pass"));
    COptions options;
    options.Load();
    EXPECT_EQ(options.Internet.strProxyPassword, u"old-pass");
    // The save reuses the same value name, so the encrypted data replaces the clear text and no
    // second copy stays behind in the file.
    options.Save();
    EXPECT_EQ(Stored(u"Internet", u"strProxyPassword").type, REG_BINARY);
    EXPECT_EQ(RegistryFileText().find("old-pass"), std::string::npos);
}

TEST_F(Settings, APasswordThatCannotBeDecryptedIsEmpty) {
    {
        COptions options;
        options.Internet.strProxyPassword = u"pass";
        options.Save();
    }
    Read stored = Stored(u"Internet", u"strProxyPassword");
    // Flipping one bit of the last byte leaves type and length intact, so the load can refuse the
    // value only by its content. The result must then be empty, not a damaged password.
    stored.data.back() ^= 1;
    Store(u"Internet", u"strProxyPassword", REG_BINARY, stored.data);
    COptions options;
    options.Load();
    EXPECT_EQ(options.Internet.strProxyPassword, u"");
}

TEST_F(Settings, WithoutAKeyThePasswordIsNotWrittenAtAll) {
    std::filesystem::path config = device.root().parent_path() / "broken";
    std::filesystem::create_directories(config);
    // The temporary stream closes at the end of this statement, so the key file is complete before
    // the save looks for it.
    std::ofstream(config / "protect.key") << "short"; // a key of the wrong size is never replaced
    // Replaces the folder chosen in SetUp, and must come before the save that needs the key;
    // TearDown clears the variable afterwards.
    setenv("BRISVANE_CONFIG_DIR", config.c_str(), 1);

    COptions options;
    options.Internet.strProxyPassword = u"hunter2";
    options.Save();
    // With no usable key the value is left out altogether, with no fallback to clear text, and the
    // failure does not stop the other items of the section from being saved.
    EXPECT_EQ(Stored(u"Internet", u"strProxyPassword").status, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Stored(u"Internet", u"strProxyUserName").status, ERROR_SUCCESS); // the others are saved
    EXPECT_EQ(RegistryFileText().find("hunter2"), std::string::npos);
}

TEST_F(Settings, UserAgent) {
    // theApp is shared by the whole process, so its version is kept here and put back at the end.
    // The checks in between are EXPECT and not ASSERT: a failing case must not return before the
    // version is restored.
    CString version = theApp.m_strVersion;
    theApp.m_strVersion = u"2.2.0.1";
    COptions options;
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"$", u"Sorrelin 2.2.0.1"}, {u"", u""}, {u"Mozilla/5.0", u"Mozilla/5.0"}};
    for (auto [setting, agent] : cases) {
        // The setting "$", which is also the default, expands to the program name and version.
        // Other texts are returned unchanged, and an empty one stays empty.
        options.General.strUserAgent = setting;
        EXPECT_EQ(options.GetUserAgent(), agent) << Utf8(CString(setting));
    }
    theApp.m_strVersion = version;
}

TEST_F(Settings, FormatSize) {
    COptions options;
    struct Case {
        QWORD value;
        // inK means the value already counts units of 1024, rate asks for a speed with "/s", and
        // whole drops the decimals.
        BOOL inK, rate, whole;
        // These go into General.bBytes and General.dwUnit. The rows that are not rates pass unit 2
        // and still range from B to EB, so the fixed unit matters for rates alone.
        DWORD bytes, unit;
        const char16_t* text;
    };
    // E is 2 to the power of 60, so 16 * E would overflow a QWORD; the largest value, ~QWORD(0),
    // lies just below it and is shown as 16 EB by rounding.
    const QWORD K = 1024, M = K * K, G = M * K, T = G * K, P = T * K, E = P * K;
    // Plain sizes show KB cut to a whole number (1536 gives 1 KB), MB with two decimals and GB
    // upwards with three; whole rounds instead, so 1.5 GB gives 2 GB. Rates are counted in bits:
    // 56 K is 56.00 Kb/s, or 56 / 8 = 7.00 KB/s when bytes are chosen, and in the smallest unit 56
    // * 1024 / 8 = 7168 B/s. Unit 0 picks the scale itself, so 3072 K becomes 3.00 Mb/s.
    const Case cases[] = {
        {0, FALSE, FALSE, FALSE, 1, 2, u"0 B"},
        {512, FALSE, FALSE, FALSE, 1, 2, u"512 B"},
        {1023, FALSE, FALSE, FALSE, 1, 2, u"1023 B"},
        {1536, FALSE, FALSE, FALSE, 1, 2, u"1 KB"},
        {M - 1, FALSE, FALSE, FALSE, 1, 2, u"1023 KB"},
        {M, FALSE, FALSE, FALSE, 1, 2, u"1.00 MB"},
        {M, FALSE, FALSE, TRUE, 1, 2, u"1 MB"},
        {G, FALSE, FALSE, FALSE, 1, 2, u"1.000 GB"},
        {3 * G / 2, FALSE, FALSE, TRUE, 1, 2, u"2 GB"},
        {T, FALSE, FALSE, FALSE, 1, 2, u"1.000 TB"},
        {P, FALSE, FALSE, FALSE, 1, 2, u"1.000 PB"},
        {E, FALSE, FALSE, FALSE, 1, 2, u"1.000 EB"},
        {~QWORD(0), FALSE, FALSE, TRUE, 1, 2, u"16 EB"},
        {M, TRUE, FALSE, FALSE, 1, 2, u"1.000 GB"}, // already in K: not divided again
        {5, TRUE, FALSE, FALSE, 1, 2, u"5 KB"},
        // Rates: bytes or bits, and the fixed units.
        {56, TRUE, TRUE, FALSE, 1, 2, u"7.00 KB/s"},
        {56, TRUE, TRUE, FALSE, 0, 2, u"56.00 Kb/s"},
        {56, TRUE, TRUE, FALSE, 0, 1, u"57344 b/s"},
        {56, TRUE, TRUE, FALSE, 1, 1, u"7168 B/s"},
        {1544, TRUE, TRUE, FALSE, 0, 3, u"1.51 Mb/s"},
        {56, TRUE, TRUE, FALSE, 0, 0, u"56 Kb/s"},
        {56, TRUE, TRUE, FALSE, 0, 7, u"56 Kb/s"}, // an unknown unit: automatic
        {3072, TRUE, TRUE, FALSE, 0, 0, u"3.00 Mb/s"},
        {800, FALSE, TRUE, FALSE, 1, 0, u"100 B/s"},
        {0, FALSE, TRUE, FALSE, 1, 2, u"0.00 KB/s"},
    };
    for (const Case& c : cases) {
        // Both settings are assigned for every row because the one options object is reused;
        // otherwise a row would inherit the unit of the row before.
        options.General.bBytes = c.bytes;
        options.General.dwUnit = c.unit;
        EXPECT_EQ(options.FormatSize(c.value, c.inK, c.rate, c.whole), c.text)
            << c.value << " inK " << c.inK << " rate " << c.rate << " bytes " << c.bytes << " unit "
            << c.unit;
    }
}

TEST_F(Settings, ParseSize) {
    COptions options;
    const QWORD K = 1024, M = K * K;
    // With the rate flag the result is in bits per second, and the case of the letter B decides:
    // 7.00 KB/s is 7 * 1024 * 8 = 57344, the same as 56 Kb/s. Reading back a formatted text gives
    // the rounded number, so 1.51 Mb/s is 1583349 and not the 1544 * 1024 = 1581056 it may have
    // come from. 15 EB still fits, while 16 EB is exactly 2 to the power of 64, one past the
    // largest QWORD, and is refused with 0.
    const std::tuple<const char16_t*, BOOL, QWORD> cases[] = {
        {u"7.00 KB/s", TRUE, 57344},
        {u"56 Kb/s", TRUE, 57344},
        {u"56.00 Kb/s", TRUE, 57344},
        {u"56 kbps", TRUE, 57344},
        {u"1.51 Mb/s", TRUE, QWORD(1.51 * M)},
        {u"512 B", FALSE, 512},
        {u"1.5 M", FALSE, 3 * M / 2},
        {u"1.000 GB", FALSE, K * M},
        {u"\u200E3 KB", FALSE, 3 * K},
        {u"  42  ", FALSE, 42},
        {u"100 bytes", FALSE, 100},
        {u"1e3", FALSE, 1000},
        {u"15 EB", FALSE, 15 * M * M * M},
        // Refused: no number, a sign, nothing a rate can be read in, a unit
        // that is none, and a value past 64 bits.
        {u"abc", FALSE, 0},
        {u"MAX KB/s", TRUE, 0},
        {u"", FALSE, 0},
        {u"56 K", TRUE, 0},
        {u"-5", FALSE, 0},
        {u"inf", FALSE, 0},
        {u"nan", FALSE, 0},
        {u"1Kk", FALSE, 0},
        {u"5 X", FALSE, 0},
        {u"16 EB", FALSE, 0},
        {u"1e300 B", FALSE, 0},
    };
    for (auto [text, rate, value] : cases)
        EXPECT_EQ(options.ParseSize(text, rate), value) << Utf8(CString(text)) << " rate " << rate;
    // A null text is refused like an unreadable one, with 0.
    EXPECT_EQ(options.ParseSize(nullptr), 0u);
}

} // namespace
