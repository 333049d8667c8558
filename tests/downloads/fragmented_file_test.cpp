#include "downloads/FragmentedFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <numeric>
#include <random>
#include <vector>

#include "net/TransferFile.h"
#include "platform/fs/archive.h"
#include "platform/fs/cfile.h"
#include "tests/support/temp_device.h"

namespace {

using Ranges = std::vector<std::pair<QWORD, QWORD>>;

Ranges EmptyRanges(const CFragmentedFile& f) {
    Ranges out;
    for (const CFragmentNode* n = f.GetEmptyFragments(); n; n = n->next)
        out.emplace_back(n->offset, n->length);
    return out;
}

std::vector<BYTE> Pattern(size_t n) {
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<BYTE>(i * 31 + 7);
    return v;
}

class FragmentedFileTest : public ::testing::Test {
protected:
    testsupport::TempDevice device;
    ~FragmentedFileTest() override { TransferFiles.Close(); }
};

} // namespace

TEST_F(FragmentedFileTest, WritesOnlyFillEmptyRanges) {
    CFragmentedFile f;
    ASSERT_TRUE(f.Create(u"\\d.bin", 1000));
    EXPECT_EQ(EmptyRanges(f), (Ranges{{0, 1000}}));
    auto data = Pattern(1000);

    // A block in the middle splits the one range.
    ASSERT_TRUE(f.Write(400, data.data() + 400, 100));
    EXPECT_EQ(EmptyRanges(f), (Ranges{{0, 400}, {500, 500}}));
    EXPECT_EQ(f.GetEmptyCount(), 2u);
    // A block across the end of one range and the start of the next trims both.
    ASSERT_TRUE(f.Write(350, data.data() + 350, 200));
    EXPECT_EQ(EmptyRanges(f), (Ranges{{0, 350}, {550, 450}}));
    // A block wholly on present data writes nothing.
    EXPECT_FALSE(f.Write(400, data.data() + 400, 100));
    EXPECT_EQ(f.GetCompleted(), 200u);

    ASSERT_TRUE(f.Write(0, data.data(), 1000));
    EXPECT_EQ(f.GetEmptyFragments(), nullptr);
    EXPECT_EQ(f.GetEmptyTotal(), 0u);
    EXPECT_FALSE(f.Write(0, data.data(), 1000)) << "nothing left to write";
    std::vector<BYTE> back(1000);
    ASSERT_TRUE(f.Read(0, back.data(), back.size()));
    EXPECT_EQ(back, data);
}

TEST_F(FragmentedFileTest, RandomOrderWritesReadBackExactly) {
    constexpr QWORD kBlock = 4096;
    constexpr QWORD kBlocks = 300;
    CFragmentedFile f;
    ASSERT_TRUE(f.Create(u"\\r.bin", kBlock * kBlocks - 123));
    auto data = Pattern(kBlock * kBlocks);
    std::vector<QWORD> order(kBlocks);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (QWORD i : order) {
        QWORD offset = i * kBlock;
        QWORD length = std::min(kBlock, f.GetSize() - offset);
        ASSERT_TRUE(f.Write(offset, data.data() + offset, length));
        // The totals always describe the list.
        QWORD total = 0;
        DWORD count = 0;
        for (const CFragmentNode* n = f.GetEmptyFragments(); n; n = n->next, ++count) {
            total += n->length;
            if (n->next) {
                ASSERT_LT(n->End(), n->next->offset) << "sorted, apart";
            }
        }
        ASSERT_EQ(total, f.GetEmptyTotal());
        ASSERT_EQ(count, f.GetEmptyCount());
    }
    EXPECT_EQ(f.GetEmptyTotal(), 0u);
    std::vector<BYTE> back(f.GetSize());
    ASSERT_TRUE(f.Read(0, back.data(), back.size()));
    EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin()));
}

TEST_F(FragmentedFileTest, InvalidateReturnsOnlyThePresentBytes) {
    CFragmentedFile f;
    ASSERT_TRUE(f.Create(u"\\i.bin", 1000));
    auto data = Pattern(1000);
    ASSERT_TRUE(f.Write(0, data.data(), 300));
    ASSERT_TRUE(f.Write(500, data.data() + 500, 300));
    // Empty: [300,500) and [800,1000). Invalidate [200,600): 200 bytes present.
    EXPECT_EQ(f.Invalidate(200, 400), 200u);
    EXPECT_EQ(EmptyRanges(f), (Ranges{{200, 400}, {800, 200}}));
    EXPECT_EQ(f.GetEmptyTotal(), 600u);
    // Touching an empty neighbour merges with it; past the size is clipped.
    EXPECT_EQ(f.Invalidate(600, 5000), 200u);
    EXPECT_EQ(EmptyRanges(f), (Ranges{{200, 800}}));
    EXPECT_EQ(f.Invalidate(2000, 10), 0u);

    std::vector<BYTE> back(10);
    EXPECT_FALSE(f.Read(195, back.data(), 10)) << "a range with an empty byte is not read";
    EXPECT_TRUE(f.Read(190, back.data(), 10));
}

TEST_F(FragmentedFileTest, RefusedCalls) {
    CFragmentedFile f;
    EXPECT_FALSE(f.Open(u"\\o.bin")) << "no size known yet";
    EXPECT_FALSE(f.Create(u"\\o.bin", 0));
    ASSERT_TRUE(f.Create(u"\\o.bin", 10));
    EXPECT_FALSE(f.Create(u"\\p.bin", 10)) << "already has a file";
    EXPECT_FALSE(f.Flush()) << "nothing written";
    BYTE b = 1;
    ASSERT_TRUE(f.Write(0, &b, 1));
    EXPECT_TRUE(f.Flush());
    EXPECT_FALSE(f.Write(~0ull - 1, &b, 5)) << "the end overflows";
    f.Close();
    EXPECT_FALSE(f.Write(1, &b, 1)) << "closed";
    EXPECT_TRUE(f.Open(u"\\o.bin"));
    EXPECT_TRUE(f.Write(1, &b, 1));
}

TEST_F(FragmentedFileTest, SavedRangesLoadBackAndBadOnesAreMended) {
    CFragmentedFile f;
    ASSERT_TRUE(f.Create(u"\\s.bin", 1000));
    auto data = Pattern(1000);
    ASSERT_TRUE(f.Write(100, data.data(), 100));
    ASSERT_TRUE(f.Write(700, data.data(), 50));
    {
        CFile out(u"\\state", CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&out, CArchive::store);
        f.Serialize(ar);
    }
    CFragmentedFile loaded;
    {
        CFile in(u"\\state", CFile::modeRead);
        CArchive ar(&in, CArchive::load);
        loaded.Serialize(ar);
    }
    EXPECT_EQ(loaded.GetSize(), 1000u);
    EXPECT_EQ(EmptyRanges(loaded), EmptyRanges(f));
    EXPECT_EQ(loaded.GetEmptyTotal(), f.GetEmptyTotal());

    // Overlapping, unsorted ranges beyond the size with a false total and count.
    {
        CFile out(u"\\bad", CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&out, CArchive::store);
        ar << QWORD(1000) << QWORD(5) << DWORD(3);
        ar << QWORD(900) << QWORD(500) << QWORD(0) << QWORD(100) << QWORD(50) << QWORD(100);
    }
    CFragmentedFile mended;
    {
        CFile in(u"\\bad", CFile::modeRead);
        CArchive ar(&in, CArchive::load);
        mended.Serialize(ar);
    }
    EXPECT_EQ(EmptyRanges(mended), (Ranges{{0, 150}, {900, 100}}));
    EXPECT_EQ(mended.GetEmptyTotal(), 250u);
    EXPECT_EQ(mended.GetEmptyCount(), 2u);

    // A truncated block is refused and leaves the object as it was.
    {
        CFile out(u"\\short", CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&out, CArchive::store);
        ar << QWORD(1000) << QWORD(1000) << DWORD(1000000) << QWORD(0);
    }
    CFragmentedFile refused;
    {
        CFile in(u"\\short", CFile::modeRead);
        CArchive ar(&in, CArchive::load);
        EXPECT_THROW(refused.Serialize(ar), CArchiveException);
    }
    EXPECT_FALSE(refused.IsValid());
    EXPECT_EQ(refused.GetEmptyFragments(), nullptr);
}

// Runs in a child process: a file size limit makes the host refuse writes past
// 1 MiB, as a full storage card would.
bool LostWriteIsNoticed() {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1 << 20, 1 << 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    CFragmentedFile f;
    const QWORD far = 40ull << 20;
    auto data = Pattern(4096);
    if (!f.Create(u"\\lost.bin", far + 4096) || !f.Write(far, data.data(), data.size()))
        return false; // postponed and reported done
    if (f.IsRangeEmpty(far, 4096))
        return false;
    TransferFiles.CommitDeferred(); // fails on the size limit
    return f.IsRangeEmpty(far, 4096) && f.HasWriteError() && f.GetEmptyTotal() == far + 4096;
}

TEST_F(FragmentedFileTest, ALostPostponedWriteMakesItsRangeEmptyAgain) {
    EXPECT_EXIT(std::_Exit(LostWriteIsNoticed() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
