// A fresh device with the settings' folders, and the feed manager's tree
// emptied, for one test of the feed reader.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/Options.h"
#include "net/Transfers.h"
#include "platform/core/utf8.h"
#include "platform/fs/cfile.h"
#include "platform/fs/folder.h"
#include "rss/RSSManager.h"
#include "tests/support/log_file.h"
#include "tests/support/temp_device.h"

// Texts show as UTF-8 in the tests' messages.
inline std::ostream& operator<<(std::ostream& out, const CString& text) {
    return out << '"' << platform::ToUtf8(text) << '"';
}

// A fixture file of tests/rss/fixtures: its host path, and its bytes.
inline std::string FixturePath(const char* name) {
    return std::string(BRISVANE_TEST_DIR) + "/fixtures/" + name;
}
inline std::string Fixture(const char* name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class FeedDevice : public ::testing::Test {
protected:
    FeedDevice() {
        // The folders that the settings' set-up made on the device of the start.
        for (LPCTSTR folder : {u"\\Brisvane", u"\\Brisvane\\Data", u"\\Brisvane\\Data\\Rss",
                               u"\\Program Files", u"\\Program Files\\Brisvane"})
            CreateDirectory(folder, nullptr);
        Options.Load();
        // Log lines go to the log file, without time stamps, for the tests that read it.
        Options.General.bGenerateLog = TRUE;
        Options.General.bShowTimeStamp = FALSE;
        // Queued sites wait: the fetch pump starts nothing unless a test lets it.
        Options.RSS.dwRM = 0;
        ResetManager();
    }
    ~FeedDevice() override {
        ResetManager();
        // With nothing pending, the Transfers thread that a queued site started ends.
        Transfers.StopThread();
    }

    static void ResetManager() {
        RSSManager.m_pRoot->DeleteChildren();
        RSSManager.m_pRoot->m_sName = u"Brisvane";
        RSSManager.m_pCurrentGroup = RSSManager.m_pRoot.get();
        RSSManager.m_pCurrentSite = RSSManager.m_pBlankSite.get();
        RSSManager.m_bSiteOpen = FALSE;
        RSSManager.m_pPending.RemoveAll();
        RSSManager.m_pDownloading.RemoveAll();
        RSSManager.m_pNewsSite = std::make_unique<CRSSSite>(nullptr);
        RSSManager.m_pGuideSite = std::make_unique<CRSSSite>(nullptr);
        RSSManager.m_nSortColumn = 0;
        for (DWORD& direction : RSSManager.m_nDirection)
            direction = 1;
        RSSManager.m_bSitesFirst = TRUE;
        RSSManager.m_sDateText.Empty();
        RSSManager.m_sLoadedGroup.Empty();
        RSSManager.m_sLoadedSite.Empty();
        RSSManager.m_sStateFile.Empty();
        RSSManager.m_bTerminating = FALSE;
    }

    // The tree's root, and children added to a group under unique names.
    static CRSSGroup* Root() { return RSSManager.m_pRoot.get(); }
    static CRSSSite* AddSite(CRSSGroup* group, LPCTSTR name) {
        auto* site = new CRSSSite(group);
        site->m_sName = name;
        group->AddSite(site);
        return site;
    }
    static CRSSGroup* AddGroup(CRSSGroup* group, LPCTSTR name) {
        auto* child = new CRSSGroup(group, name);
        group->AddGroup(child);
        return child;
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
