// Download groups: the defaults, linking, the completed folder, and the
// groups file with the list's order, saved and loaded.
#include <string>
#include <vector>

#include "downloads/DownloadGroup.h"
#include "tests/downloads/archive_layout.h"
#include "tests/downloads/download_fixture.h"

using namespace downloadtest;

namespace {

class DownloadGroupsTest : public DownloadTest {
protected:
    DownloadGroupsTest() { DownloadGroups.CreateDefaults(); }

    static CString FilePath() { return CDownloadGroups::GetFilePath(); }
    static CDownloadGroup* Group(const CString& name) {
        for (POSITION pos = DownloadGroups.m_pList.GetHeadPosition(); pos;) {
            CDownloadGroup* group = DownloadGroups.m_pList.GetNext(pos);
            if (group->m_sName == name)
                return group;
        }
        return nullptr;
    }
    // Each group as "name[folder](filters){members}", members by display name.
    static std::u16string Describe() {
        std::u16string text;
        for (POSITION pos = DownloadGroups.m_pList.GetHeadPosition(); pos;) {
            const CDownloadGroup* group = DownloadGroups.m_pList.GetNext(pos);
            text += (group == DownloadGroups.m_pSuper ? u"*" : u"") + group->m_sName.str() + u"[" +
                    group->m_sFolder.str() + u"](";
            for (POSITION f = group->m_pFilters.GetHeadPosition(); f;)
                text += group->m_pFilters.GetNext(f).str() + u" ";
            text += u"){";
            for (POSITION m = group->m_pDownloads.GetHeadPosition(); m;)
                text += group->m_pDownloads.GetNext(m)->m_sDisplayName.str() + u" ";
            text += u"} ";
        }
        return text;
    }
    // Downloads a, b and c, with b in Audio (which sends it to \Music) and a
    // group "Mine" holding c and a.
    void AddSample() {
        a = AddHttp(u"a");
        b = AddHttp(u"b");
        c = AddHttp(u"c");
        Group(u"Audio")->m_sFolder = u"\\Music";
        Group(u"Audio")->Add(b);
        CDownloadGroup* mine = DownloadGroups.Add(u"Mine");
        mine->AddFilter(u".iso");
        mine->Add(c);
        mine->Add(a);
    }
    // The sample's groups file, with the list in the order given.
    Layout SampleFile(DWORD version, const std::vector<CDownload*>& order) const {
        Layout l;
        l.u32(version).count(static_cast<DWORD>(order.size()));
        for (CDownload* d : order)
            l.u32(d->m_nSerID);
        l.mark("groups").count(5);
        l.u8(1).str(u"All").str(u"").count(0).count(3).u32(a->m_nSerID).u32(b->m_nSerID).u32(c->m_nSerID);
        l.u8(0).str(u"Audio").str(u"\\Music").count(4).str(u".mp3").str(u".ogg").str(u".wav").str(u".wma");
        l.count(1).u32(b->m_nSerID);
        l.u8(0).str(u"Video").str(u"").count(7);
        for (const char16_t* filter : {u".asf", u".avi", u".mov", u".mpg", u".mpeg", u".ogm", u".wmv"})
            l.str(filter);
        l.count(0);
        l.u8(0).str(u"BitTorrent").str(u"").count(1).str(u"torrent").count(0);
        l.mark("mine").u8(0).str(u"Mine").str(u"").count(1).str(u".iso");
        l.mark("mine members").count(2).u32(c->m_nSerID).u32(a->m_nSerID);
        return l;
    }

    CDownload* a = nullptr;
    CDownload* b = nullptr;
    CDownload* c = nullptr;
};

TEST_F(DownloadGroupsTest, DefaultsTakeEveryDownloadAndTorrentsOnlyByTheirFilter) {
    CDownload* http = AddHttp(u"song.mp3");
    CDownload* torrent = AddTorrent();
    DownloadGroups.LinkDownload(torrent);
    // Linking puts every download into All, matches no extension, and the
    // BitTorrent group's filter lacks the dot that would take torrents.
    EXPECT_EQ(Describe(), u"*All[](){song.mp3 movie } Audio[](.mp3 .ogg .wav .wma ){} "
                          u"Video[](.asf .avi .mov .mpg .mpeg .ogm .wmv ){} BitTorrent[](torrent ){} ");
    CDownloadGroup* torrents = DownloadGroups.Add(u"Torrents");
    torrents->AddFilter(u".TORRENT");
    DownloadGroups.LinkDownload(http);
    DownloadGroups.LinkDownload(torrent);
    DownloadGroups.LinkDownload(torrent);
    EXPECT_EQ(torrents->m_pDownloads.GetCount(), 1);
    EXPECT_TRUE(torrents->Contains(torrent));

    // The first named group with a folder sends its members there.
    EXPECT_EQ(DownloadGroups.GetCompletedFolder(torrent), u"\\Done");
    DownloadGroups.GetAllGroup()->m_sFolder = u"\\Everything";
    torrents->m_sFolder = u"\\Films";
    Group(u"Video")->m_sFolder = u"\\Videos";
    Group(u"Video")->Add(torrent);
    EXPECT_EQ(DownloadGroups.GetCompletedFolder(torrent), u"\\Videos");
    EXPECT_EQ(DownloadGroups.GetCompletedFolder(http), u"\\Done");

    DownloadGroups.Unlink(torrent, FALSE);
    EXPECT_EQ(DownloadGroups.GetCompletedFolder(torrent), u"\\Done");
    EXPECT_TRUE(DownloadGroups.GetAllGroup()->Contains(torrent));
    // A destroyed download leaves every group.
    torrent->Remove();
    EXPECT_EQ(DownloadGroups.GetAllGroup()->m_pDownloads.GetCount(), 1);

    // Defaults made again keep the listed downloads in All.
    DownloadGroups.CreateDefaults();
    EXPECT_EQ(DownloadGroups.GetCount(), 4);
    EXPECT_TRUE(DownloadGroups.GetAllGroup()->Contains(http));
}

TEST_F(DownloadGroupsTest, TheFileHoldsTheOrderAndTheGroupsAndLoadsBack) {
    AddSample();
    ASSERT_TRUE(DownloadGroups.SaveGroups(TRUE));
    EXPECT_EQ(ReadAll(FilePath()), SampleFile(3, {a, b, c}).bytes);
    EXPECT_FALSE(Exists(FilePath() + u".tmp"));
    const std::u16string groups = Describe();

    DownloadGroups.CreateDefaults();
    Downloads.MoveBefore(a, nullptr);
    ASSERT_TRUE(DownloadGroups.LoadGroups());
    EXPECT_EQ(Describe(), groups);
    EXPECT_EQ(ListOrder(), u"a b c ");
    EXPECT_EQ(DownloadGroups.GetCompletedFolder(b), u"\\Music");

    // Nothing changed since the load: an unforced save leaves the file alone.
    DeleteFile(FilePath());
    EXPECT_TRUE(DownloadGroups.SaveGroups(FALSE));
    EXPECT_FALSE(Exists(FilePath()));
    Downloads.MoveInList(c, -1);
    EXPECT_TRUE(DownloadGroups.SaveGroups(FALSE));
    EXPECT_TRUE(Exists(FilePath()));
}

TEST_F(DownloadGroupsTest, TheFilesOrderReordersTheListAndUnknownIdsAreSkipped) {
    AddSample();
    // The ids in reverse, with one nobody has, and no group at all: the
    // groups stay as they are.
    Layout reversed;
    reversed.u32(3).count(4).u32(c->m_nSerID).u32(0x12345678).u32(b->m_nSerID).u32(a->m_nSerID).count(0);
    WriteAll(FilePath(), reversed.bytes);
    const std::u16string groups = Describe();
    ASSERT_TRUE(DownloadGroups.LoadGroups());
    EXPECT_EQ(ListOrder(), u"c b a ");
    EXPECT_EQ(Describe(), groups);

    // Groups without a super group get a new All holding every download.
    Layout plain;
    plain.u32(2)
        .count(0)
        .count(1)
        .u8(0)
        .str(u"Only")
        .str(u"\\X")
        .count(0)
        .count(2)
        .u32(0x12345678)
        .u32(b->m_nSerID);
    WriteAll(FilePath(), plain.bytes);
    ASSERT_TRUE(DownloadGroups.LoadGroups());
    EXPECT_EQ(Describe(), u"Only[\\X](){b } *All[](){c b a } ");
}

TEST_F(DownloadGroupsTest, OnlyVersionsTwoAndThreeLoad) {
    AddSample();
    const struct {
        DWORD version;
        bool loads;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {4, false}, {0xFFFFFFFF, false}};
    for (const auto& v : cases) {
        SCOPED_TRACE(v.version);
        DownloadGroups.CreateDefaults();
        WriteAll(FilePath(), SampleFile(v.version, {c, a, b}).bytes);
        EXPECT_EQ(DownloadGroups.LoadGroups(), v.loads);
        EXPECT_EQ(Group(u"Mine") != nullptr, v.loads);
        EXPECT_EQ(ListOrder(), v.loads ? u"c a b " : u"a b c ");
        if (v.loads)
            Downloads.MoveBefore(c, nullptr);
    }
    DeleteFile(FilePath());
    EXPECT_FALSE(DownloadGroups.LoadGroups());
}

TEST_F(DownloadGroupsTest, ADamagedFileChangesNothing) {
    AddSample();
    const Layout file = SampleFile(3, {c, b, a});
    DownloadGroups.CreateDefaults();
    const std::u16string groups = Describe();
    // Cut short anywhere, the file is refused before the list or the groups change.
    for (size_t length = 0; length < file.bytes.size(); ++length) {
        WriteAll(FilePath(), Bytes(file.bytes.begin(), file.bytes.begin() + static_cast<long>(length)));
        ASSERT_FALSE(DownloadGroups.LoadGroups()) << length;
        ASSERT_EQ(ListOrder(), u"a b c ") << length;
        ASSERT_EQ(Describe(), groups) << length;
    }
    // Counts far beyond the file are refused without being believed.
    const Bytes huge = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    for (const char* field : {"groups", "mine members"}) {
        SCOPED_TRACE(field);
        WriteAll(FilePath(), file.Splice(field, 2, huge));
        EXPECT_FALSE(DownloadGroups.LoadGroups());
        EXPECT_EQ(Describe(), groups);
    }
    // Of two groups marked as the super group, the first is it.
    WriteAll(FilePath(), file.Splice("mine", 1, {1}));
    ASSERT_TRUE(DownloadGroups.LoadGroups());
    EXPECT_EQ(DownloadGroups.m_pSuper, Group(u"All"));
}

TEST_F(DownloadGroupsTest, ASaveGoesThroughItsTwinAndAFailedOneIsTriedAgain) {
    AddSample();
    ASSERT_TRUE(DownloadGroups.SaveGroups(TRUE));
    const Bytes saved = ReadAll(FilePath());
    // A twin left by an earlier save is replaced.
    WriteAll(FilePath() + u".tmp", Bytes(7, 0xEE));
    Downloads.MoveInList(a, 1);
    ASSERT_TRUE(DownloadGroups.SaveGroups(FALSE));
    EXPECT_FALSE(Exists(FilePath() + u".tmp"));
    EXPECT_EQ(ReadAll(FilePath()), SampleFile(3, {b, a, c}).bytes);

    // A twin that cannot be made fails the save and leaves the file as it was.
    CreateDirectory(FilePath() + u".tmp", nullptr);
    Downloads.MoveInList(a, -1);
    EXPECT_FALSE(DownloadGroups.SaveGroups(FALSE));
    EXPECT_EQ(ReadAll(FilePath()), SampleFile(3, {b, a, c}).bytes);
    RemoveDirectory(FilePath() + u".tmp");
    // The change is still owed, so the next pass's save writes it.
    EXPECT_TRUE(DownloadGroups.SaveGroups(FALSE));
    EXPECT_EQ(ReadAll(FilePath()), saved);
}

} // namespace
