// Feeds any bytes to the gzip and deflate decoders, as a tracker's answer body.
#include <cstdint>

#include "net/Buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    CBuffer gzip;
    gzip.Add(data, size);
    gzip.Ungzip();

    CBuffer deflate;
    deflate.Add(data, size);
    deflate.Inflate(size > 0 ? data[0] : 0);

    DWORD length = 0;
    UncompressBlock(data, static_cast<DWORD>(size), length, 0);
    return 0;
}
