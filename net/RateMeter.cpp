/*
 * Adds byte counts to a ring of time slots and turns the recent ones into a speed.
 */
#include "net/RateMeter.h"

#include <algorithm>

void CRateMeter::Add(DWORD n, DWORD now) {
    if (now - m_tSlot < kSlotSpan) {
        m_pHistory[m_nPosition] += n;
    } else {
        m_nPosition = (m_nPosition + 1) % kSlots;
        m_pTimes[m_nPosition] = now;
        m_pHistory[m_nPosition] = n;
        m_tSlot = now;
    }
    m_nTotal += n;
}

void CRateMeter::Measure(DWORD now) {
    QWORD sum = 0;
    for (DWORD i = 0; i < kSlots; ++i) {
        if (now - m_pTimes[i] <= kWindow)
            sum += m_pHistory[i];
    }
    // Summed in 64 bits so that the product cannot overflow: 12000 bytes give 2000 a second.
    m_nMeasure = static_cast<DWORD>(std::min<QWORD>(sum * 1000 / kWindow, 0xFFFFFFFF));
}
