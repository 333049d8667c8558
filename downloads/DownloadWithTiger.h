// The seventh layer of a download: the check of a torrent's pieces against
// their hashes, one piece at a time.
#pragma once

#include "downloads/DownloadWithAccelerator.h"

class CDownloadWithTiger : public CDownloadWithAccelerator {
public:
    // TRUE without piece states, or when every piece is verified.
    BOOL IsFullyVerified() const;
    // TRUE when there are pieces and every one is verified.
    BOOL IsVerifyComplete() const;
    // The piece size checks of that kind (0 or 5, a torrent's pieces) go by,
    // once the pieces have states; else 0.
    QWORD GetVerifyPieceSize(DWORD kind) const {
        return (kind == 0 || kind == 5) && !m_pPieceStates.empty() ? m_nPieceSize : 0;
    }
    // Discards the check under way and forgets every piece's state.
    virtual void ResetVerification();
    virtual void ClearVerification();
    // One step of the piece check. Reading pieces back and hashing them is
    // not built yet: no piece is read or marked.
    void RunVerification(BOOL /*seeding*/) {}

    DWORD m_nVerifyCookie = 0;
    DWORD m_nVerifyKind = 0; // 5 while a torrent piece is under test
    LONG m_nVerifyPiece = -1;
    QWORD m_nVerifyOffset = 0;
    QWORD m_nVerifyLength = 0;
    DWORD m_tVerifyStart = 0;
};
