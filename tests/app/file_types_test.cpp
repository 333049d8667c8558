/*
 * Tests when CBrisvaneApp::RegisterShellFileTypes() writes the types for .torrent and .opml files,
 * and what it writes. SetDefault() and Default() write and read the default values under
 * HKEY_CLASSES_ROOT. Each case prepares a registry on a fresh device, calls the method once, and
 * compares both its result and the keys it left.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/BrisvaneApp.h"
#include "platform/core/utf8.h"
#include "platform/registry/registry.h"
#include "tests/platform/registry/registry_helpers.h"
#include "tests/support/temp_device.h"

using namespace regtest;

namespace {

// What the application must register: its own path in quotes, then the opened file, for which the
// shell puts the path in place of %1.
const char16_t* const kCommand = u"\"\\Program Files\\Brisvane\\Brisvane.exe\" \"%1\"";
const char16_t* const kIcon = u"\\Program Files\\Brisvane\\Brisvane.exe,-128";

// Returns nothing because the ASSERT macros need a void function. A failure ends just this helper,
// not the test that called it.
void SetDefault(const std::u16string& path, const std::u16string& text) {
    HKEY key = Create(HKEY_CLASSES_ROOT, path.c_str());
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(Set(key, nullptr, REG_SZ, SzBytes(text)), ERROR_SUCCESS);
    RegCloseKey(key);
}

// Gives no value when the key is missing, the read fails, the type is not REG_SZ, or the data is
// too short for even a terminator.
std::optional<std::u16string> Default(const std::u16string& path) {
    HKEY key = Open(HKEY_CLASSES_ROOT, path.c_str());
    if (!key)
        return std::nullopt;
    Read r = Get(key, nullptr);
    RegCloseKey(key);
    if (r.status != ERROR_SUCCESS || r.type != REG_SZ || r.data.size() < 2)
        return std::nullopt;
    // The stored size is in bytes and includes the terminator: "opmlfile" takes 18 bytes, and 18 /
    // 2 - 1 gives its 8 characters.
    return std::u16string(reinterpret_cast<const char16_t*>(r.data.data()), r.data.size() / 2 - 1);
}

TEST(FileTypes, AnEmptyRegistryGetsBothTypes) {
    testsupport::TempDevice device;
    CBrisvaneApp app;
    EXPECT_TRUE(app.RegisterShellFileTypes());
    EXPECT_EQ(Default(u".torrent"), u"torrentfile");
    EXPECT_EQ(Default(u"torrentfile"), u"Torrent File");
    EXPECT_NE(Open(HKEY_CLASSES_ROOT, u"torrentfile\\shell\\Open"), nullptr);
    EXPECT_EQ(Default(u"torrentfile\\shell\\Open\\command"), kCommand);
    EXPECT_EQ(Default(u"torrentfile\\DefaultIcon"), kIcon);
    EXPECT_EQ(Default(u".opml"), u"opmlfile");
    EXPECT_EQ(Default(u"opmlfile"), u"Channel List File");
    EXPECT_EQ(Default(u"opmlfile\\shell\\Open\\command"), kCommand);
    EXPECT_EQ(Default(u"opmlfile\\DefaultIcon"), kIcon);
    EXPECT_FALSE(app.RegisterShellFileTypes()); // now intact: nothing written
}

TEST(FileTypes, WhenATypeIsWrittenAgain) {
    const std::u16string other = u"\"\\Windows\\other.exe\" \"%1\"";
    const std::u16string tooLong = u"\"\\" + std::u16string(300, u'x') + u"\" \"%1\"";
    struct Case {
        const char* what;
        std::optional<std::u16string> torrent, torrentCommand, opml, opmlCommand;
        bool torrentWritten, opmlWritten;
    };
    // A readable command of another program, or an extension naming another type, causes a
    // rewrite; a missing or overlong command does not. A missing .opml entry is filled in only
    // when the torrent type is written in the same call.
    const std::vector<Case> cases = {
        {"intact", u"torrentfile", kCommand, u"opmlfile", kCommand, false, false},
        {"torrent opened by another program", u"torrentfile", other, u"opmlfile", kCommand, true, false},
        {"torrent names another type", u"bittorrent", kCommand, u"opmlfile", kCommand, true, false},
        {"torrent empty", u"", kCommand, u"opmlfile", kCommand, true, false},
        {"torrent command missing", u"torrentfile", std::nullopt, u"opmlfile", std::nullopt, false, false},
        {"command longer than can be read", u"torrentfile", tooLong, u"opmlfile", tooLong, false, false},
        {"opml missing, torrent intact", u"torrentfile", kCommand, std::nullopt, std::nullopt, false, false},
        {"both missing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, true, true},
        {"opml missing, torrent rewritten", u"torrentfile", other, std::nullopt, std::nullopt, true, true},
        {"opml opened by another program", u"torrentfile", kCommand, u"opmlfile", other, false, true},
    };
    for (const Case& c : cases) {
        testsupport::TempDevice device;
        if (c.torrent)
            SetDefault(u".torrent", *c.torrent);
        // A marker in place of the description: it survives when the type is left alone and
        // becomes "Torrent File" when the type is written.
        SetDefault(u"torrentfile", u"kept");
        if (c.torrentCommand)
            SetDefault(u"torrentfile\\shell\\Open\\command", *c.torrentCommand);
        if (c.opml)
            SetDefault(u".opml", *c.opml);
        SetDefault(u"opmlfile", u"kept");
        if (c.opmlCommand)
            SetDefault(u"opmlfile\\shell\\Open\\command", *c.opmlCommand);

        CBrisvaneApp app;
        // One result covers both types: true as soon as either of them was written.
        EXPECT_EQ(app.RegisterShellFileTypes(), c.torrentWritten || c.opmlWritten) << c.what;
        EXPECT_EQ(Default(u"torrentfile"), c.torrentWritten ? u"Torrent File" : u"kept") << c.what;
        EXPECT_EQ(Default(u"opmlfile"), c.opmlWritten ? u"Channel List File" : u"kept") << c.what;
        // Also covers the cases that began with another program's command, which must have been
        // replaced.
        if (c.torrentWritten) {
            EXPECT_EQ(Default(u"torrentfile\\shell\\Open\\command"), kCommand) << c.what;
        }
    }
}

} // namespace
