// The device's local heap: blocks that the platform hands out to a caller
// (allocated messages, protected data) and that the caller frees with
// LocalFree.
#pragma once

#include <cstdlib>
#include <cstring>

#include "platform/core/types.h"

using HLOCAL = void*;

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// NULL with ERROR_NOT_ENOUGH_MEMORY when the block cannot be had. A block of 0
// bytes is still a block that LocalFree takes.
inline HLOCAL LocalAlloc(UINT flags, size_t bytes) {
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (flags & LMEM_ZEROINIT)
        std::memset(block, 0, bytes ? bytes : 1);
    return block;
}

// Returns NULL: freeing never fails, and NULL is accepted.
inline HLOCAL LocalFree(HLOCAL block) {
    std::free(block);
    return nullptr;
}
