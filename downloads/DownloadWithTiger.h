// The seventh layer of a download: the check of a torrent's pieces against
// their hashes, one piece at a time.
#pragma once

#include "downloads/DownloadWithAccelerator.h"

class CDownloadWithTiger : public CDownloadWithAccelerator {
public:
    // The bytes read back in one go, and the reads a step may make: few while
    // data still arrives, more once nothing is missing.
    static constexpr DWORD kVerifyChunk = 262144;
    static constexpr int kChunksWhileDownloading = 2;
    static constexpr int kChunksWhenComplete = 10;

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
    // One step of the piece check: reads the next stretch of the piece under
    // test back from the data file (a seed's from its complete file), and once
    // the piece is read marks it verified, or failed with its bytes emptied
    // again and the sources that sent them dropped.
    void RunVerification(BOOL seeding);

    DWORD m_nVerifyCookie = 0;
    DWORD m_nVerifyKind = 0; // 5 while a torrent piece is under test
    LONG m_nVerifyPiece = -1;
    QWORD m_nVerifyOffset = 0;
    QWORD m_nVerifyLength = 0;
    DWORD m_tVerifyStart = 0;

private:
    enum : DWORD { kindTorrent = 5 };
    // Starts the check of the next piece that wants one; FALSE when none does.
    BOOL FindNextPiece();
    LONG FindPieceInCompleteRegions() const;
    LONG FindPieceWithoutFile() const;
    void StartPieceCheck(DWORD piece);
    // Feeds up to `chunks` reads of the piece to the hasher; FALSE when the
    // bytes could not be read, which ends the step.
    BOOL ReadPieceData(int chunks);
    void FinishPieceCheck();
    // No piece is under check any more.
    void EndPieceCheck();
    QWORD PieceOffset(DWORD piece) const { return static_cast<QWORD>(piece) * m_nPieceSize; }
    QWORD PieceLength(DWORD piece) const;
};
