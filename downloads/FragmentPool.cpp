/*
 * Carves range nodes out of blocks and threads the spare ones on one free list through their next
 * pointers. Alloc pops from its head and Free pushes back there, both under the lock, while the
 * blocks keep owning the memory. FreeAll drops the blocks and so invalidates every node handed
 * out.
 */
#include "downloads/FragmentPool.h"

CFragmentPool::~CFragmentPool() { FreeAll(); }

CFragmentNode* CFragmentPool::Alloc(CFragmentNode* prev, CFragmentNode* next, QWORD offset, QWORD length) {
    CSingleLock lock(&m_pSection, TRUE);
    if (!m_pFreeHead)
        NewBlock();
    CFragmentNode* node = m_pFreeHead;
    m_pFreeHead = node->next;
    --m_nFree;
    node->prev = prev;
    node->next = next;
    node->offset = offset;
    node->length = length;
    return node;
}

void CFragmentPool::Free(CFragmentNode* node) {
    CSingleLock lock(&m_pSection, TRUE);
    node->prev = nullptr;
    node->next = m_pFreeHead;
    m_pFreeHead = node;
    ++m_nFree;
}

void CFragmentPool::FreeChain(CFragmentNode* head) {
    while (head) {
        // Read before Free, which reuses next for the free list.
        CFragmentNode* next = head->next;
        Free(head);
        head = next;
    }
}

// Alloc calls this with m_pSection already held.
void CFragmentPool::NewBlock() {
    auto block = std::make_unique<CFragmentNode[]>(kBlockNodes);
    for (DWORD i = 0; i < kBlockNodes; ++i) {
        block[i].prev = nullptr;
        block[i].next = m_pFreeHead;
        m_pFreeHead = &block[i];
    }
    m_nFree += kBlockNodes;
    m_pBlocks.push_back(std::move(block));
}

void CFragmentPool::FreeAll() {
    CSingleLock lock(&m_pSection, TRUE);
    m_pBlocks.clear();
    m_pFreeHead = nullptr;
    m_nFree = 0;
}
