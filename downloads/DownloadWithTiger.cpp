#include "downloads/DownloadWithTiger.h"

#include <algorithm>

#include "downloads/FragmentedFile.h"
#include "net/Transfers.h"
#include "platform/core/time.h"
#include "platform/fs/cfile.h"

BOOL CDownloadWithTiger::IsFullyVerified() const {
    return m_pPieceStates.empty() || m_nVerifiedCount == m_nPieceCount;
}

BOOL CDownloadWithTiger::IsVerifyComplete() const {
    return !m_pPieceStates.empty() && m_nVerifiedCount == m_nPieceCount;
}

void CDownloadWithTiger::ResetVerification() {
    EndPieceCheck();
    std::fill(m_pPieceStates.begin(), m_pPieceStates.end(), pieceUnknown);
    m_nVerifiedCount = m_nReceivedCount = m_nPartialCount = 0;
    ++m_nVerifyCookie;
    MarkModified();
}

void CDownloadWithTiger::ClearVerification() {
    ResetVerification();
    ++m_nVerifyCookie;
    MarkModified();
}

void CDownloadWithTiger::RunVerification(BOOL seeding) {
    // A file that is complete is opened too: its last pieces still want
    // their check before the download may finish.
    if (!seeding && (!m_pFile || !OpenFile()))
        return;
    if (m_pPieceStates.empty() || m_sLocalName.IsEmpty())
        return;
    if (m_nVerifyPiece < 0 && !FindNextPiece())
        return;
    const BOOL missing = m_pFile && m_pFile->GetEmptyTotal() != 0;
    if (!ReadPieceData(missing ? kChunksWhileDownloading : kChunksWhenComplete))
        return;
    if (m_nVerifyLength == 0)
        FinishPieceCheck();
}

QWORD CDownloadWithTiger::PieceLength(DWORD piece) const {
    const QWORD offset = PieceOffset(piece);
    return offset >= m_nSize ? 0 : std::min<QWORD>(m_nPieceSize, m_nSize - offset);
}

BOOL CDownloadWithTiger::FindNextPiece() {
    const LONG piece = m_pFile ? FindPieceInCompleteRegions() : FindPieceWithoutFile();
    if (piece < 0)
        return FALSE;
    StartPieceCheck(static_cast<DWORD>(piece));
    return TRUE;
}

LONG CDownloadWithTiger::FindPieceInCompleteRegions() const {
    if (!m_nPieceSize)
        return -1;
    LONG failed = -1;
    CFragmentNode* complete = InvertFragments(m_pFile->GetEmptyFragments(), m_nSize);
    for (const CFragmentNode* region = complete; region; region = region->next) {
        const QWORD end = region->End();
        auto piece = static_cast<DWORD>((region->offset + m_nPieceSize - 1) / m_nPieceSize);
        for (; piece < m_nPieceCount && PieceLength(piece) && PieceOffset(piece) + PieceLength(piece) <= end;
             ++piece) {
            const BYTE state = m_pPieceStates[piece];
            if (state == pieceFailed) {
                if (failed < 0)
                    failed = static_cast<LONG>(piece);
            } else if (state != pieceVerified) {
                FragmentPool.FreeChain(complete);
                return static_cast<LONG>(piece);
            }
        }
    }
    FragmentPool.FreeChain(complete);
    return failed;
}

LONG CDownloadWithTiger::FindPieceWithoutFile() const {
    // A failed piece is not read again: without a data file no new bytes can
    // have come for it, and it would fail on every step.
    for (BYTE wanted : {pieceUnknown, piecePartial, pieceReceived}) {
        const auto it = std::find(m_pPieceStates.begin(), m_pPieceStates.end(), wanted);
        if (it != m_pPieceStates.end())
            return static_cast<LONG>(it - m_pPieceStates.begin());
    }
    return -1;
}

void CDownloadWithTiger::StartPieceCheck(DWORD piece) {
    m_nVerifyKind = kindTorrent;
    m_nVerifyPiece = static_cast<LONG>(piece);
    m_nVerifyOffset = PieceOffset(piece);
    m_nVerifyLength = PieceLength(piece);
    m_tVerifyStart = GetTickCount();
    m_pTorrent.StartPieceHash();
}

BOOL CDownloadWithTiger::ReadPieceData(int chunks) {
    BYTE* buffer = Transfers.m_pBuffer.get();
    const DWORD chunk = std::min(Transfers.m_nBuffer, kVerifyChunk);
    CFile file;
    if (!m_pFile && !file.Open(m_sLocalName, CFile::modeRead | CFile::shareDenyNone))
        return FALSE;
    for (; chunks > 0 && m_nVerifyLength; --chunks) {
        const auto length = static_cast<DWORD>(std::min<QWORD>(m_nVerifyLength, chunk));
        DWORD read = length;
        if (m_pFile) {
            // Bytes of the piece went missing again (a write found lost): the
            // check starts over once the piece is whole, so that it neither
            // waits for them nor holds up the other pieces meanwhile.
            if (!m_pFile->Read(m_nVerifyOffset, buffer, length)) {
                EndPieceCheck();
                return FALSE;
            }
        } else {
            try {
                file.Seek(static_cast<LONGLONG>(m_nVerifyOffset), CFile::begin);
                read = file.Read(buffer, length);
            } catch (const CException&) {
                return FALSE;
            }
        }
        m_pTorrent.AddPieceData(buffer, read);
        m_nVerifyOffset += read;
        // A file shorter than the torrent ends the piece where it ends: the
        // bytes it lacks can never match.
        m_nVerifyLength = read < length ? 0 : m_nVerifyLength - read;
    }
    return TRUE;
}

void CDownloadWithTiger::FinishPieceCheck() {
    const auto piece = static_cast<DWORD>(m_nVerifyPiece);
    BYTE& state = m_pPieceStates[piece];
    if (state == piecePartial)
        --m_nPartialCount;
    else if (state == pieceReceived)
        --m_nReceivedCount;
    if (m_pTorrent.CheckPieceHash(piece)) {
        if (state != pieceVerified)
            ++m_nVerifiedCount;
        state = pieceVerified;
        OnPieceVerified(piece);
    } else {
        if (state == pieceVerified)
            --m_nVerifiedCount;
        state = pieceFailed;
        // Pieces do not overlap, so no verified piece shares these bytes.
        if (m_pFile) {
            m_pFile->Invalidate(PieceOffset(piece), PieceLength(piece));
            DropSourcesInRange(PieceOffset(piece), PieceLength(piece));
        }
    }
    ++m_nVerifyCookie;
    EndPieceCheck();
    MarkModified();
}

void CDownloadWithTiger::EndPieceCheck() {
    m_nVerifyKind = 0;
    m_nVerifyPiece = -1;
    m_nVerifyOffset = m_nVerifyLength = 0;
}
