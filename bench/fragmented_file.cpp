// Random-order 16 KiB writes into a sparse 4 GiB data file whose empty-range
// list already holds a given number of fragments: the cost per write must stay
// flat as the list grows.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "downloads/FragmentedFile.h"
#include "net/TransferFile.h"
#include "tests/support/temp_device.h"

namespace {

constexpr QWORD kBlock = 16384;
constexpr QWORD kSize = 4ull << 30;

void BM_FragmentedWrite(benchmark::State& state) {
    testsupport::TempDevice device;
    const QWORD fragments = static_cast<QWORD>(state.range(0));
    std::vector<BYTE> block(kBlock, 0xA5);
    {
        CFragmentedFile file;
        if (!file.Create(u"\\bench.bin", kSize)) {
            state.SkipWithError("cannot create the data file");
            return;
        }
        // The list starts as one empty block after every present one, then
        // the empty rest; nothing is written for it, so the host file stays
        // small and only the list's own cost grows.
        CFragmentNode* head = nullptr;
        for (QWORD i = fragments; i-- > 0;)
            head = FragmentPool.Alloc(nullptr, head, (2 * i + 1) * kBlock, kBlock);
        CFragmentNode* tail = head;
        while (tail && tail->next)
            tail = tail->next;
        CFragmentNode* rest = FragmentPool.Alloc(tail, nullptr, (2 * fragments + 1) * kBlock,
                                                 kSize - (2 * fragments + 1) * kBlock);
        (tail ? tail->next : head) = rest;
        for (CFragmentNode* n = head; n && n->next; n = n->next)
            n->next->prev = n;
        file.SetEmptyFragments(head);

        // The writes land at random in the untouched rest; each splits a range,
        // so the list keeps growing from the starting count.
        std::mt19937_64 random(42);
        const QWORD firstFree = 2 * fragments + 1;
        const QWORD blocks = kSize / kBlock;
        for (auto _ : state) {
            QWORD index = firstFree + random() % (blocks - firstFree);
            benchmark::DoNotOptimize(file.Write(index * kBlock, block.data(), kBlock));
        }
        state.counters["fragments_at_end"] = static_cast<double>(file.GetEmptyCount());
        state.SetItemsProcessed(state.iterations());
    }
    TransferFiles.Close();
}

} // namespace

BENCHMARK(BM_FragmentedWrite)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(20000)
    ->Unit(benchmark::kMicrosecond);
