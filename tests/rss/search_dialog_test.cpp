// The search of the feed directory: the query made from the keyword field
// and the saved web-service template, with the keyword escaped, and the
// dialog that adds it as a download whose answer is imported as feeds.
#include <gtest/gtest.h>

#include "app/Options.h"
#include "downloads/Download.h"
#include "downloads/Downloads.h"
#include "net/Network.h"
#include "res/resource.h"
#include "rss/SearchOnLinDlg.h"
#include "tests/rss/feed_dialog.h"

namespace {

constexpr char16_t kService[] =
    u"http://dir.test/genfeed.php?Format=opml&Where=match:%s;dataurl&Start=%i&Count=%i";

CString Query(const char16_t* keyword, int first, int count) {
    CString query;
    query.Format(kService, keyword, first, count);
    return query;
}

} // namespace

TEST(SearchQuery, TheKeywordFieldGivesTheKeywordTheFirstResultAndTheCount) {
    struct Case {
        const char16_t* field;
        const char16_t* keyword; // as it stands in the query
        int first;
        int count;
    };
    const Case cases[] = {
        {u"Torrent;1;10", u"Torrent", 1, 10},
        {u"Torrent", u"Torrent", 1, 100},
        {u"Torrent;5", u"Torrent", 1, 100},   // one ";" only
        {u"Torrent;;10", u"Torrent", 1, 100}, // no first before the second ";"
        {u"Torrent;0;500", u"Torrent", 1, 100},
        {u"Torrent;-4;0", u"Torrent", 1, 1},
        {u"Torrent;3;200", u"Torrent", 3, 200},
        {u"Torrent;08;10", u"Torrent", 8, 10}, // decimal, not octal
        {u"Torrent;x;20", u"Torrent", 1, 20},
        // The keyword cannot add parameters, end the query or make a format.
        {u"news&Count=9999#top;2;20", u"news%26Count%3D9999%23top", 2, 20},
        {u"a b/c?d%s%n", u"a%20b%2Fc%3Fd%25s%25n", 1, 100},
        {u"Müsli", u"M%C3%BCsli", 1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::ToUtf8(c.field));
        CString query;
        EXPECT_TRUE(CSearchOnLinDlg::MakeQuery(kService, c.field, query));
        EXPECT_EQ(query, Query(c.keyword, c.first, c.count));
    }
    // Without a keyword there is nothing to search.
    for (const char16_t* field : {u"", u";1;10"}) {
        CString query = u"old";
        EXPECT_FALSE(CSearchOnLinDlg::MakeQuery(kService, field, query));
        EXPECT_TRUE(query.IsEmpty());
    }
}

class SearchDialogTest : public FeedDialogTest {
protected:
    SearchDialogTest() { Options.RSS.strWebService = kService; }
    ~SearchDialogTest() override {
        Transfers.StopThread();
        Downloads.DeleteAll();
        Network.Disconnect();
        Options.RSS.strWebService = saved;
    }
    CString saved = Options.RSS.strWebService;
};

TEST_F(SearchDialogTest, ShowsTheTemplateAndSearchesByTheSavedOne) {
    CSearchOnLinDlg dialog;
    ModalSteps steps{[&](HWND d) {
                         EXPECT_EQ(TextOf(d), u"Search Online");
                         EXPECT_EQ(ItemText(d, IDC_SEARCH_TEMPLATE), kService);
                         EXPECT_TRUE(ItemText(d, IDC_SEARCH_INFO).Find(u"Sample keyword: Torrent;1;10") > 0);
                         EXPECT_EQ(ItemText(d, IDC_SEARCH_GO), u"Search");
                         // An empty keyword does nothing.
                         Click(d, IDC_SEARCH_GO);
                     },
                     [&](HWND d) {
                         EXPECT_EQ(TextOf(d), u"Search Online"); // still open
                         EXPECT_EQ(Downloads.GetCount(), 0u);
                         // A template edited but not confirmed is not the one searched.
                         TypeInto(d, IDC_SEARCH_TEMPLATE, u"http://other.test/?q=%s&s=%i&c=%i");
                         TypeInto(d, IDC_SEARCH_KEYWORD, u"news & weather;2;20");
                         EXPECT_TRUE(SaveScreenshot(driver, "feed_search_online.png"));
                         Click(d, IDC_SEARCH_GO);
                     }};
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(steps.Finished());
    const CString query = Query(u"news%20%26%20weather", 2, 20);
    EXPECT_EQ(dialog.m_sQuery, query);
    CDownload* download = Downloads.FindByURL(query);
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->m_nPostAction, CDownload::postOpml);
    EXPECT_EQ(Options.RSS.strWebService.Get(), kService);
}

TEST_F(SearchDialogTest, OkKeepsTheTemplateAndCancelDoesNot) {
    const CString edited = u"http://other.test/opml?q=%s&start=%i&n=%i";
    CSearchOnLinDlg cancelled;
    ModalSteps cancel{[&](HWND d) { TypeInto(d, IDC_SEARCH_TEMPLATE, edited); },
                      [&](HWND d) { PostMessage(d, WM_COMMAND, IDCANCEL, 0); }};
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(Options.RSS.strWebService.Get(), kService);

    CSearchOnLinDlg dialog;
    ModalSteps ok{[&](HWND d) { TypeInto(d, IDC_SEARCH_TEMPLATE, edited); },
                  [&](HWND d) { PostMessage(d, WM_COMMAND, IDOK, 0); }};
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(Options.RSS.strWebService.Get(), edited);
    EXPECT_EQ(Downloads.GetCount(), 0u);
}
