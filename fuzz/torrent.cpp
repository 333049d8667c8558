// Loads any bytes as a ".torrent" file; whatever is accepted must keep to the
// limits and name no file outside the torrent's folder.
#include <cstdint>
#include <cstdlib>

#include "bittorrent/BTInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    CBuffer buffer;
    buffer.Add(data, size);
    CBTInfo metainfo;
    if (!metainfo.ParseBuffer(buffer))
        return 0;
    if (!metainfo.CheckPaths() || metainfo.m_pFiles.empty() ||
        metainfo.m_pFiles.size() > CBTInfo::kMaxFiles || metainfo.m_nPieceCount < 1 ||
        metainfo.m_nPieceCount > CBTInfo::kMaxPieces ||
        metainfo.m_pPieceHashes.size() != size_t(metainfo.m_nPieceCount) * 20)
        std::abort();
    QWORD total = 0;
    for (const CTorrentFileEntry& file : metainfo.m_pFiles) {
        const std::u16string& path = file.m_sPath.str();
        if (path.find(u"..\\") != std::u16string::npos || path.find(u'/') != std::u16string::npos ||
            (path.size() >= 2 && path.compare(path.size() - 2, 2, u"..") == 0) ||
            file.m_nFirstPiece + file.m_nPieceSpan > metainfo.m_nPieceCount)
            std::abort();
        total += file.m_nSize;
    }
    if (total != metainfo.m_nTotalSize)
        std::abort();
    return 0;
}
