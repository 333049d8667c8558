/*
 * Reports whether a torrent's pieces are all verified, and discards the check's progress and
 * results. The states and their counts belong to the torrent layer and must be cleared together.
 */
#include "downloads/DownloadWithTiger.h"

#include <algorithm>

BOOL CDownloadWithTiger::IsFullyVerified() const {
    return m_pPieceStates.empty() || m_nVerifiedCount == m_nPieceCount;
}

BOOL CDownloadWithTiger::IsVerifyComplete() const {
    return !m_pPieceStates.empty() && m_nVerifiedCount == m_nPieceCount;
}

void CDownloadWithTiger::ResetVerification() {
    m_nVerifyKind = 0;
    m_nVerifyPiece = -1;
    m_nVerifyOffset = m_nVerifyLength = 0;
    std::fill(m_pPieceStates.begin(), m_pPieceStates.end(), pieceUnknown);
    // All states are now unknown, so each count has to be zero to match them.
    m_nVerifiedCount = m_nReceivedCount = m_nPartialCount = 0;
    ++m_nVerifyCookie;
    MarkModified();
}

void CDownloadWithTiger::ClearVerification() {
    ResetVerification();
    ++m_nVerifyCookie;
    MarkModified();
}
