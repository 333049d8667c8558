#include "platform/registry/data_protection.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/localmem.h"
#include "tests/support/temp_device.h"

namespace {

// Points the key folder at a fresh temporary folder for one test.
class DataProtection : public ::testing::Test {
protected:
    void SetUp() override { UseKeyFolder(device.root().parent_path() / "config" / "brisvane"); }
    void TearDown() override { unsetenv("BRISVANE_CONFIG_DIR"); }

    void UseKeyFolder(const std::filesystem::path& dir) {
        keyDir = dir;
        setenv("BRISVANE_CONFIG_DIR", dir.c_str(), 1);
    }

    static std::vector<BYTE> Protect(const std::string& plain, const std::string& entropy = "") {
        DATA_BLOB in{static_cast<DWORD>(plain.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
        DATA_BLOB salt{static_cast<DWORD>(entropy.size()),
                       reinterpret_cast<BYTE*>(const_cast<char*>(entropy.data()))};
        DATA_BLOB out;
        EXPECT_TRUE(CryptProtectData(&in, u"proxy", entropy.empty() ? nullptr : &salt, nullptr, nullptr,
                                     CRYPTPROTECT_UI_FORBIDDEN, &out));
        std::vector<BYTE> blob(out.pbData, out.pbData + out.cbData);
        LocalFree(out.pbData);
        return blob;
    }

    // The plain text, or nullopt with the error.
    static std::optional<std::string> Unprotect(std::vector<BYTE> blob, const std::string& entropy = "",
                                                DWORD* error = nullptr) {
        DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.data()};
        DATA_BLOB salt{static_cast<DWORD>(entropy.size()),
                       reinterpret_cast<BYTE*>(const_cast<char*>(entropy.data()))};
        DATA_BLOB out;
        LPWSTR description = nullptr;
        if (!CryptUnprotectData(&in, &description, entropy.empty() ? nullptr : &salt, nullptr, nullptr, 0,
                                &out)) {
            if (error)
                *error = GetLastError();
            EXPECT_EQ(description, nullptr);
            return std::nullopt;
        }
        EXPECT_EQ(std::u16string(description), u"proxy");
        LocalFree(description);
        std::string plain(reinterpret_cast<char*>(out.pbData), out.cbData);
        LocalFree(out.pbData);
        return plain;
    }

    testsupport::TempDevice device;
    std::filesystem::path keyDir;
};

TEST_F(DataProtection, RoundTripsAndHidesThePlainText) {
    for (std::string plain : {std::string(), std::string("s3cret password"), std::string(5000, '\x7f')}) {
        std::vector<BYTE> blob = Protect(plain);
        EXPECT_EQ(std::string(blob.begin(), blob.end()).find("s3cret"), std::string::npos);
        EXPECT_EQ(Unprotect(blob), plain);
        // A fresh nonce each time: the same text never protects the same way twice.
        EXPECT_NE(Protect(plain), blob);
    }
    EXPECT_EQ(Unprotect(Protect("salted", "entropy"), "entropy"), "salted");
}

TEST_F(DataProtection, KeyIsTheUsersOwn) {
    Protect("x");
    struct stat info {};
    ASSERT_EQ(stat((keyDir / "protect.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    ASSERT_EQ(stat(keyDir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The key lives outside the device.
    EXPECT_EQ(keyDir.string().find(device.root().string()), std::string::npos);

    // A key others can read is closed off again when it is next used.
    chmod((keyDir / "protect.key").c_str(), 0644);
    Protect("y");
    ASSERT_EQ(stat((keyDir / "protect.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(DataProtection, AnyChangeIsDetected) {
    std::vector<BYTE> blob = Protect("s3cret password");
    for (size_t i = 0; i < blob.size(); ++i) {
        std::vector<BYTE> changed = blob;
        changed[i] ^= 0x01;
        DWORD error = 0;
        EXPECT_EQ(Unprotect(changed, "", &error), std::nullopt) << "byte " << i;
        EXPECT_EQ(error, ERROR_INVALID_DATA) << "byte " << i;
    }
    for (size_t cut : {size_t{0}, size_t{3}, blob.size() - 1}) {
        std::vector<BYTE> shorter(blob.begin(), blob.begin() + static_cast<long>(cut));
        EXPECT_EQ(Unprotect(shorter), std::nullopt) << "cut at " << cut;
    }
    std::vector<BYTE> longer = blob;
    longer.push_back(0);
    EXPECT_EQ(Unprotect(longer), std::nullopt);
    EXPECT_EQ(Unprotect(blob, "other entropy"), std::nullopt);
    EXPECT_EQ(Unprotect(Protect("salted", "entropy")), std::nullopt);
}

TEST_F(DataProtection, AnotherUsersKeyCannotRead) {
    std::vector<BYTE> blob = Protect("s3cret");
    UseKeyFolder(keyDir.parent_path() / "someone-else");
    DWORD error = 0;
    EXPECT_EQ(Unprotect(blob, "", &error), std::nullopt);
    EXPECT_EQ(error, ERROR_INVALID_DATA);
}

TEST_F(DataProtection, RefusesMissingBlobsAndABrokenKey) {
    DATA_BLOB out;
    EXPECT_FALSE(CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    DATA_BLOB in{4, nullptr};
    EXPECT_FALSE(CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    std::vector<BYTE> blob = Protect("s3cret");
    // A damaged key is kept (it may still be mended) and nothing is protected
    // with a key of the wrong size.
    std::filesystem::resize_file(keyDir / "protect.key", 16);
    BYTE plain[] = {1, 2, 3};
    DATA_BLOB data{3, plain};
    EXPECT_FALSE(CryptProtectData(&data, nullptr, nullptr, nullptr, nullptr, 0, &out));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(std::filesystem::file_size(keyDir / "protect.key"), 16u);
}

} // namespace
