// Decoding and hashing the metainfo of a torrent of 20,000 files, and the full
// parse of one at the file limit. With BRISVANE_BENCH_TORRENT set, the 20,000
// file torrent is also written there, for bench/libtorrent_metainfo.py to time
// libtorrent on the same bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "bittorrent/BENode.h"
#include "bittorrent/BTInfo.h"
#include "bittorrent/SHA1.h"
#include "net/Buffer.h"

namespace {

void AddText(CBENode* node, const std::string& text) { node->SetString(text.data(), text.size()); }

// Encode writes children in stored order, so the keys are added here already sorted, as bencoding
// wants in a dictionary. Sizes, paths and hash bytes derive from the index alone, so the same file
// count gives the same bytes. Each file costs six nodes of CBENode::kMaxNodes (dictionary, length,
// path list, three strings): 20,000 files make 120,007 nodes with the seven around them.
CBuffer MakeTorrent(int files) {
    constexpr LONGLONG kPieceSize = 262144;
    CBENode root;
    AddText(root.Add("announce"), "http://tracker.example/announce");
    CBENode* info = root.Add("info");
    CBENode* list = info->Add("files");
    LONGLONG total = 0;
    for (int i = 0; i < files; ++i) {
        CBENode* file = list->Add();
        // Sizes run from 1000 to 99999: file 0 has 1000 bytes, file 1 has 8919, file 13 has 1000 +
        // 102947 % 99000 = 4947.
        const LONGLONG size = 1000 + (i * 7919LL) % 99000;
        file->Add("length")->SetInt(size);
        CBENode* path = file->Add("path");
        AddText(path->Add(), "folder" + std::to_string(i % 100));
        AddText(path->Add(), "sub" + std::to_string(i % 7));
        AddText(path->Add(), "file" + std::to_string(i) + ".dat");
        total += size;
    }
    AddText(info->Add("name"), "twenty thousand files");
    info->Add("piece length")->SetInt(kPieceSize);
    // One 20-byte hash for each piece, the last partial piece included, since CheckLayout refuses
    // any other count. A total of 262145 bytes would need 2 pieces, so 40 bytes.
    std::string pieces(static_cast<size_t>((total + kPieceSize - 1) / kPieceSize) * 20, '\0');
    // Filler in place of real hashes: the parser checks their number, not their values.
    for (size_t i = 0; i < pieces.size(); ++i)
        pieces[i] = static_cast<char>(i * 131 + 7);
    AddText(info->Add("pieces"), pieces);
    CBuffer buffer;
    root.Encode(buffer);
    return buffer;
}

const CBuffer& TwentyThousandFiles() {
    static const CBuffer torrent = [] {
        CBuffer buffer = MakeTorrent(20000);
        if (const char* out = std::getenv("BRISVANE_BENCH_TORRENT"))
            std::ofstream(out, std::ios::binary)
                .write(reinterpret_cast<const char*>(buffer.m_pBuffer), buffer.m_nLength);
        return buffer;
    }();
    return torrent;
}

void BM_DecodeAndHashTwentyThousandFiles(benchmark::State& state) {
    const CBuffer& torrent = TwentyThousandFiles();
    BYTE hash[20];
    for (auto _ : state) {
        const std::unique_ptr<CBENode> root = CBENode::Decode(torrent);
        size_t offset = 0, length = 0;
        // The span is an offset into the torrent's own buffer, so the hash runs over the input
        // bytes without encoding the tree again.
        root->GetNode("info")->GetRawSpan(offset, length);
        CSHA1 sha;
        sha.Add(torrent.m_pBuffer + offset, static_cast<DWORD>(length));
        sha.Finish(hash);
        benchmark::DoNotOptimize(hash);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * torrent.m_nLength);
}

void BM_ParseAtTheFileLimit(benchmark::State& state) {
    // Built before the loop, so the timing covers parsing alone.
    const CBuffer torrent = MakeTorrent(static_cast<int>(CBTInfo::kMaxFiles));
    for (auto _ : state) {
        CBTInfo metainfo;
        if (!metainfo.ParseBuffer(torrent))
            state.SkipWithError("the torrent did not parse");
        benchmark::DoNotOptimize(metainfo.m_pInfoHash);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * torrent.m_nLength);
}

} // namespace

BENCHMARK(BM_DecodeAndHashTwentyThousandFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAtTheFileLimit)->Unit(benchmark::kMillisecond);
