// A fresh device with the settings' folders, and the feed manager's tree
// emptied, for one test of the feed reader.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "app/Options.h"
#include "platform/fs/cfile.h"
#include "platform/fs/folder.h"
#include "rss/RSSManager.h"
#include "tests/support/temp_device.h"

class FeedDevice : public ::testing::Test {
protected:
    FeedDevice() {
        // The folders that the settings' set-up made on the device of the start.
        for (LPCTSTR folder : {u"\\Brisvane", u"\\Brisvane\\Data", u"\\Brisvane\\Data\\Rss",
                               u"\\Program Files", u"\\Program Files\\Brisvane"})
            CreateDirectory(folder, nullptr);
        Options.Load();
        ResetManager();
    }
    ~FeedDevice() override { ResetManager(); }

    static void ResetManager() {
        RSSManager.m_pRoot->DeleteChildren();
        RSSManager.m_pCurrentGroup = RSSManager.m_pRoot.get();
        RSSManager.m_pCurrentSite = RSSManager.m_pBlankSite.get();
        RSSManager.m_bSiteOpen = FALSE;
        RSSManager.m_pPending.RemoveAll();
        RSSManager.m_pDownloading.RemoveAll();
    }

    // A device file's bytes: written whole, or read ("" when it cannot be read).
    static void WriteDeviceFile(const CString& path, const std::string& bytes) {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    static std::string ReadDeviceFile(const CString& path) {
        CFile file;
        if (!file.Open(path, CFile::modeRead))
            return std::string();
        std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
        bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
        return bytes;
    }

    testsupport::TempDevice device;
};
