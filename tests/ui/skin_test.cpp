// Skins: the texts, window skins and colours a skin file gives, which file
// of the skin folder is loaded, the default skin, and malformed skins
// refused with a log line while the built-in look stays.
#include "ui/Skin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "platform/core/utf8.h"
#include "platform/display/test_driver.h"
#include "tests/support/log_file.h"
#include "tests/support/temp_device.h"
#include "tests/support/worker_thread.h"
#include "ui/CoolInterface.h"
#include "ui/DefaultSkin.h"

namespace fs = std::filesystem;

namespace {

// Checks CSkin from single text lookups up to the installation of the default skin. Most tests put
// a file into the skin folder of a temporary device, name it in Options.Skin.strDefaultSkinFile
// and call Apply. They then read the outcome from the texts and window skins of the CSkin object,
// from the colours in CoolInterface and from the log. The options and CoolInterface are shared by
// all tests, so the SkinFolder fixture puts back what it changes. Details of a single window skin
// are checked by handing its XML element to CFrameSkin::Parse directly.
TEST(Skin, TextsComeFromTheSkinThenTheStringTable) {
    CSkin skin;
    // Starts with a text of its own, so a lookup that did not write to it would be noticed. A
    // failed lookup must empty it too, as the end of the test shows.
    CString text(u"left over");
    EXPECT_TRUE(skin.LoadString(text, 131));
    EXPECT_EQ(text, u"Home");

    skin.SetText(131, u"Home\nPage");
    // This id is larger than 2147483647, so it survives only if ids are handled as unsigned 32-bit
    // numbers. It is not in the string table, so after Clear the lookup fails.
    skin.SetText(4000000000u, u"only in the skin");
    EXPECT_TRUE(skin.LoadString(text, 131));
    EXPECT_EQ(text, u"Home\nPage");
    EXPECT_TRUE(skin.LoadString(text, 4000000000u));
    EXPECT_EQ(text, u"only in the skin");

    skin.SetText(131, u"Start"); // a later text replaces the earlier one
    EXPECT_TRUE(skin.LoadString(text, 131));
    EXPECT_EQ(text, u"Start");

    skin.Clear();
    EXPECT_TRUE(skin.LoadString(text, 131));
    EXPECT_EQ(text, u"Home");
    text = u"left over";
    EXPECT_FALSE(skin.LoadString(text, 4000000000u));
    EXPECT_EQ(text, u"");
}

// A fresh device whose skin folder holds the fixture skins; the settings,
// the screen and the interface colours a test changes are put back.
class SkinFolder : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedSkin = Options.Skin.strDefaultSkinFile.Get();
        m_savedLog = Options.General.bGenerateLog;
        // Several tests look for the log line of a refusal, which needs logging to be on whatever
        // the option was before.
        Options.General.bGenerateLog = TRUE;
        // A value no skin would give, so that finding "English" after Apply shows that Apply set
        // it.
        Options.General.Language = u"Klingon";
        fs::create_directories(folder);
        fs::copy(fs::path(BRISVANE_TEST_DIR) / "fixtures" / "skins", folder, fs::copy_options::recursive);
    }
    void TearDown() override {
        Options.Skin.strDefaultSkinFile = m_savedSkin;
        Options.General.bGenerateLog = m_savedLog;
        // Only the font test changes the dots per inch, but they are reset for every test. The
        // colours are built anew so that those of a skin do not reach the next test.
        theApp.m_nLogPixelsY = 96;
        CoolInterface.BuildColours();
    }

    // Makes the folders on the way, as "A/B/Deep.xml" needs. Binary mode writes the bytes
    // unchanged, which matters for the malformed file with zero bytes.
    void Write(const fs::path& relative, const std::string& text) {
        fs::create_directories((folder / relative).parent_path());
        std::ofstream(folder / relative, std::ios::binary) << text;
    }

    // Ignores the result of LoadString: an id that is found nowhere gives an empty text.
    static CString Text(const CSkin& skin, UINT id) {
        CString text;
        skin.LoadString(text, id);
        return text;
    }

    // Nothing of a skin: the string table's texts, the theme's own colours,
    // no window skin.
    static void ExpectBuiltInLook(const CSkin& skin) {
        EXPECT_EQ(Text(skin, 131), u"Home");
        EXPECT_EQ(CoolInterface.m_crNatural, GetSysColor(COLOR_WINDOW));
        EXPECT_EQ(skin.GetFrameSkin(u"CMainWnd"), nullptr);
    }

    testsupport::TempDevice device;
    // Declared after device, because its initialiser asks device for the root.
    const fs::path folder = device.root() / "Program Files" / "Brisvane" / "Data" / "Skins";
    CString m_savedSkin;
    DWORD m_savedLog = 0;
};

COLORREF PixelOf(const CBitmap& bitmap, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    COLORREF pixel = GetPixel(dc, x, y);
    // The bitmap must be out of the device context before that is deleted, so that it is free to
    // be selected again for the next pixel.
    SelectObject(dc, old);
    DeleteDC(dc);
    return pixel;
}

TEST_F(SkinFolder, AppliesTextsTipsAndColours) {
    // Written in another case than the fixture's "Blue\Blue.xml", so this also checks that the
    // selected file is found without regard to case.
    Options.Skin.strDefaultSkinFile = u"blue\\BLUE.XML";
    CSkin skin;
    skin.Apply();
    EXPECT_EQ(Options.General.Language, u"English");

    struct Case {
        UINT id;
        const char16_t* text;
    } cases[] = {
        {131, u"Home\nPage"}, // "\n" in a string's value is a line feed
        {4000000000u, u"only in the skin"},
        {149, u"About it\nMore"},       // a later element replaces an earlier one of either kind
        {32772, u"Exit"},               // a tip without its tip
        {32773, u"Quit\nLeave now\\n"}, // tips keep their backslashes
        {57344, u"Brisvane!"},          // command tips are read as strings are
        {132, u"RSS"},                  // from the string table
        {135, u"Log"},                  // elements the skin does not know are not read
    };
    // The ids cover both sources: those the skin gives and those, such as 132, that still come
    // from the string table.
    for (const auto& c : cases)
        EXPECT_EQ(Text(skin, c.id), c.text) << c.id;
    CString text;
    EXPECT_FALSE(skin.LoadString(text, 0)) << "ids that read as 0 are skipped";

    EXPECT_EQ(CoolInterface.m_crNatural, RGB(255, 0, 0));
    EXPECT_EQ(CoolInterface.m_crSysBlue, RGB(0, 0, 255));
    EXPECT_EQ(CoolInterface.m_crHtml, RGB(255, 255, 255)) << "a value of three digits is ignored";
    EXPECT_EQ(CoolInterface.m_crMicon, RGB(50, 50, 50)) << "a value that is not hexadecimal is ignored";

    // Applying again starts from the system's colours: the selection follows
    // the new scheme, the skin's own colour comes back.
    const int indexes[2] = {COLOR_HIGHLIGHT, COLOR_WINDOW};
    // The system colours are shared by the process. They are saved here and set back at the end of
    // the test, because TearDown builds the interface colours again and other tests compare with
    // them.
    const COLORREF saved[2] = {GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_WINDOW)};
    const COLORREF scheme[2] = {RGB(0, 0, 0), RGB(255, 255, 255)};
    SetSysColors(2, indexes, scheme);
    skin.Apply();
    // With a black highlight and a white window the selection is a grey between the two, 178 of
    // 255. A value kept from the first Apply would not match the new scheme.
    EXPECT_EQ(CoolInterface.m_crSelection, RGB(178, 178, 178));
    EXPECT_EQ(CoolInterface.m_crNatural, RGB(255, 0, 0));
    SetSysColors(2, indexes, saved);
}

TEST_F(SkinFolder, WorkersReadWholeTextsWhileTheSkinChanges) {
    Options.Skin.strDefaultSkinFile = u"Blue\\Blue.xml";
    CSkin skin;
    std::atomic<bool> applying{true};
    std::atomic<int> torn{0}, reads{0};
    {
        testsupport::WorkerThread reader([&]() -> UINT {
            // Goes on until at least 100 reads are done, even if the twenty calls of Apply finish
            // before this thread gets going.
            while (applying || reads < 100) {
                CString text;
                skin.LoadString(text, 131);
                // Both texts are right, since a read may fall at a moment when the skin's texts
                // are not in place. Anything else would be a mixture of the two or a text read
                // while it was being replaced.
                if (text != u"Home" && text != u"Home\nPage")
                    ++torn;
                ++reads;
            }
            return 0;
        });
        for (int i = 0; i < 20; ++i)
            skin.Apply();
        // Cleared inside the block, before the reader is destroyed, so that its loop can end. The
        // count of torn reads is looked at only after the block.
        applying = false;
    }
    EXPECT_EQ(torn, 0);
}

TEST_F(SkinFolder, ReadsWindowSkins) {
    Options.Skin.strDefaultSkinFile = u"Blue\\Blue.xml";
    CSkin skin;
    skin.Apply();

    // The last window skin for a view wins; a view's name must match whole.
    CFrameSkin* second = skin.GetFrameSkin(u"CMainWnd");
    ASSERT_NE(second, nullptr);
    // The same pointer for both views: one window skin can serve several.
    EXPECT_EQ(skin.GetFrameSkin(u"CDownloadWnd"), second);
    // "Main" is a part of "CMainWnd" and must not match. The views are held as "|CMainWnd|", where
    // the bars mark the ends of a name.
    EXPECT_EQ(skin.GetFrameSkin(u"Main"), nullptr);
    EXPECT_EQ(skin.GetFrameSkin(u"CStatsWnd"), nullptr) << "its picture is missing";
    EXPECT_NE(testsupport::LogTextUtf8().find("A window skin in"), std::string::npos);
    EXPECT_TRUE(second->m_bCaption);
    EXPECT_EQ(second->m_rcCaption, CRect(5, 6, 0, 0));
    EXPECT_EQ(second->m_fnCaption.GetSafeHandle(), nullptr);
    BITMAP picture;
    ASSERT_TRUE(second->m_bmSkin.GetBitmap(&picture));
    EXPECT_EQ(picture.bmWidth, 96) << "the default skin's picture, from the resources";

    // The first window skin, seen alone.
    skin.Clear();
    // The last window skin for a view hides earlier ones from GetFrameSkin, so the first is
    // reached by reading the file and parsing its element by hand. The elements found below belong
    // to root, which has to live until Parse is done.
    auto root =
        std::unique_ptr<CXMLElement>(CXMLElement::FromFile(CSkin::GetSkinFolder() + u"Blue\\Blue.xml"));
    ASSERT_TRUE(root);
    CFrameSkin first;
    const CXMLElement* vskin = root->GetElementByName(u"VSkins")->GetElementByName(u"VSkin");
    // The second argument is the folder of the skin file, from which its picture paths start.
    ASSERT_TRUE(first.Parse(vskin, CSkin::GetSkinFolder() + u"Blue\\"));
    EXPECT_EQ(first.m_sBaseViews, u"|CMainWnd|");
    EXPECT_EQ(PixelOf(first.m_bmSkin, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(first.m_bmSkin, 39, 19), RGB(0, 0, 255));

    struct Part {
        // The index into both m_bPart and m_rcPart.
        int slot;
        BOOL present;
        CRect rect;
    } parts[] = {
        {CFrameSkin::TopLeft, TRUE, {0, 0, 8, 12}},    // the later of two, named without regard to case
        {CFrameSkin::Top, TRUE, {10, 0, 0, 1}},        // a point: no right, a bottom of one pixel
        {CFrameSkin::TopRight, TRUE, {20, 0, 21, 12}}, // no width: one pixel of it
        {CFrameSkin::BottomTab, TRUE, {0, 12, 20, 20}},
        {CFrameSkin::Bottom, FALSE, {}}, // three numbers
        {CFrameSkin::Left, FALSE, {}},   // out of range
        {CFrameSkin::Right, FALSE, {}},
    };
    for (const auto& p : parts) {
        EXPECT_EQ(first.m_bPart[p.slot], p.present) << p.slot;
        // The rectangle is compared only for a part that is present; for the others the test makes
        // no demand on what it holds.
        if (p.present) {
            EXPECT_EQ(first.m_rcPart[p.slot], p.rect) << p.slot;
        }
    }

    EXPECT_TRUE(first.m_bCaption);
    // Negative edges are kept as they are. Here the right edge, -110, is even less than the left,
    // -100, so a rectangle put in order or clipped would fail.
    EXPECT_EQ(first.m_rcCaption, CRect(-100, 2, -110, 22));
    EXPECT_TRUE(first.m_bCaptionCaps);
    EXPECT_EQ(first.m_nCaptionAlign, CFrameSkin::AlignCenter);
    EXPECT_EQ(first.m_crCaptionText, RGB(255, 255, 0));
    EXPECT_EQ(first.m_crCaptionInactive, RGB(128, 128, 128));
    EXPECT_EQ(first.m_crCaptionShadow, RGB(0, 0, 128));
    EXPECT_EQ(first.m_crCaptionOutline, CLR_INVALID) << "an unreadable colour leaves it unset";
    LOGFONT lf;
    ASSERT_TRUE(first.m_fnCaption.GetLogFont(&lf));
    EXPECT_EQ(CString(lf.lfFaceName), u"DejaVu Sans");
    EXPECT_EQ(lf.lfHeight, -14);
    EXPECT_EQ(lf.lfWeight, 600);
}

TEST_F(SkinFolder, CaptionFontsFollowTheScreen) {
    struct Case {
        // A plain number is a height in pixels at 96 dots per inch: 14 gives 14 there and 28 at
        // 192. With "pt" it counts tenths of a point: 90 is 9 points, and 9 * 96 / 72 = 12 pixels,
        // or 24 at 192. Text that is not a number, or none, falls back to 11, and very large sizes
        // stop at 1000.
        const char* size;
        // "bold" stands for 600 and "Normal" for 400, and a number is taken as it is up to 1000.
        // An empty or unknown word gives 700, so it comes out heavier than "bold".
        const char* weight;
        int dpi;
        // The sign is part of the result. In a LOGFONT a negative height measures the characters
        // and a positive one the whole cell, so "14" becomes -14 while "-9" becomes 9.
        LONG height, weightOut;
    } cases[] = {
        {"14", "bold", 96, -14, 600},    {"14", "Normal", 192, -28, 400},
        {"", "", 96, 11, 700},           {"-9", "300", 96, 9, 300},
        {"big", "heavy", 96, 11, 700},   {"90pt", "bold", 96, -12, 600},
        {"90PT", "bold", 192, -24, 600}, {"99999999", "5000", 96, -1000, 1000},
    };
    for (const auto& c : cases) {
        // Has to be set before Parse, which makes the font and scales its height by this value.
        theApp.m_nLogPixelsY = c.dpi;
        std::string xml = std::string("<VSkin><image res=\"900\"/><caption fontFace=\"Tahoma\" fontSize=\"") +
                          c.size + "\" fontWeight=\"" + c.weight + "\"/></VSkin>";
        std::unique_ptr<CXMLElement> root(CXMLElement::FromString(CString(platform::Utf8ToUtf16(xml))));
        ASSERT_TRUE(root);
        CFrameSkin frame;
        // The picture is named by its resource id, so no folder is needed and an empty one will
        // do.
        ASSERT_TRUE(frame.Parse(root.get(), u""));
        LOGFONT lf;
        ASSERT_TRUE(frame.m_fnCaption.GetLogFont(&lf)) << c.size;
        EXPECT_EQ(lf.lfHeight, c.height) << c.size << " at " << c.dpi;
        EXPECT_EQ(lf.lfWeight, c.weightOut) << c.weight;
        EXPECT_FALSE(frame.m_bCaption) << "no rectangle, no caption";
    }
}

TEST_F(SkinFolder, LoadsOnlyTheSelectedFile) {
    // Each file gives text 131 a word of its own, so that text tells which file was loaded.
    // "Home", from the string table, means that none was.
    auto skinWith = [](const char* home) {
        return std::string("<skin><strings><string id=\"131\" value=\"") + home + "\"/></strings></skin>";
    };
    Write("Other.xml", skinWith("Other"));
    Write("Old.xml.bak", skinWith("Old"));
    Write("notes.txt", skinWith("Notes"));
    Write(".hidden/Hidden.xml", skinWith("Hidden"));
    Write("A/B/Deep.xml", skinWith("Deep"));
    struct Case {
        const char16_t* selected;
        const char16_t* home;
    } cases[] = {
        {u"Other.xml", u"Other"},      {u"OTHER.xml", u"Other"},
        {u"Old.xml.bak", u"Old"}, // the name only has to hold ".xml"
        {u"A\\B\\Deep.xml", u"Deep"},  {u"Blue\\Blue.xml", u"Home\nPage"},
        {u"notes.txt", u"Home"},       {u".hidden\\Hidden.xml", u"Home"},
        {u"Missing.xml", u"Home"},     {u"Deep.xml", u"Home"}, // a path below the folder, not a name
        {u"Ｏｔｈｅｒ.xml", u"Other"},                         // full-width letters are their plain ones
    };
    // One object serves all the cases, so "Home" after a skin that loaded, as with "notes.txt"
    // after "Blue\Blue.xml", also shows that the texts of the previous skin were dropped.
    CSkin skin;
    for (const auto& c : cases) {
        Options.Skin.strDefaultSkinFile = c.selected;
        skin.Apply();
        EXPECT_EQ(Text(skin, 131), c.home) << platform::ToUtf8(CString(c.selected));
    }
}

TEST_F(SkinFolder, RefusesMalformedSkinsAndKeepsTheBuiltInLook) {
    struct Case {
        const char* name;
        // A std::string and not a pointer, because the binary case holds zero bytes. Its length of
        // 11 is given outright, as otherwise the text would end at the first of them.
        std::string text;
        const char* logged;
    } cases[] = {
        {"broken XML", "<skin><strings><string id=\"131\" value=\"x\"/></strings>",
         "Unable to read the skin file"},
        {"not a skin", "<theme><strings><string id=\"131\" value=\"x\"/></strings></theme>", "is not a skin"},
        {"an empty skin", "<skin/>", "is not a skin"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), "Unable to read the skin file"},
        {"too large",
         "<skin><strings><string id=\"131\" value=\"" + std::string(4200000, 'x') + "\"/></strings></skin>",
         "Unable to read the skin file"},
    };
    CSkin skin;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Options.Skin.strDefaultSkinFile = u"Blue\\Blue.xml";
        // A good skin is applied first in each case, so the built-in look afterwards shows that a
        // refused file also removes the skin that was there before.
        skin.Apply();
        ASSERT_EQ(Text(skin, 131), u"Home\nPage");

        Write("Bad.xml", c.text);
        Options.Skin.strDefaultSkinFile = u"Bad.xml";
        // Empties the log so that the line found below was written for this file and not for an
        // earlier case with the same message.
        testsupport::ClearLog();
        skin.Apply();
        ExpectBuiltInLook(skin);
        std::string log = testsupport::LogTextUtf8();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_NE(log.find("Bad.xml"), std::string::npos) << log;
    }
}

TEST_F(SkinFolder, PicturesStayInsideTheSkinFolder) {
    // A picture outside the skin folder, which no path of a skin may reach.
    std::ofstream(device.root() / "outside.png", std::ios::binary)
        << std::ifstream(folder / "Blue" / "frame.png", std::ios::binary).rdbuf();
    // Besides paths that lead upwards or start at the root, a "." step and a doubled separator are
    // refused, although "Blue/frame.png" exists. The resource ids fail when they are not a number,
    // name no picture or are empty, and the last entry names no picture at all.
    const char* images[] = {
        "path=\"..\\..\\..\\..\\..\\outside.png\"",
        "path=\"../../../../../outside.png\"",
        "path=\"\\outside.png\"",
        "path=\"Blue\\.\\frame.png\"",
        "path=\"Blue\\\\frame.png\"",
        "path=\"missing.png\"",
        "res=\"12x\"",
        "res=\"901\"",
        "res=\"\"",
        "",
    };
    for (const char* image : images) {
        Write("Escape.xml",
              std::string("<skin><VSkins><VSkin><base view=\"CMainWnd\"/><image ") + image +
                  "/></VSkin></VSkins><strings><string id=\"131\" value=\"kept\"/></strings></skin>");
        Options.Skin.strDefaultSkinFile = u"Escape.xml";
        // A new object for each picture, so that no window skin of an earlier round can be found.
        CSkin skin;
        skin.Apply();
        EXPECT_EQ(skin.GetFrameSkin(u"CMainWnd"), nullptr) << image;
        EXPECT_EQ(Text(skin, 131), u"kept") << "the rest of the skin stays";
    }
    // The counterpart to the list above: nearly the same file with a plain path below the folder
    // does load, so the refusals come from the paths and not from the rest of the XML. A forward
    // slash is accepted as a separator.
    Write("Inside.xml", "<skin><VSkins><VSkin><base view=\"CMainWnd\"/><image path=\"Blue/frame.png\"/>"
                        "</VSkin></VSkins></skin>");
    Options.Skin.strDefaultSkinFile = u"Inside.xml";
    CSkin skin;
    skin.Apply();
    EXPECT_NE(skin.GetFrameSkin(u"CMainWnd"), nullptr);
}

TEST_F(SkinFolder, BoundsTheWindowSkinsOfOneFile) {
    // Many window skins: the first 32 are kept.
    std::string many = "<skin><VSkins>";
    for (int i = 0; i < 40; ++i)
        many += "<VSkin><base view=\"V" + std::to_string(i) + "\"/><image res=\"900\"/></VSkin>";
    Write("Many.xml", many + "</VSkins></skin>");
    Options.Skin.strDefaultSkinFile = u"Many.xml";
    CSkin skin;
    skin.Apply();
    // The views count from V0, so 32 window skins reach up to V31 and V32 is the first one
    // dropped.
    EXPECT_NE(skin.GetFrameSkin(u"V31"), nullptr);
    EXPECT_EQ(skin.GetFrameSkin(u"V32"), nullptr);
    EXPECT_NE(testsupport::LogTextUtf8().find("more than 32 window skins"), std::string::npos);

    // Pictures that together hold more pixels than one picture may.
    platform::gui::Surface large(2900, 2900);
    ASSERT_TRUE(platform::display::SavePng(large, large.Bounds(), folder / "large.png"));
    Write("Large.xml", "<skin><VSkins><VSkin><base view=\"A\"/><image path=\"large.png\"/></VSkin>"
                       "<VSkin><base view=\"B\"/><image path=\"large.png\"/></VSkin></VSkins></skin>");
    Options.Skin.strDefaultSkinFile = u"Large.xml";
    skin.Apply();
    EXPECT_NE(skin.GetFrameSkin(u"A"), nullptr);
    EXPECT_EQ(skin.GetFrameSkin(u"B"), nullptr);
    EXPECT_NE(testsupport::LogTextUtf8().find("too large"), std::string::npos);
}

TEST_F(SkinFolder, InstallsTheDefaultSkinOnce) {
    Options.Skin.strDefaultSkinFile = kDefaultSkinFile;
    // Removes the fixture skins as well, so that whatever is found in the folder after Apply was
    // put there by it.
    fs::remove_all(folder);
    fs::create_directories(folder);
    CSkin skin;
    skin.Apply();
    EXPECT_TRUE(fs::exists(folder / "QuillaneSkin_Green.xml"));
    EXPECT_TRUE(fs::exists(folder / "QuillaneSkin_Green.png"));
    CFrameSkin* frame = skin.GetFrameSkin(u"CMainWnd");
    ASSERT_NE(frame, nullptr);
    // All nine parts must be present, since a part that could not be read would only be marked as
    // absent and not make the skin fail.
    for (int part :
         {CFrameSkin::TopLeft, CFrameSkin::Top, CFrameSkin::TopRight, CFrameSkin::Left, CFrameSkin::Right,
          CFrameSkin::BottomLeft, CFrameSkin::BottomTab, CFrameSkin::Bottom, CFrameSkin::BottomRight})
        EXPECT_TRUE(frame->m_bPart[part]) << part;
    EXPECT_EQ(frame->m_rcPart[CFrameSkin::BottomLeft].Width(), 40) << "six tabs across 240 pixels";
    EXPECT_NE(frame->m_fnCaption.GetSafeHandle(), nullptr);
    EXPECT_EQ(CoolInterface.m_crNatural, RGB(0xF6, 0xFB, 0xF2));

    // A skin the user changed is not written over.
    Write("QuillaneSkin_Green.xml", "<skin><strings><string id=\"131\" value=\"Mine\"/></strings></skin>");
    // The file exists now, so it is read and not installed again. It has no window skins, and the
    // one from the first Apply must be gone.
    skin.Apply();
    EXPECT_EQ(Text(skin, 131), u"Mine");
    EXPECT_EQ(skin.GetFrameSkin(u"CMainWnd"), nullptr);
}

TEST_F(SkinFolder, ClearingReleasesEveryPictureAndFont) {
    // Counted before the skin exists, because the process may hold other bitmaps and fonts; only
    // the difference from these numbers matters.
    size_t bitmaps = platform::gui::CountGdiObjects(OBJ_BITMAP),
           fonts = platform::gui::CountGdiObjects(OBJ_FONT);
    Options.Skin.strDefaultSkinFile = u"Blue\\Blue.xml";
    {
        CSkin skin;
        skin.Apply();
        skin.Apply();
        // Two pictures, although Apply ran twice: one for each window skin of the file that could
        // be read. If the second Apply did not release those of the first, there would be four.
        EXPECT_EQ(platform::gui::CountGdiObjects(OBJ_BITMAP), bitmaps + 2);
        skin.Clear();
        EXPECT_EQ(platform::gui::CountGdiObjects(OBJ_BITMAP), bitmaps);
        // Loads the pictures once more, so that the end of the block checks that the destructor
        // releases them without a call to Clear.
        skin.Apply();
    }
    EXPECT_EQ(platform::gui::CountGdiObjects(OBJ_BITMAP), bitmaps);
    CoolInterface.Clear();
    // Not an exact match: CoolInterface may have held fonts when the count was taken, and Clear
    // releases those too, so the number may end up lower.
    EXPECT_LE(platform::gui::CountGdiObjects(OBJ_FONT), fonts);
}

} // namespace
