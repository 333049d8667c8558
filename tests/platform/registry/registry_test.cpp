#include "platform/registry/registry.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/platform/registry/registry_helpers.h"
#include "tests/support/temp_device.h"

using namespace regtest;

namespace {

class Registry : public ::testing::Test {
protected:
    testsupport::TempDevice device;
};

TEST_F(Registry, CreateOpensExistingAndTellsWhich) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Corvessa\\Brisvane\\General", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // Names compare without case; the parents were made on the way.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"SOFTWARE\\corvessa\\BRISVANE\\general\\", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"software\\Corvessa", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(Registry, OpenAndPathErrors) {
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"\\Software", 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"a\\\\b", 0, nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_BAD_PATHNAME);
    std::u16string longName(256, u'x');
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, longName.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"x", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);

    HKEY bogus = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x7777));
    EXPECT_EQ(RegOpenKeyEx(bogus, u"x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueEx(bogus, u"v", 0, REG_DWORD, nullptr, 0), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
    // The roots need no closing, and closing them does no harm.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST_F(Registry, RootsAreSeparate) {
    HKEY user = Create(HKEY_CURRENT_USER, u"Software\\Shared");
    ASSERT_EQ(Set(user, u"v", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    RegCloseKey(user);
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software\\Shared"), nullptr);
    EXPECT_EQ(Open(HKEY_CLASSES_ROOT, u"Software\\Shared"), nullptr);
}

// Sizes as callers count them: a REG_SZ is (length + 1) * 2 bytes.
TEST_F(Registry, QueryAnswersTypeAndSizeBeforeData) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Test");
    ASSERT_EQ(Set(key, u"Name", REG_SZ, SzBytes(u"Tahoma")), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueEx(key, u"name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 14u);

    BYTE small[6] = {};
    size = sizeof small;
    EXPECT_EQ(RegQueryValueEx(key, u"Name", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 14u);

    BYTE room[32] = {};
    size = sizeof room;
    EXPECT_EQ(RegQueryValueEx(key, u"Name", nullptr, nullptr, room, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 14u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(room)), u"Tahoma");

    EXPECT_EQ(RegQueryValueEx(key, u"Name", nullptr, &type, room, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueEx(key, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(Registry, ValuesReplaceDeleteAndDefault) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Test");
    ASSERT_EQ(Set(key, u"MaxFiles", REG_DWORD, {5, 0, 0, 0}), ERROR_SUCCESS);
    // Setting again under another case replaces the value and its type.
    ASSERT_EQ(Set(key, u"MAXFILES", REG_SZ, SzBytes(u"5")), ERROR_SUCCESS);
    Read r = Get(key, u"maxfiles");
    EXPECT_EQ(r.type, REG_SZ);
    EXPECT_EQ(r.data, SzBytes(u"5"));

    // NULL and "" both name the default value.
    ASSERT_EQ(Set(key, nullptr, REG_SZ, SzBytes(u"torrentfile")), ERROR_SUCCESS);
    EXPECT_EQ(Get(key, u"").data, SzBytes(u"torrentfile"));

    // An empty value is a value.
    ASSERT_EQ(RegSetValueEx(key, u"Empty", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
    r = Get(key, u"Empty");
    EXPECT_EQ(r.status, ERROR_SUCCESS);
    EXPECT_TRUE(r.data.empty());
    EXPECT_EQ(RegSetValueEx(key, u"Bad", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);

    EXPECT_EQ(RegDeleteValue(key, u"maxFiles"), ERROR_SUCCESS);
    EXPECT_EQ(Get(key, u"MaxFiles").status, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(key, u"MaxFiles"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(Registry, EnumeratesValuesInOrderAndKeysByName) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Corvessa\\Brisvane\\Delete");
    const char16_t* paths[] = {u"\\Brisvane\\b.bin", u"\\Brisvane\\a.bin", u"\\Brisvane\\c.bin"};
    for (auto* path : paths)
        ASSERT_EQ(Set(key, path, REG_SZ, SzBytes(u"")), ERROR_SUCCESS);

    WCHAR name[MAX_PATH];
    for (DWORD i = 0; i < 3; ++i) {
        DWORD length = MAX_PATH, type = 0, size = 0;
        ASSERT_EQ(RegEnumValue(key, i, name, &length, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(std::u16string(name), paths[i]);
        EXPECT_EQ(length, std::u16string(paths[i]).size());
        EXPECT_EQ(type, REG_SZ);
        EXPECT_EQ(size, 2u);
    }
    DWORD length = MAX_PATH;
    EXPECT_EQ(RegEnumValue(key, 3, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    length = 5; // "\Brisvane\b.bin" does not fit
    EXPECT_EQ(RegEnumValue(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    RegCloseKey(key);

    HKEY classes = HKEY_CLASSES_ROOT;
    for (auto* sub : {u"torrentfile", u".torrent", u"OpmlFile", u".opml"})
        RegCloseKey(Create(classes, sub));
    std::u16string seen;
    FILETIME written;
    for (DWORD i = 0;; ++i) {
        length = MAX_PATH;
        LONG status = RegEnumKeyEx(classes, i, name, &length, nullptr, nullptr, nullptr, &written);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(status, ERROR_SUCCESS);
        EXPECT_NE(written.dwHighDateTime, 0u);
        seen += std::u16string(name) + u" ";
    }
    EXPECT_EQ(seen, u".opml .torrent OpmlFile torrentfile ");
}

TEST_F(Registry, DeleteKeyTakesItsSubkeysAndStalesHandles) {
    HKEY inner = Create(HKEY_CLASSES_ROOT, u"torrentfile\\shell\\Open\\command");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, u"torrentfile\\shell"), ERROR_SUCCESS);
    EXPECT_EQ(Open(HKEY_CLASSES_ROOT, u"torrentfile\\shell\\Open"), nullptr);
    EXPECT_NE(Open(HKEY_CLASSES_ROOT, u"torrentfile"), nullptr);

    EXPECT_EQ(Set(inner, nullptr, REG_SZ, SzBytes(u"x")), ERROR_KEY_DELETED);
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKeyEx(inner, u"more", 0, nullptr, 0, 0, nullptr, &child, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(inner), ERROR_SUCCESS);

    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, u"torrentfile\\shell"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, u""), ERROR_INVALID_PARAMETER);
}

} // namespace
