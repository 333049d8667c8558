// The storage selection: main memory and the storage cards in the list, the
// data folders' files moved to the chosen storage with the settings after
// them, and a move that cannot finish leaving everything where it was.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "app/Registry.h"
#include "dialog_steps.h"
#include "net/Network.h"
#include "net/Transfers.h"
#include "option_settings.h"
#include "platform/fs/file.h"
#include "res/resource.h"
#include "tests/support/host_peer.h"
#include "tests/support/temp_folder.h"
#include "ui/SelectStorageDlg.h"

using namespace uitest;
namespace fs = std::filesystem;

namespace {

// A file in each data folder, by its place under the data folder, and one in
// a subfolder, which does not move.
struct DataFile {
    const char* oldPlace; // under "\Brisvane\Data" in main memory
    const char* newPlace; // under a storage's data folder
};
// The two places differ only for the picture, whose folder is "image" in main memory and "Image"
// on a card. Tests look a file up by the place that fits the storage, but expect the content made
// from the old place in both.
const DataFile kDataFiles[] = {
    {"Rss/Cache/site.vrnf", "Rss/Cache/site.vrnf"},
    {"Rss/Cache/Temp/fetch.vrnf", "Rss/Cache/Temp/fetch.vrnf"},
    {"Rss/image/picture.png", "Rss/Image/picture.png"},
    {"Download/done.bin", "Download/done.bin"},
    {"Download/Temp/part.vd", "Download/Temp/part.vd"},
    {"Torrent/t.torrent", "Torrent/t.torrent"},
};
// "Kept" is not a folder of any setting, so its file stays behind. "Download/Temp" lies below
// "Download" too, but it is a setting of its own and its files do move.
constexpr const char* kSubfolderFile = "Download/Kept/stays.txt";

// The content names the place where the file began, so a file found elsewhere shows which one it
// was, and two files that changed places would be noticed.
std::string Content(const char* place) { return std::string("content of ") + place; }

// A file that cannot be opened reads as "(missing)", which differs from every content the tests
// write, so a lost file fails the comparison with a readable message.
std::string HostFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return "(missing)";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test a main memory filled with kDataFiles and two empty cards, which are plain host
// folders named to the program through BRISVANE_CARDS. Tests drive the real dialog through Choose
// and then look at the host files, the live options and the registry.
class SelectStorageTest : public OptionDialogTest {
protected:
    void SetUp() override {
        OptionDialogTest::SetUp();
        fs::create_directories(card);
        fs::create_directories(secondCard);
        // The order matters: the list shows main memory as entry 0, then the cards as given here,
        // so Choose(1) means "SD Card" and entry 2 is "CF Card".
        setenv("BRISVANE_CARDS", (card.string() + ":" + secondCard.string()).c_str(), 1);
        // KeptSettings in the base fixture holds all six of these texts and writes them back when
        // the fixture is destroyed, so TearDown need not restore them.
        Options.General.Storage = u"Main Memory";
        Options.RSS.strCachePath = u"\\Brisvane\\Data\\Rss\\Cache";
        Options.RSS.strImageCachePath = u"\\Brisvane\\Data\\Rss\\image";
        Options.Downloads.Download = u"\\Brisvane\\Data\\Download";
        Options.Downloads.Temp = u"\\Brisvane\\Data\\Download\\Temp";
        Options.Downloads.Torrent = u"\\Brisvane\\Data\\Torrent";
        for (const DataFile& file : kDataFiles)
            testsupport::WriteHostFile(mainData / file.oldPlace, Content(file.oldPlace));
        testsupport::WriteHostFile(mainData / kSubfolderFile, "kept");
    }
    void TearDown() override {
        // The variable belongs to the process and would otherwise still name the card folders
        // after this fixture is gone.
        unsetenv("BRISVANE_CARDS");
        OptionDialogTest::TearDown();
    }

    // Opens the dialog, chooses the entry and presses OK; the dialog's result.
    // The steps may go on after the OK (a message box).
    INT_PTR Choose(int entry, Script& steps) {
        Script choose;
        choose.Then([&] {
            SendMessage(Control(IDC_STORAGE_LIST), CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
            TapControl(IDOK);
            // Started from inside the first script, after OK has been tapped, so that its steps
            // deal with what OK brings up, such as the message box, and not with the selection
            // dialog.
            steps.Start();
        });
        choose.Start();
        CSelectStorageDlg dialog;
        INT_PTR result = dialog.DoModal();
        // A step that never ran would leave its expectations unchecked without any failure, so
        // both scripts must have come to their end.
        EXPECT_TRUE(choose.Finished());
        EXPECT_TRUE(steps.Finished());
        return result;
    }
    INT_PTR Choose(int entry) {
        Script none;
        return Choose(entry, none);
    }

    void ExpectEverythingInMainMemory() {
        for (const DataFile& file : kDataFiles) {
            EXPECT_EQ(HostFile(mainData / file.oldPlace), Content(file.oldPlace)) << file.oldPlace;
            // Compares contents and does not ask for absence, because a failure case may have put
            // its own file at that place, as with "Torrent/t.torrent" holding "already there".
            EXPECT_NE(HostFile(cardData / file.newPlace), Content(file.oldPlace)) << file.newPlace;
        }
        EXPECT_EQ(Options.General.Storage.Get(), u"Main Memory");
        EXPECT_EQ(Options.RSS.strCachePath.Get(), u"\\Brisvane\\Data\\Rss\\Cache");
        EXPECT_EQ(Options.RSS.strImageCachePath.Get(), u"\\Brisvane\\Data\\Rss\\image");
        EXPECT_EQ(Options.Downloads.Download.Get(), u"\\Brisvane\\Data\\Download");
        EXPECT_EQ(Options.Downloads.Temp.Get(), u"\\Brisvane\\Data\\Download\\Temp");
        EXPECT_EQ(Options.Downloads.Torrent.Get(), u"\\Brisvane\\Data\\Torrent");
    }

    // The members are initialised in this order: card and secondCard need cards, and cardData
    // needs card. The device used by mainData is a member of the base class and so exists already.
    testsupport::TempFolder cards{"brisvane-cards"};
    fs::path card = cards.path() / "SD Card";
    fs::path secondCard = cards.path() / "CF Card";
    fs::path mainData = device.root() / "Brisvane" / "Data";
    fs::path cardData = card / "Brisvane" / "data";
};

} // namespace

TEST_F(SelectStorageTest, ListsMainMemoryAndTheCardsAndSelectsTheCurrentStorage) {
    struct Case {
        LPCTSTR storage;
        // A CString, so that the == further down compares the text and not two pointers.
        CString shown;
    } cases[] = {
        {u"Main Memory", u"Main Memory"},
        {u"CF Card", u"CF Card"},
        {u"sd CARD", u"SD Card"}, // names compare without case
        {u"Gone Card", u"Main Memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::ToUtf8(c.storage));
        Options.General.Storage = c.storage;
        Script steps;
        steps.Then([&] {
            EXPECT_EQ(ListEntries(IDC_STORAGE_LIST),
                      (std::vector<CString>{u"Main Memory", u"SD Card", u"CF Card"}));
            EXPECT_EQ(ControlText(IDC_STORAGE_LIST), c.shown);
            EXPECT_EQ(ControlText(IDC_STORAGE_LABEL), u"Storage");
            EXPECT_EQ(
                ControlText(IDC_STORAGE_INFO),
                u"This operation will stop any connection currently in progress and terminate Brisvane. "
                u"Existing files in the current device will be moved to the new storage device. If the "
                u"destination device does not have enough space you might have to move the files "
                u"manually.");
            if (c.shown == u"SD Card") {
                EXPECT_TRUE(SaveScreenshot(driver, "select_storage_dialog.png"));
            }
            QueueKey(VK_ESCAPE);
        });
        steps.Start();
        CSelectStorageDlg dialog;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(steps.Finished());
        // Escape must leave the option as it was, even where the list shows something else: with
        // "Gone Card" set, the list selects "Main Memory" but the option still says "Gone Card".
        EXPECT_EQ(Options.General.Storage.Get(), c.storage);
    }
}

TEST_F(SelectStorageTest, MovesTheDataFoldersToTheCardAndBack) {
    EXPECT_EQ(Choose(1), IDOK);
    for (const DataFile& file : kDataFiles) {
        EXPECT_EQ(HostFile(cardData / file.newPlace), Content(file.oldPlace)) << file.newPlace;
        EXPECT_FALSE(fs::exists(mainData / file.oldPlace)) << file.oldPlace;
    }
    // Subfolders and the old folders stay.
    EXPECT_EQ(HostFile(mainData / kSubfolderFile), "kept");
    EXPECT_TRUE(fs::is_directory(mainData / "Download"));

    struct Setting {
        LPCTSTR section, key;
        // A reference to the live option, so the same table serves after the move to the card and
        // again after the move back.
        COptionText& field;
        LPCTSTR onCard, inMainMemory;
    } settings[] = {
        {u"General", u"Storage", Options.General.Storage, u"SD Card", u"Main Memory"},
        {u"RSS", u"strCachePath", Options.RSS.strCachePath, u"\\SD Card\\Brisvane\\data\\Rss\\Cache",
         u"\\Brisvane\\data\\Rss\\Cache"},
        {u"RSS", u"strImageCachePath", Options.RSS.strImageCachePath,
         u"\\SD Card\\Brisvane\\data\\Rss\\Image", u"\\Brisvane\\data\\Rss\\Image"},
        {u"Downloads", u"Download", Options.Downloads.Download, u"\\SD Card\\Brisvane\\data\\Download",
         u"\\Brisvane\\data\\Download"},
        {u"Downloads", u"Temp", Options.Downloads.Temp, u"\\SD Card\\Brisvane\\data\\Download\\Temp",
         u"\\Brisvane\\data\\Download\\Temp"},
        {u"Downloads", u"Torrent", Options.Downloads.Torrent, u"\\SD Card\\Brisvane\\data\\Torrent",
         u"\\Brisvane\\data\\Torrent"},
    };
    for (const Setting& s : settings) {
        EXPECT_EQ(s.field.Get(), s.onCard);
        // The registry is read beside the option because a move must change both; the option alone
        // would be lost at the next start.
        EXPECT_EQ(CRegistry::GetString(s.section, s.key, u"(none)"), s.onCard); // saved
    }

    // Back to main memory: its data folder is "\Brisvane\data", which is the
    // "Data" folder there, as "Rss\Image" is its "Rss\image".
    EXPECT_EQ(Choose(0), IDOK);
    for (const DataFile& file : kDataFiles) {
        EXPECT_EQ(HostFile(mainData / file.oldPlace), Content(file.oldPlace)) << file.oldPlace;
        EXPECT_FALSE(fs::exists(cardData / file.newPlace)) << file.newPlace;
    }
    for (const Setting& s : settings) {
        EXPECT_EQ(s.field.Get(), s.inMainMemory);
        EXPECT_EQ(CRegistry::GetString(s.section, s.key, u"(none)"), s.inMainMemory);
    }
}

// No connection may write into the folders while they move.
TEST_F(SelectStorageTest, AMoveStopsTheNetworkFirst) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(WINSOCK_VERSION, &data), 0);
    // KeptSettings does not hold dwIP, so the test keeps the value itself and puts it back at the
    // end.
    const DWORD port = Options.Connection.dwIP;
    Options.Connection.dwIP = testnet::HostListener::FreePort();
    ASSERT_TRUE(Network.Connect());
    // The network has to be up before the move, or finding it disabled afterwards would prove
    // nothing.
    ASSERT_TRUE(Network.IsEnabled());

    EXPECT_EQ(Choose(1), IDOK);
    EXPECT_FALSE(Network.IsEnabled());
    EXPECT_FALSE(Transfers.IsRunning());
    EXPECT_EQ(HostFile(cardData / "Download" / "Temp" / "part.vd"), Content("Download/Temp/part.vd"));

    Network.Disconnect();
    Options.Connection.dwIP = port;
    WSACleanup();
}

TEST_F(SelectStorageTest, TheCurrentStorageOrARemovedCardMovesNothing) {
    struct Case {
        LPCTSTR current;
        // The entry to choose, where 1 is "SD Card". "sd card" names that same storage without
        // regard to case, and "Gone Card" has no folder to move from. In each case OK is accepted
        // and nothing is moved.
        int chosen;
    } cases[] = {
        {u"Main Memory", 0}, {u"sd card", 1}, {u"Gone Card", 1}, // the current card was taken out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::ToUtf8(c.current));
        Options.General.Storage = c.current;
        EXPECT_EQ(Choose(c.chosen), IDOK);
        for (const DataFile& file : kDataFiles)
            EXPECT_EQ(HostFile(mainData / file.oldPlace), Content(file.oldPlace)) << file.oldPlace;
        // Not even an empty data folder may be made on the card.
        EXPECT_FALSE(fs::exists(card / "Brisvane"));
        EXPECT_EQ(Options.General.Storage.Get(), c.current);
        // The default comes back only if no value is stored, so this shows that the setting was
        // not written at all, not merely written with the same text.
        EXPECT_EQ(CRegistry::GetString(u"General", u"Storage", u"(none)"), u"(none)");
    }
}

TEST_F(SelectStorageTest, AMoveThatCannotFinishPutsEverythingBackAndSaysWhy) {
    struct Case {
        const char* name;
        std::function<HANDLE()> prepare; // what stands in the way; a handle to close after
        // The path the message must name. It is the source path for a file that could not be
        // moved, but the path on the card for a folder that could not be made.
        LPCTSTR failed;
    } cases[] = {
        {"a file of that name on the card",
         [&] {
             testsupport::WriteHostFile(cardData / "Torrent" / "t.torrent", "already there");
             return INVALID_HANDLE_VALUE;
         },
         u"\\Brisvane\\Data\\Torrent\\t.torrent"},
        {"a file in use",
         [&] {
             // A share mode of 0 lets nobody else open the file while this handle is open, so the
             // handle has to stay open until the dialog has returned.
             return CreateFile(u"\\Brisvane\\Data\\Download\\Temp\\part.vd", GENERIC_READ | GENERIC_WRITE, 0,
                               nullptr, OPEN_EXISTING, 0, nullptr);
         },
         u"\\Brisvane\\Data\\Download\\Temp\\part.vd"},
        {"a folder that cannot be made",
         [&] {
             // A plain file takes the name of the folder the move needs, so the folder cannot be
             // created.
             testsupport::WriteHostFile(cardData / "Download", "a file, not a folder");
             return INVALID_HANDLE_VALUE;
         },
         u"\\SD Card\\Brisvane\\data\\Download"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the obstacle of the case before. A "t.torrent" left on the card would make
        // the next case fail for the wrong reason.
        fs::remove_all(card / "Brisvane");
        HANDLE inUse = c.prepare();
        CString told;
        Script message;
        message.Then([&] {
            // The text has to be read while the box is open; the Return key queued next closes it
            // and lets the dialog end.
            told = MessageBoxText();
            QueueKey(VK_RETURN);
        });
        // OK was tapped, yet the dialog answers IDCANCEL, which tells the caller that no move took
        // place.
        EXPECT_EQ(Choose(1, message), IDCANCEL);
        if (inUse != INVALID_HANDLE_VALUE)
            CloseHandle(inUse);
        EXPECT_EQ(told,
                  u"The data folders could not be moved to SD Card: \"" + CString(c.failed) +
                      u"\" could not be moved or made there. Nothing was changed: the files stay where they "
                      u"were and Brisvane keeps running.");
        ExpectEverythingInMainMemory();
        if (c.name == std::string("a file of that name on the card")) {
            // The file that was in the way belongs to the card and must be neither overwritten nor
            // removed when the move is undone.
            EXPECT_EQ(HostFile(cardData / "Torrent" / "t.torrent"), "already there");
        }
        EXPECT_EQ(CRegistry::GetString(u"General", u"Storage", u"(none)"), u"(none)"); // nothing saved
    }
}
