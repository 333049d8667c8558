// CSecurity: the address filter, asked before a connection is made and when
// one is accepted. A rule matches the addresses that equal its address under
// its mask and denies or allows them; the first rule that matches answers,
// and an address no rule matches is allowed. The program itself adds no rules.
//
// Any thread may ask; the rules have a lock of their own, taken inside every
// other lock and held only while they are looked at.
#pragma once

#include <mutex>
#include <vector>

#include "platform/core/types.h"
#include "platform/net/winsock.h"

class CSecurity {
public:
    // Appends a rule; the mask and the address are in network order.
    void Add(const IN_ADDR& address, const IN_ADDR& mask, BOOL deny);
    void Clear();

    // TRUE when the rules deny the address; always TRUE without an address.
    BOOL IsDenied(const IN_ADDR* address) const;

private:
    struct Rule {
        ULONG address;
        ULONG mask;
        BOOL deny;
    };

    mutable std::mutex m_pSection;
    std::vector<Rule> m_pRules;
};

extern CSecurity Security;
