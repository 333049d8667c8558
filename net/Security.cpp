/*
 * Rules are stored already masked, so a lookup costs one AND and one comparison per rule, in the
 * order they were added.
 */
#include "net/Security.h"

void CSecurity::Add(const IN_ADDR& address, const IN_ADDR& mask, BOOL deny) {
    std::lock_guard lock(m_pSection);
    m_pRules.push_back({address.s_addr & mask.s_addr, mask.s_addr, deny});
}

void CSecurity::Clear() {
    std::lock_guard lock(m_pSection);
    m_pRules.clear();
}

BOOL CSecurity::IsDenied(const IN_ADDR* address) const {
    if (!address)
        return TRUE;
    std::lock_guard lock(m_pSection);
    for (const Rule& rule : m_pRules) {
        if ((address->s_addr & rule.mask) == rule.address)
            return rule.deny;
    }
    return FALSE;
}
