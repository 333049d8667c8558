#include "downloads/Fragments.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

using Ranges = std::vector<std::pair<QWORD, QWORD>>; // offset, length

CFragmentNode* Build(const Ranges& ranges) {
    CFragmentNode* head = nullptr;
    CFragmentNode* tail = nullptr;
    for (auto [offset, length] : ranges) {
        CFragmentNode* node = FragmentPool.Alloc(tail, nullptr, offset, length);
        (tail ? tail->next : head) = node;
        tail = node;
    }
    return head;
}

Ranges ToRanges(const CFragmentNode* list) {
    Ranges out;
    for (; list; list = list->next)
        out.emplace_back(list->offset, list->length);
    return out;
}

std::set<QWORD> Bytes(const CFragmentNode* list) {
    std::set<QWORD> out;
    for (; list; list = list->next)
        for (QWORD b = list->offset; b < list->End(); ++b)
            out.insert(b);
    return out;
}

// Links are consistent, nodes are non-empty and no two nodes overlap.
void ExpectWellFormed(const CFragmentNode* list) {
    const CFragmentNode* prev = nullptr;
    std::set<QWORD> seen;
    for (const CFragmentNode* node = list; node; prev = node, node = node->next) {
        EXPECT_EQ(node->prev, prev);
        EXPECT_GT(node->length, 0u);
        for (QWORD b = node->offset; b < node->End(); ++b)
            EXPECT_TRUE(seen.insert(b).second) << "byte " << b << " listed twice";
    }
}

struct ListGuard {
    CFragmentNode* list = nullptr;
    ~ListGuard() { FragmentPool.FreeChain(list); }
};

} // namespace

TEST(Fragments, SubtractCoversEveryOverlapShape) {
    struct Case {
        const char* name;
        Ranges list;
        QWORD offset, length;
        Ranges expected;
        QWORD removed;
    };
    const Case cases[] = {
        {"node wholly inside", {{10, 5}}, 8, 10, {}, 5},
        {"range strictly inside splits", {{0, 100}}, 40, 10, {{0, 40}, {50, 50}}, 10},
        {"cuts the end of a node", {{0, 50}}, 40, 20, {{0, 40}}, 10},
        {"cuts the start of a node", {{40, 20}}, 30, 20, {{50, 10}}, 10},
        {"untouched neighbours", {{0, 10}, {20, 10}}, 10, 10, {{0, 10}, {20, 10}}, 0},
        {"across several nodes", {{0, 10}, {20, 10}, {40, 10}}, 5, 40, {{0, 5}, {45, 5}}, 20},
        {"zero length", {{0, 10}}, 5, 0, {{0, 10}}, 0},
        {"end overflows", {{0, 10}}, 5, ~0ull, {{0, 10}}, 0},
    };
    for (const Case& c : cases) {
        ListGuard g{Build(c.list)};
        EXPECT_EQ(SubtractFragment(&g.list, c.offset, c.length), c.removed) << c.name;
        EXPECT_EQ(ToRanges(g.list), c.expected) << c.name;
        ExpectWellFormed(g.list);
    }
}

TEST(Fragments, AddMergesWithWhatItTouches) {
    struct Case {
        const char* name;
        Ranges list;
        QWORD offset, length;
        std::set<QWORD> expectedBytes;
        DWORD expectedCount;
    };
    auto span = [](QWORD from, QWORD to) {
        std::set<QWORD> s;
        for (QWORD b = from; b < to; ++b)
            s.insert(b);
        return s;
    };
    std::set<QWORD> twoParts = span(0, 10);
    twoParts.merge(span(50, 60));
    const Case cases[] = {
        {"bridges two nodes", {{0, 10}, {20, 10}}, 10, 10, span(0, 30), 1},
        {"extends the node before", {{0, 10}}, 10, 5, span(0, 15), 1},
        {"extends the node after", {{10, 10}}, 5, 5, span(5, 20), 1},
        {"new node at the head", {{50, 10}}, 0, 10, twoParts, 2},
        {"repeats an existing range",
         {{0, 10}, {20, 10}},
         0,
         10,
         [&] {
             auto s = span(0, 10);
             s.merge(span(20, 30));
             return s;
         }(),
         2},
        {"overlaps two nodes", {{0, 10}, {20, 10}}, 5, 20, span(0, 30), 1},
        {"into an empty list", {}, 7, 3, span(7, 10), 1},
    };
    for (const Case& c : cases) {
        ListGuard g{Build(c.list)};
        AddFragment(&g.list, c.offset, c.length);
        EXPECT_EQ(Bytes(g.list), c.expectedBytes) << c.name;
        EXPECT_EQ(CountFragments(g.list), c.expectedCount) << c.name;
        ExpectWellFormed(g.list);
    }
}

TEST(Fragments, InvertGivesTheGaps) {
    struct Case {
        Ranges list;
        QWORD size;
        Ranges expected;
    };
    const Case cases[] = {
        {{}, 100, {{0, 100}}},
        {{{0, 100}}, 100, {}},
        {{{0, 10}, {50, 10}}, 100, {{10, 40}, {60, 40}}},
        {{{10, 10}, {90, 10}}, 100, {{0, 10}, {20, 70}}},
    };
    for (const Case& c : cases) {
        ListGuard in{Build(c.list)};
        ListGuard out{InvertFragments(in.list, c.size)};
        EXPECT_EQ(ToRanges(out.list), c.expected);
    }
}

TEST(Fragments, PickRandomPrefersTheStartWhereverItIs) {
    ListGuard g{Build({{50, 10}, {20, 10}, {0, 10}, {70, 5}})};
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(PickRandomFragment(g.list, TRUE)->offset, 0u);
    EXPECT_EQ(PickRandomFragment(nullptr, TRUE), nullptr);

    // Without a node at 0 every node can still be picked.
    ListGuard noStart{Build({{50, 10}, {20, 10}, {70, 5}})};
    std::set<QWORD> picked;
    for (int i = 0; i < 200; ++i)
        picked.insert(PickRandomFragment(noStart.list, TRUE)->offset);
    EXPECT_EQ(picked.size(), 3u);
}

TEST(Fragments, RandomOperationsMatchAByteSetOracle) {
    std::mt19937 random(12345);
    constexpr QWORD kUniverse = 300;
    for (int round = 0; round < 20; ++round) {
        ListGuard g;
        std::set<QWORD> oracle;
        for (int step = 0; step < 200; ++step) {
            QWORD offset = random() % kUniverse;
            QWORD length = 1 + random() % 40;
            switch (random() % 3) {
            case 0: {
                AddFragment(&g.list, offset, length);
                for (QWORD b = offset; b < offset + length; ++b)
                    oracle.insert(b);
                break;
            }
            case 1: {
                QWORD expected = 0;
                for (QWORD b = offset; b < offset + length; ++b)
                    expected += oracle.erase(b);
                EXPECT_EQ(SubtractFragment(&g.list, offset, length), expected);
                break;
            }
            case 2: {
                ListGuard other{Build({{offset, length}, {(offset + 97) % kUniverse, length / 2 + 1}})};
                QWORD expected = 0;
                for (const CFragmentNode* n = other.list; n; n = n->next)
                    for (QWORD b = n->offset; b < n->End(); ++b)
                        expected += oracle.erase(b);
                EXPECT_EQ(SubtractFragments(&g.list, other.list), expected);
                break;
            }
            }
            ExpectWellFormed(g.list);
            ASSERT_EQ(Bytes(g.list), oracle) << "round " << round << " step " << step;
        }
        ListGuard copy{CopyFragments(g.list)};
        EXPECT_EQ(ToRanges(copy.list), ToRanges(g.list));
    }
}

TEST(FragmentPool, GrowsByBlocksAndReusesFreedNodesFirst) {
    CFragmentPool pool;
    CFragmentNode* first = pool.Alloc(nullptr, nullptr, 1, 2);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    EXPECT_EQ(pool.GetFreeCount(), CFragmentPool::kBlockNodes - 1);
    CFragmentNode* second = pool.Alloc(nullptr, nullptr, 3, 4);
    pool.Free(second);
    EXPECT_EQ(pool.Alloc(nullptr, nullptr, 5, 6), second);
    std::vector<CFragmentNode*> more;
    for (DWORD i = 0; i < CFragmentPool::kBlockNodes; ++i)
        more.push_back(pool.Alloc(nullptr, nullptr, i, 1));
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    EXPECT_EQ(first->offset, 1u);
}
