// Reading a 4 MB RSS feed into a tree: our reader beside libxml2's parser on
// the same bytes, in one run. Each reports its throughput and the peak memory
// it held per MB of input ("peak_per_MB", in MB).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <string>

#include "app/XMLElement.h"

namespace {

// ---- Memory accounting, by the allocator's own block sizes (cheap enough
// to leave on while timing). The benchmark runs on one thread. ----

long long g_live = 0;
// The highest g_live since a benchmark round last set it back to the current level.
long long g_peak = 0;

// Adds (+1) or takes away (-1) the usable size of a block. The block must still be allocated at
// the call, because malloc_usable_size reads the allocator's record of it. Null counts as nothing,
// so failed allocations and the freeing of null need no check in the callers.
void Count(void* block, int sign) {
    if (!block)
        return;
    g_live += sign * static_cast<long long>(malloc_usable_size(block));
    if (g_live > g_peak)
        g_peak = g_live;
}

void* CountedAlloc(size_t size) {
    void* block = std::malloc(size);
    Count(block, +1);
    return block;
}

// Kept out of line: inlined into operator delete, the pairing of free with
// operator new would look mismatched to the compiler.
[[gnu::noinline]] void CountedFree(void* block) {
    // Must come before the free: afterwards the size can no longer be asked for.
    Count(block, -1);
    std::free(block);
}

// The old size is taken off first, while the block is sure to exist. If the block cannot grow,
// realloc returns null and leaves the old one in place, so its size is counted back.
void* CountedRealloc(void* block, size_t size) {
    Count(block, -1);
    void* fresh = std::realloc(block, size);
    Count(fresh ? fresh : block, +1);
    return fresh;
}

// strdup allocates with malloc, so CountedFree can release the copy.
char* CountedStrdup(const char* text) {
    char* copy = strdup(text);
    Count(copy, +1);
    return copy;
}

// ---- The input: 8,000 items with HTML descriptions and entities. ----

std::string MakeFeed() {
    std::string feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<channel>\n"
                       "<title>Benchmark &amp; Co</title>\n<link>https://bench.example.org/</link>\n"
                       "<description>A large feed</description>\n";
    for (int i = 0; i < 8000; ++i) {
        std::string n = std::to_string(i);
        // Numeric and named references in the titles make the parsers decode text rather than just
        // copy it.
        feed += "<item>\n<title>Item " + n + " &#8211; caf&#233; &amp; &quot;bar&quot;</title>\n";
        feed += "<link>https://bench.example.org/items/" + n + "?ref=rss&amp;id=" + n + "</link>\n";
        feed += "<guid isPermaLink=\"false\">bench-" + n + "</guid>\n";
        feed += "<dc:creator>Writer " + std::to_string(i % 37) + "</dc:creator>\n";
        feed += "<pubDate>Sat, 07 Sep 2002 10:00:00 GMT</pubDate>\n";
        // HTML escaped once more for XML: "&amp;quot;" has to come out as the text "&quot;",
        // decoded one time and not two.
        feed +=
            "<description>&lt;p&gt;Paragraph &lt;b&gt;" + n +
            "&lt;/b&gt; with &amp;quot;quotes&amp;quot; and a &lt;a href=&quot;https://bench.example.org/" +
            n +
            "&quot;&gt;link&lt;/a&gt;. Lorem ipsum dolor sit amet, eiusmod tempor incididunt ut "
            "labore.&lt;/p&gt;</description>\n";
        feed += "</item>\n";
    }
    feed += "</channel>\n</rss>\n";
    return feed;
}

// Built at the first call. Both benchmarks call this before they read their base level, so the
// feed's own memory is not part of the reported peak.
const std::string& Feed() {
    static const std::string feed = MakeFeed();
    return feed;
}

// The peak is in bytes: 20 MB held for a feed of 4 MB reports as 5.
void Report(benchmark::State& state, long long peak) {
    const double megabytes = static_cast<double>(Feed().size()) / (1 << 20);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Feed().size()));
    state.counters["input_MB"] = megabytes;
    state.counters["peak_per_MB"] = static_cast<double>(peak) / (1 << 20) / megabytes;
}

void BM_XMLElementFromBytes(benchmark::State& state) {
    const std::string& feed = Feed();
    long long peak = 0;
    for (auto _ : state) {
        // Starts the round's peak at what is live now, so that peak minus base is what this round
        // added. With 10 MB live before and 30 MB at the highest point, the round held 20 MB.
        g_peak = g_live;
        long long base = g_live;
        CXMLElement* pRoot = CXMLElement::FromBytes(reinterpret_cast<const BYTE*>(feed.data()),
                                                    static_cast<DWORD>(feed.size()));
        if (!pRoot) {
            state.SkipWithError("the feed did not parse");
            return;
        }
        benchmark::DoNotOptimize(pRoot);
        peak = g_peak - base;
        // Freeing the tree is part of the timed round, as xmlFreeDoc is in the libxml2 benchmark,
        // and brings g_live down again for the next one.
        delete pRoot;
    }
    Report(state, peak);
}

void BM_Libxml2ReadMemory(benchmark::State& state) {
    const std::string& feed = Feed();
    // libxml2 allocates through its own hooks, not operator new. They must be in place before
    // xmlInitParser makes its first allocations, or a block could be freed through a function that
    // had not counted it.
    xmlMemSetup(CountedFree, CountedAlloc, CountedRealloc, CountedStrdup);
    xmlInitParser();
    long long peak = 0;
    for (auto _ : state) {
        g_peak = g_live;
        long long base = g_live;
        xmlDocPtr doc =
            xmlReadMemory(feed.data(), static_cast<int>(feed.size()), "feed.xml", nullptr, XML_PARSE_NONET);
        if (!doc) {
            state.SkipWithError("libxml2 did not parse the feed");
            return;
        }
        benchmark::DoNotOptimize(doc);
        peak = g_peak - base;
        xmlFreeDoc(doc);
    }
    Report(state, peak);
}

} // namespace

// Our reader's memory comes through operator new.
void* operator new(size_t size) {
    // malloc may return null for a size of 0, while operator new has to give a distinct block, so
    // 0 is raised to 1.
    if (void* p = CountedAlloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size ? size : 1); }
// The delete forms below also end in CountedFree, matching the malloc behind the new forms. The
// sized ones can ignore their size, as the allocator knows it.
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }

BENCHMARK(BM_XMLElementFromBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2ReadMemory)->Unit(benchmark::kMillisecond);
