// The feed settings dialog: the settings shown and saved, values out of
// range refused, and the purge of expired cache files, which deletes only
// old files directly inside the cache folders and never the built-in sites'.
#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/Options.h"
#include "res/resource.h"
#include "rss/RSSSetting.h"
#include "tests/rss/feed_dialog.h"
#include "ui/CoolInterface.h"

// Sets known values in the global Options.RSS before each test, then works the real dialog from
// inside its modal loop. A dialog test lists its actions as lambdas in ModalSteps before calling
// DoModal, because DoModal does not return until one of them closes the window. What the dialog
// left behind in Options or on the device is checked after that, along with steps.Finished(),
// which shows that the list was used up. The purge tests lay out files of chosen ages first and
// then look at which ones still exist.
class RssSettingTest : public FeedDialogTest {
protected:
    RssSettingTest() {
        Options.RSS.dwQueueMax = 50;
        Options.RSS.dwRM = 5;
        Options.RSS.bCacheData = TRUE;
        Options.RSS.bVIP = FALSE;
        Options.RSS.dwCachedExpired = 5;
    }

    // A device file made the days ago (its creation and write times).
    void MakeFile(const CString& path, int daysOld) {
        // The file is written before its time is set back, since writing it afterwards would make
        // it new again.
        WriteDeviceFile(path, "x");
        std::filesystem::path host = device.root();
        // The leading backslash has to go: once turned into a slash it would make the path
        // absolute, and appending that would drop the device root. So "\Temp\old.txt" becomes
        // "Temp/old.txt" below the root.
        CString relative = path.Mid(1);
        relative.Replace(u"\\", u"/");
        host /= platform::ToUtf8(relative);
        std::filesystem::last_write_time(host, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::hours(24 * daysOld));
    }
    // True for folders as well as files, which the check on the "keep" folder relies on.
    static bool Exists(const CString& path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }
};

TEST_F(RssSettingTest, ShowsTheSettingsAndOkWritesAndSavesThem) {
    CRSSSetting dialog;
    ModalSteps steps{[&](HWND d) {
                         EXPECT_EQ(TextOf(d), u"RSS Setting");
                         const struct {
                             int id;
                             const char16_t* text;
                         } shown[] = {
                             {IDC_RSSSET_QUEUES, u"50"},
                             {IDC_RSSSET_REQUESTS, u"5"},
                             {IDC_RSSSET_DAYS, u"5"},
                             {IDC_RSSSET_QUEUES_LABEL, u"Max. Queues ( 1 - 100 )"},
                             {IDC_RSSSET_REQUESTS_LABEL, u"Max. Requests ( 1 - 10 )"},
                             {IDC_RSSSET_CACHE, u"Cache"},
                             {IDC_RSSSET_VIP, u"View in place"},
                             {IDC_RSSSET_PURGE, u"Purge Expire"},
                         };
                         for (const auto& s : shown)
                             EXPECT_EQ(ItemText(d, s.id), s.text) << s.id;
                         EXPECT_TRUE(IsChecked(d, IDC_RSSSET_CACHE));
                         EXPECT_FALSE(IsChecked(d, IDC_RSSSET_VIP));
                         // The fields that take typing use the normal font; the labels, check
                         // boxes and button use the bold one.
                         const HFONT normal = static_cast<HFONT>(CoolInterface.m_fntNormal.m_hObject);
                         const HFONT bold = static_cast<HFONT>(CoolInterface.m_fntBold.m_hObject);
                         for (int id : {IDC_RSSSET_QUEUES, IDC_RSSSET_REQUESTS, IDC_RSSSET_DAYS})
                             EXPECT_EQ(ItemFont(d, id), normal) << id;
                         for (int id : {IDC_RSSSET_QUEUES_LABEL, IDC_RSSSET_REQUESTS_LABEL, IDC_RSSSET_CACHE,
                                        IDC_RSSSET_VIP, IDC_RSSSET_PURGE})
                             EXPECT_EQ(ItemFont(d, id), bold) << id;
                         EXPECT_TRUE(SaveScreenshot(driver, "feed_rss_setting.png"));
                         // 100, 1 and 60 are themselves limits of their ranges, so this also shows
                         // that the limits are accepted.
                         TypeInto(d, IDC_RSSSET_QUEUES, u"100");
                         TypeInto(d, IDC_RSSSET_REQUESTS, u"1");
                         TypeInto(d, IDC_RSSSET_DAYS, u"60");
                         // A click toggles: the cache box goes from checked to unchecked and the
                         // other from unchecked to checked, so mixing up the two would be noticed.
                         Click(d, IDC_RSSSET_CACHE);
                         Click(d, IDC_RSSSET_VIP);
                     },
                     [&](HWND d) { PostMessage(d, WM_COMMAND, IDOK, 0); }};
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(Options.RSS.dwQueueMax, 100u);
    EXPECT_EQ(Options.RSS.dwRM, 1u);
    EXPECT_EQ(Options.RSS.dwCachedExpired, 60u);
    EXPECT_FALSE(Options.RSS.bCacheData);
    EXPECT_TRUE(Options.RSS.bVIP);
    // Saved: the registry gives them back.
    Options.RSS.dwQueueMax = 7;
    Options.RSS.dwCachedExpired = 7;
    Options.RSS.bVIP = FALSE;
    // The values in memory were changed first; otherwise the checks below would pass even if Load
    // read nothing.
    Options.Load();
    EXPECT_EQ(Options.RSS.dwQueueMax, 100u);
    EXPECT_EQ(Options.RSS.dwCachedExpired, 60u);
    EXPECT_TRUE(Options.RSS.bVIP);
}

TEST_F(RssSettingTest, AValueOutOfRangeIsRefusedAndTheDialogStaysOpen) {
    struct Case {
        int id;
        const char16_t* typed;
        const char16_t* told;
    };
    // Each field is tried just below and just above its range, for example 0 and 101 for 1 to 100.
    const Case cases[] = {
        {IDC_RSSSET_QUEUES, u"0", u"Please enter an integer between 1 and 100."},
        {IDC_RSSSET_QUEUES, u"101", u"Please enter an integer between 1 and 100."},
        {IDC_RSSSET_REQUESTS, u"0", u"Please enter an integer between 1 and 10."},
        {IDC_RSSSET_REQUESTS, u"11", u"Please enter an integer between 1 and 10."},
        {IDC_RSSSET_DAYS, u"0", u"Please enter an integer between 1 and 60."},
        {IDC_RSSSET_DAYS, u"61", u"Please enter an integer between 1 and 60."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A new dialog for each case starts from the valid settings 50, 5 and 5, so the typed
        // field is the only one that can be refused.
        CRSSSetting dialog;
        CString told;
        ModalSteps steps{[&](HWND d) {
                             TypeInto(d, c.id, c.typed);
                             // Posted, not sent: OK brings up a message box, and a sent message
                             // would not return until that box closed, leaving this step unable to
                             // end and let the next one answer it.
                             PostMessage(d, WM_COMMAND, IDOK, 0);
                         },
                         [&](HWND box) {
                             told = MessageBoxText(box);
                             PostMessage(box, WM_COMMAND, IDOK, 0);
                         },
                         [&](HWND d) {
                             EXPECT_EQ(TextOf(d), u"RSS Setting"); // still open
                             // The focus is back on the refused field, so it can be corrected at
                             // once.
                             EXPECT_EQ(GetFocus(), GetDlgItem(d, c.id));
                             PostMessage(d, WM_COMMAND, IDCANCEL, 0);
                         }};
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(steps.Finished());
        EXPECT_EQ(told, c.told);
        // All three settings are checked, as a refusal must not save the valid fields either.
        EXPECT_EQ(Options.RSS.dwQueueMax, 50u);
        EXPECT_EQ(Options.RSS.dwRM, 5u);
        EXPECT_EQ(Options.RSS.dwCachedExpired, 5u);
    }
}

TEST_F(RssSettingTest, PurgeDeletesOnlyExpiredFilesInTheCacheFolders) {
    const CString cache = Options.RSS.strCachePath;
    const CString images = Options.RSS.strImageCachePath;
    CreateDirectory(cache + u"\\Temp", nullptr);
    CreateDirectory(cache + u"\\keep", nullptr);
    // The keys are upper case while some file names below are lower case, so the built-in sites'
    // files are kept only if case is ignored.
    RSSManager.m_pNewsSite->m_sFileKey = u"{NEWS}";
    RSSManager.m_pGuideSite->m_sFileKey = u"{GUIDE}";
    struct File {
        CString path;
        int daysOld;
        bool stays;
    };
    // Against the saved limit of 5 days, the files in Temp lie a day to either side: 6 days old
    // goes, 4 days old stays.
    const File files[] = {
        {images + u"\\old.png", 10, false},
        {images + u"\\new.png", 1, true},
        {cache + u"\\Temp\\old.vrnf", 6, false},
        {cache + u"\\Temp\\new.vrnf", 4, true},
        {cache + u"\\old.vrnf", 30, false},
        {cache + u"\\old.dat", 30, false},
        {cache + u"\\new.dat", 2, true},
        // The built-in sites' read lists and news files, whatever their age.
        {cache + u"\\{news}.dat", 300, true},
        {cache + u"\\{NEWS}.vrnf", 300, true},
        {cache + u"\\{GUIDE}.DAT", 300, true},
        {cache + u"\\{guide}.vrnf", 300, true},
        // Neither a subfolder nor anything outside the cache folders.
        {cache + u"\\keep\\old.vrnf", 30, true},
        {u"\\Brisvane\\Data\\Rss\\old.txt", 30, true},
        {u"\\old.txt", 30, true},
    };
    for (const File& f : files)
        MakeFile(f.path, f.daysOld);

    // Days typed but refused by OK do not count: the saved 5 days do.
    CRSSSetting dialog;
    // Had the typed 0 been used as the limit, the files 1, 2 and 4 days old would be gone too.
    ModalSteps steps{[&](HWND d) {
                         TypeInto(d, IDC_RSSSET_DAYS, u"0");
                         PostMessage(d, WM_COMMAND, IDOK, 0);
                     },
                     [&](HWND box) { PostMessage(box, WM_COMMAND, IDOK, 0); },
                     [&](HWND d) { Click(d, IDC_RSSSET_PURGE); },
                     [&](HWND d) { PostMessage(d, WM_COMMAND, IDCANCEL, 0); }};
    // The dialog is cancelled, yet the deletions stand: the purge acts on the click and does not
    // wait for OK.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(steps.Finished());
    for (const File& f : files)
        EXPECT_EQ(Exists(f.path), f.stays) << platform::ToUtf8(f.path);
    EXPECT_TRUE(Exists(cache + u"\\keep"));
}

TEST_F(RssSettingTest, PurgeWithoutCacheFoldersDeletesNothing) {
    CreateDirectory(u"\\Temp", nullptr);
    // At 30 days against a limit of 1, neither file is spared by its age.
    MakeFile(u"\\old.txt", 30);
    MakeFile(u"\\Temp\\old.txt", 30);
    // Options outlives this test, so the folders are put back right after the purge, before any
    // check.
    const CString cache = Options.RSS.strCachePath;
    const CString images = Options.RSS.strImageCachePath;
    Options.RSS.strCachePath = u"";
    Options.RSS.strImageCachePath = u"";
    CRSSSetting::PurgeCache(1);
    Options.RSS.strCachePath = cache;
    Options.RSS.strImageCachePath = images;
    EXPECT_TRUE(Exists(u"\\old.txt"));
    EXPECT_TRUE(Exists(u"\\Temp\\old.txt"));
}
