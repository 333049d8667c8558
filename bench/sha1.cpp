// SHA-1 throughput of each engine beside OpenSSL's EVP SHA-1, in one run.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <vector>

#include "bittorrent/SHA1.h"

namespace {

// A fixed pattern, so that the engines and OpenSSL hash the same bytes for a given length.
std::vector<BYTE> Input(size_t length) {
    std::vector<BYTE> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<BYTE>(i * 131 + 7);
    return bytes;
}

// Times one engine of CSHA1. The engine is chosen through a static call and so outlasts this
// function, which is why the one in use before is noted first and selected again after the loop.
void Ours(benchmark::State& state, CSHA1::Engine engine) {
    const CSHA1::Engine previous = CSHA1::CurrentEngine();
    if (!CSHA1::SelectEngine(engine)) {
        state.SkipWithError("the processor has no SHA extensions");
        return;
    }
    const std::vector<BYTE> input = Input(static_cast<size_t>(state.range(0)));
    BYTE digest[20];
    for (auto _ : state) {
        CSHA1 sha;
        sha.Add(input.data(), static_cast<DWORD>(input.size()));
        sha.Finish(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    CSHA1::SelectEngine(previous);
}

void BM_Sha1Extensions(benchmark::State& state) { Ours(state, CSHA1::Engine::Extensions); }
void BM_Sha1Portable(benchmark::State& state) { Ours(state, CSHA1::Engine::Portable); }

void BM_OpenSslEvpSha1(benchmark::State& state) {
    const std::vector<BYTE> input = Input(static_cast<size_t>(state.range(0)));
    // One context serves the whole run, which keeps its allocation out of the timing;
    // EVP_DigestInit_ex starts it afresh in each round.
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
        EVP_DigestUpdate(ctx, input.data(), input.size());
        EVP_DigestFinal_ex(ctx, digest, &length);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

} // namespace

// Two input sizes, 16 KB (16384 bytes) and 1 MB (1048576 bytes): the shorter one gives more weight
// to the fixed cost of starting and finishing a hash.
BENCHMARK(BM_Sha1Extensions)->Arg(16 << 10)->Arg(1 << 20);
BENCHMARK(BM_OpenSslEvpSha1)->Arg(16 << 10)->Arg(1 << 20);
BENCHMARK(BM_Sha1Portable)->Arg(16 << 10)->Arg(1 << 20);
