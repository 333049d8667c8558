// Range nodes and the one pool they come from. Nodes are handed out from
// blocks and kept for reuse for the life of the program, so the range algebra
// on every received block costs no heap allocation once the pool is warm.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/sync.h"
#include "platform/core/types.h"

// One byte range [offset, offset + length) in a doubly linked range list.
struct CFragmentNode {
    CFragmentNode* prev;
    CFragmentNode* next;
    QWORD offset;
    QWORD length;

    QWORD End() const { return offset + length; }
};

class CFragmentPool {
public:
    static constexpr DWORD kBlockNodes = 2048;

    CFragmentPool() = default;
    ~CFragmentPool();
    CFragmentPool(const CFragmentPool&) = delete;
    CFragmentPool& operator=(const CFragmentPool&) = delete;

    CFragmentNode* Alloc(CFragmentNode* prev, CFragmentNode* next, QWORD offset, QWORD length);
    void Free(CFragmentNode* node);
    // Frees every node of a list from its head on; null is accepted.
    void FreeChain(CFragmentNode* head);
    // Releases every block. Only for the end of the program (or of a test): no
    // node may be in use.
    void FreeAll();

    DWORD GetFreeCount() const { return m_nFree; }
    size_t GetBlockCount() const { return m_pBlocks.size(); }

private:
    void NewBlock();

    CFragmentNode* m_pFreeHead = nullptr;
    DWORD m_nFree = 0;
    CCriticalSection m_pSection;
    std::vector<std::unique_ptr<CFragmentNode[]>> m_pBlocks;
};

extern CFragmentPool FragmentPool;
