// CRateMeter: the bytes a connection moved one way, in a ring of 64 slots of at
// least 100 ms each, so that adding costs a few operations and the speed over
// the last six seconds is summed only when it is asked for. Ticks are compared
// by unsigned difference, so the meter works across the tick count's wrap.
#pragma once

#include "platform/core/types.h"

class CRateMeter {
public:
    static constexpr DWORD kSlots = 64;
    static constexpr DWORD kSlotSpan = 100; // ms
    static constexpr DWORD kWindow = 6000;  // ms

    // Counts n bytes moved at `now`.
    void Add(DWORD n, DWORD now);
    // Sets m_nMeasure to the bytes per second of the slots begun within the
    // window before `now`.
    void Measure(DWORD now);
    // Forgets everything.
    void Clear() { *this = CRateMeter(); }

    DWORD m_nTotal = 0;   // every byte moved (wraps)
    DWORD m_tLast = 0;    // ticks of the last move, or of the connection coming up
    DWORD m_nMeasure = 0; // bytes per second, as last measured
    DWORD m_pHistory[kSlots] = {};
    DWORD m_pTimes[kSlots] = {};
    DWORD m_nPosition = 0;
    DWORD m_tSlot = 0; // start of the current slot
};
